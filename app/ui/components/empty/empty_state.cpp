/*
 * Builds the placeholder as a centred column: the icon on its tile, the title, the explanation
 * and, if an action was given, a small Secondary button. Rendering consumes the placeholder, so
 * whatever the button needs later is shared with its click handler.
 */
#include "app/ui/components/empty/empty_state.hpp"

#include "app/ui/components/button/button.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/palette/palette.hpp"

namespace ui::components::empty {

fw::AnyElement EmptyState::render(fw::Window&, fw::App& app) && {
    const ui::palette::Palette& palette = ui::palette::current(app);
    fw::Div title = fw::div().w_full().text_color(palette.text).child(title_);
    // The text fills a narrow view but stops growing at 320 px, which keeps its lines short in a
    // wide one.
    fw::Div body = fw::div().w_full().max_w(320).text_color(palette.text_muted).child(body_);
    fw::Div box = fw::div()
                      .id(id_)
                      .w_full()
                      .flex_col()
                      .items_center()
                      .gap(8)
                      .py(28)
                      .px(20)
                      .text_center()
                      .child(fw::div()
                                 .size(44)
                                 .mb(4)
                                 .rounded(12)
                                 .bg(palette.fill)
                                 .text_color(palette.text_muted)
                                 .flex()
                                 .items_center()
                                 .justify_center()
                                 .child(fw::svg(icon_).size(20)))
                      .child(ui::text_style::apply(std::move(title), {15, 20, 600}))
                      .child(ui::text_style::apply(std::move(body), {13, 18, 400}));
    // The label alone is tested because action() sets label and handler together; setting one
    // without the other would leave the click handler calling through a null pointer.
    if (action_label_) {
        box = std::move(box).child(fw::div().mt(6).child(
            button::button(id_.text() + "-action", *action_label_)
                .size(fw::pack::ButtonSize::Small)
                .variant(fw::pack::ButtonVariant::Secondary)
                .on_click([handler = handler_](fw::Window& w, fw::App& a) { (*handler)(w, a); })));
    }
    return fw::into_any_element(std::move(box));
}

}  // namespace ui::components::empty
