#include "framework/pack/button.hpp"

#include <memory>

#include "framework/pack/theme.hpp"
#include "framework/view/keyed_focus.hpp"

namespace fw::pack {
namespace {

struct ThemeKeys {
    std::string_view background;
    std::string_view hover;
    std::string_view active;
    std::string_view foreground;
};

// The theme keys of each variant: one table for all the pack's buttons.
ThemeKeys keys_of(ButtonVariant variant) {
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
    return keys_of(ButtonVariant::Secondary);
}

ButtonLook pack_look(App& app, ButtonVariant variant, ButtonSize size) {
    const ThemeKeys k = keys_of(variant);
    const bool small = size == ButtonSize::Small;
    const bool large = size == ButtonSize::Large;
    return {
        .background =
            k.background.empty() ? std::nullopt : std::optional(theme_color(app, k.background)),
        .foreground = theme_color(app, k.foreground),
        .hover = theme_color(app, k.hover),
        .active = theme_color(app, k.active),
        .border = variant == ButtonVariant::Secondary ? std::optional(theme_color(app, "border"))
                                                      : std::nullopt,
        .shadows = {},
        .focus_ring = {{theme_color(app, "ring"), {0, 0}, 0, 2}},
        .height = small   ? 28.0f
                  : large ? 40.0f
                          : 32.0f,
        .padding_x = small   ? 10.0f
                     : large ? 16.0f
                             : 12.0f,
        .text_size = small ? 12.0f : 13.0f,
        .line_height = std::nullopt,
        .weight = 500,
        .icon_size = small ? 14.0f : 16.0f,
        .disabled_opacity = 0.5f,
    };
}

// Space and Enter press a button when no modifier is held.
bool presses(const Keystroke& k, AltGraph alt_graph) {
    Modifiers mods = k.mods;
    if (alt_graph == AltGraph::Ignored) {
        mods.alt_graph = false;
    }
    return (k.key == "space" || k.key == "enter") && mods == Modifiers{};
}

Div sized(Div b, const ButtonLook& look, LabelFit fit, bool icon_only) {
    switch (fit) {
        case LabelFit::Natural:
            b = std::move(b).h(look.height);
            return icon_only ? std::move(b).w(look.height) : std::move(b).px(look.padding_x);
        case LabelFit::Truncated:
            return std::move(b).px(look.padding_x).h(look.height).w_full().min_w(0).flex_shrink(1);
        case LabelFit::Wrapped:
            return std::move(b)
                .px(look.padding_x)
                .w_full()
                .min_w(0)
                .min_h(look.height)
                .py(6)
                .whitespace_normal();
    }
    return b;
}

Div with_label(Div b, std::string label, LabelFit fit) {
    if (label.empty()) {
        return b;
    }
    switch (fit) {
        case LabelFit::Natural:
            return std::move(b).child(text(std::move(label)));
        case LabelFit::Truncated:
            return std::move(b).child(div().min_w(0).truncate().child(std::move(label)));
        case LabelFit::Wrapped:
            return std::move(b).child(div().min_w(0).text_center().child(std::move(label)));
    }
    return b;
}

Div pressable(Div b, ClickHandler on_click, const ButtonStyle& style) {
    auto click = std::make_shared<ClickHandler>(std::move(on_click));
    if (style.press == PressFocus::Leaves) {
        b = std::move(b).on_mouse_down(
            MouseButton::Left, [](const MouseDownEvent&, Window& w, App&) { prevent_default(w); });
    }
    return std::move(b)
        .on_click([click](const ClickEvent& e, Window& w, App& a) { (*click)(e, w, a); })
        .on_key_down(
            [click, alt_graph = style.alt_graph](const KeyDownEvent& e, Window& w, App& a) {
                if (presses(e.keystroke, alt_graph)) {
                    stop_propagation(w);
                    prevent_default(w);
                    (*click)(ClickEvent{}, w, a);
                }
            });
}

}  // namespace

const ButtonStyle PACK_BUTTONS{.look = pack_look,
                               .tooltip = pack_tooltip_style,
                               .press = PressFocus::Takes,
                               .reach = ButtonReach::WhenPressable,
                               .alt_graph = AltGraph::Modifies};

std::optional<Tooltip> tooltip_of(const std::string& label,
                                  const std::optional<std::string>& shortcut,
                                  std::optional<Tooltip> tip, TooltipStyler style) {
    if (!tip) {
        if (!shortcut) {
            return std::nullopt;
        }
        return Tooltip{
            .title = label, .text = {}, .action = nullptr, .shortcut = shortcut, .style = style};
    }
    if (!tip->shortcut) {
        tip->shortcut = shortcut;
    }
    return tip;
}

AnyElement Button::render(Window& window, App& app) && {
    const ButtonStyle& style = *style_;
    const ButtonLook look = style.look(app, variant_, size_);
    std::optional<Tooltip> tip = tooltip_of(label_, shortcut_, std::move(tooltip_), style.tooltip);
    const bool can_press = on_click_ && !disabled_;
    const bool reached = can_press || style.reach == ButtonReach::Always;
    Div b =
        div()
            .id(id_)
            .flex()
            .items_center()
            .justify_center()
            .gap(6)
            .flex_shrink_0()
            .rounded(6)
            .text_size(look.text_size)
            .font_weight(look.weight)
            .when(look.line_height.has_value(),
                  [&](Div d) { return std::move(d).line_height(*look.line_height); })
            .whitespace_nowrap()
            .text_color(look.foreground)
            .role(Role::Button)
            .a11y_name(!a11y_name_.empty()     ? a11y_name_
                       : label_.empty() && tip ? tip->title
                                               : label_)
            .a11y_disabled(disabled_)
            .when(look.background.has_value(),
                  [&](Div d) { return std::move(d).bg(*look.background); })
            .when(look.border.has_value(),
                  [&](Div d) { return std::move(d).border(1).border_color(*look.border); })
            .when(!look.shadows.empty(), [&](Div d) { return std::move(d).shadow(look.shadows); });
    b = sized(std::move(b), look, fit_, label_.empty() && icon_);
    if (icon_) {
        b = std::move(b).child(svg(*icon_).size(look.icon_size).flex_shrink_0());
    }
    b = with_label(std::move(b), std::move(label_), fit_);
    if (reached) {
        b = std::move(b)
                .track_focus(keyed_focus_handle(id_, window))
                .focus_visible(
                    [ring = look.focus_ring](StyleLayer s) { return std::move(s).shadow(ring); });
    }
    if (tip && (style.reach == ButtonReach::Always || !disabled_)) {
        b = std::move(b).tooltip([tip = std::move(*tip)](Window&, App&) { return Tooltip(tip); });
    }
    if (disabled_) {
        return into_any_element(std::move(b).opacity(look.disabled_opacity));
    }
    b = std::move(b)
            .cursor_pointer()
            .hover([hover = look.hover](StyleLayer s) { return std::move(s).bg(hover); })
            .active([active = look.active](StyleLayer s) { return std::move(s).bg(active); });
    if (on_click_) {
        b = pressable(std::move(b), std::move(on_click_), style);
    }
    return into_any_element(std::move(b));
}

}  // namespace fw::pack
