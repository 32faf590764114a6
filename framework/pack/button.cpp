#include "framework/pack/button.hpp"

#include "framework/pack/theme.hpp"
#include "framework/view/keyed_focus.hpp"

namespace fw::pack {
namespace {

struct ButtonColors {
    std::string_view background;
    std::string_view hover;
    std::string_view active;
    std::string_view foreground;
};

// The theme keys of each variant: one table for all buttons.
ButtonColors colors_of(ButtonVariant variant) {
    switch (variant) {
        case ButtonVariant::Primary:
            return {"primary.background", "primary.hover.background", "primary.active.background",
                    "primary.foreground"};
        case ButtonVariant::Secondary:
            return {"secondary.background", "secondary.hover.background",
                    "secondary.active.background", "secondary.foreground"};
        case ButtonVariant::Ghost:
            return {"", "secondary.hover.background", "secondary.active.background", "foreground"};
        case ButtonVariant::Danger:
            return {"button.danger.background", "button.danger.hover.background",
                    "button.danger.active.background", "button.danger.foreground"};
    }
    return colors_of(ButtonVariant::Secondary);
}

}  // namespace

AnyElement Button::render(Window& window, App& app) && {
    const ButtonColors c = colors_of(variant_);
    const bool small = size_ == ButtonSize::Small;
    const bool icon_only = label_.empty() && icon_;
    Div b = div()
                .id(id_)
                .flex()
                .items_center()
                .justify_center()
                .gap(6)
                .h(small ? 28 : 32)
                .when(icon_only, [&](Div d) { return std::move(d).w(small ? 28 : 32); })
                .when(!icon_only, [&](Div d) { return std::move(d).px(small ? 10 : 12); })
                .flex_shrink_0()
                .rounded(6)
                .text_size(small ? 12 : 13)
                .font_weight(500)
                .whitespace_nowrap()
                .text_color(theme_color(app, c.foreground))
                .role(Role::Button)
                .a11y_name(!a11y_name_.empty()          ? a11y_name_
                           : label_.empty() && tooltip_ ? tooltip_->title
                                                        : label_)
                .a11y_disabled(disabled_)
                .when(!c.background.empty(),
                      [&](Div d) { return std::move(d).bg(theme_color(app, c.background)); })
                .when(variant_ == ButtonVariant::Secondary, [&](Div d) {
                    return std::move(d).border(1).border_color(theme_color(app, "border"));
                });
    if (icon_) {
        b = std::move(b).child(pack::icon(*icon_, small ? 14 : 16));
    }
    if (!label_.empty()) {
        b = std::move(b).child(text(label_));
    }
    if (disabled_) {
        return into_any_element(std::move(b).opacity(0.5f));
    }
    Hsla hover = theme_color(app, c.hover);
    Hsla active = theme_color(app, c.active);
    b = std::move(b)
            .cursor_pointer()
            .hover([hover](StyleLayer s) { return std::move(s).bg(hover); })
            .active([active](StyleLayer s) { return std::move(s).bg(active); });
    if (on_click_) {
        // Focusable: Tab reaches it, Space and Enter press it.
        auto click = std::make_shared<ClickHandler>(std::move(on_click_));
        Hsla ring = theme_color(app, "ring");
        b = std::move(b)
                .track_focus(keyed_focus_handle(id_, window))
                .focus_visible(
                    [ring](StyleLayer s) { return std::move(s).shadow({{ring, {0, 0}, 0, 2}}); })
                .on_click([click](const ClickEvent& e, Window& w, App& a) { (*click)(e, w, a); })
                .on_key_down([click](const KeyDownEvent& e, Window& w, App& a) {
                    const std::string& key = e.keystroke.key;
                    if ((key == "space" || key == "enter") && e.keystroke.mods == Modifiers{}) {
                        stop_propagation(w);
                        prevent_default(w);
                        (*click)(ClickEvent{}, w, a);
                    }
                });
    }
    if (tooltip_) {
        b = std::move(b).tooltip(
            [tip = std::move(*tooltip_)](Window&, App&) mutable { return Tooltip(tip); });
    }
    return into_any_element(std::move(b));
}

}  // namespace fw::pack
