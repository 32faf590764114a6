#include "framework/pack/tooltip.hpp"

#include "framework/pack/theme.hpp"

namespace fw::pack {

AnyElement Tooltip::render(Window& window, App& app) && {
    std::string keys;
    if (action) {
        for (const Keystroke& k : bindings_for_action(window, *action)) {
            keys = k.text();  // the last binding is the one that wins
        }
    }
    return into_any_element(
        div()
            .flex_col()
            .gap(2)
            .px(8)
            .py(5)
            .max_w(280)
            .rounded(6)
            .border(1)
            .border_color(theme_color(app, "border"))
            .bg(theme_color(app, "popover.background"))
            .shadow({{hex("#0000001f"), {0, 2}, 8, 0}})
            .text_size(12)
            .line_height(16)
            .text_color(theme_color(app, "popover.foreground"))
            .child(div()
                       .flex()
                       .gap(8)
                       .child(div().font_weight(600).child(fw::text(title)))
                       .when(!keys.empty(),
                             [&](Div d) {
                                 return std::move(d).child(
                                     div()
                                         .id("keys")
                                         .text_color(theme_color(app, "muted.foreground"))
                                         .child(fw::text(keys)));
                             }))
            .when(!text.empty(), [&](Div d) {
                return std::move(d).child(
                    div().text_color(theme_color(app, "muted.foreground")).child(fw::text(text)));
            }));
}

}  // namespace fw::pack
