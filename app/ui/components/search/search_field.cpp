/*
 * Builds one row from nested flex boxes: the magnifier, a stretching text box that holds the
 * placeholder and the input, and the trailing element when there is one. Text and icon colours
 * come from the current palette, background and border from the caller. Nothing is kept here
 * between calls: the typed text lives in the input entity passed in.
 */
#include "app/ui/components/search/search_field.hpp"

#include <utility>

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/palette/palette.hpp"

namespace ui::components::search {

fw::Div search_field(fw::Entity<fw::pack::TextInputState> input, SearchField field, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    // A basis and minimum width of 0 let this box take the room left over and shrink below its
    // text's width, so a long placeholder is cut with the row intact.
    fw::Div text =
        fw::div().relative().flex_grow(1).flex_shrink(1).flex_basis(0).min_w(0).text_color(
            palette.text);
    text = ui::text_style::apply(std::move(text), {13, 18, 400});
    if (field.show_placeholder) {
        // First, so that the input and its caret are drawn over it.
        text = std::move(text).child(fw::div().absolute().inset_0().flex().items_center().child(
            fw::div()
                .min_w(0)
                .text_color(palette.text_subtle)
                .truncate()
                .child(field.placeholder)));
    }
    // The placeholder also names the input for screen readers, even while it is not drawn.
    text = std::move(text).child(fw::pack::text_input(std::move(field.input_id), std::move(input))
                                     .frameless()
                                     .a11y_name(field.placeholder));
    fw::Div row = fw::div()
                      .relative()
                      .h(32)
                      .px(10)
                      .flex()
                      .flex_row()
                      .items_center()
                      .gap(6)
                      .rounded(6)
                      .bg(field.background)
                      .border(1)
                      .border_color(field.border)
                      .child(fw::div()
                                 .flex_shrink_0()
                                 .flex()
                                 .text_color(palette.text_subtle)
                                 .child(fw::svg("icons/search.svg").size(16)))
                      .child(std::move(text));
    if (field.trailing) {
        row = std::move(row).child(
            fw::div().flex_shrink_0().flex().child(std::move(*field.trailing)));
    }
    return row;
}

}  // namespace ui::components::search
