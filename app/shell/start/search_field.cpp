#include "app/shell/start/search_field.hpp"

#include "app/shell/start/look.hpp"
#include "framework/pack/theme.hpp"

namespace shell::home {

fw::Div search_field(fw::Entity<fw::pack::TextInputState> input, std::string placeholder,
                     bool show_placeholder, std::optional<fw::AnyElement> trailing, fw::Window&,
                     fw::App& app) {
    const Look look = current_look(app);
    fw::Div field =
        fw::div().relative().flex_grow(1).flex_shrink(1).flex_basis(0).min_w(0).text_color(
            look.text);
    field = ui::text_style::apply(std::move(field), {13, 18, 400});
    if (show_placeholder) {
        // First, so that the input and its caret are drawn over it.
        field = std::move(field).child(fw::div().absolute().inset_0().flex().items_center().child(
            fw::div().min_w(0).text_color(look.text_faint).truncate().child(placeholder)));
    }
    field = std::move(field).child(
        fw::pack::text_input("input", std::move(input)).frameless().a11y_name(placeholder));
    fw::Div row = fw::div()
                      .relative()
                      .h(32)
                      .px(10)
                      .flex()
                      .flex_row()
                      .items_center()
                      .gap(6)
                      .rounded(6)
                      .bg(fw::pack::theme_color(app, "background"))
                      .border(1)
                      .border_color(fw::pack::theme_color(app, "input.border"))
                      .child(fw::div()
                                 .flex_shrink_0()
                                 .flex()
                                 .text_color(look.text_faint)
                                 .child(fw::svg("icons/search.svg").size(16)))
                      .child(std::move(field));
    if (trailing) {
        row = std::move(row).child(fw::div().flex_shrink_0().flex().child(std::move(*trailing)));
    }
    return row;
}

}  // namespace shell::home
