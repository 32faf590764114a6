/*
 * Turns a button's settings into one element, drawn and wired as its ButtonStyle decides. render()
 * consumes the button: it asks the style for the look, settles the tooltip, colours and press
 * handler, then passes the element through the helpers above it step by step. A click handler wins
 * over an action, and mouse and keyboard reach the same handler. Whether the pointer has pressed
 * the button is kept in an entity stored under the element's id, since the button itself is used
 * up by a render. A disabled button returns before the press handler and the hover and active
 * colours are attached.
 */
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
    // Medium is what is left when both are false: height 32, padding 12, text 13, icon 16. Large
    // changes only the height and padding, to 40 and 16; Small changes all four, to 28, 10, 12 and
    // 14.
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
        .selected_background = theme_color(app, k.active),
        .selected_foreground = std::nullopt,
        .disabled_foreground = std::nullopt,
    };
}

// Space and Enter press a button when no modifier is held.
bool presses(const Keystroke& k, AltGraph alt_graph) {
    Modifiers mods = k.mods;
    // Cleared on a copy, so the test below sees no AltGr: AltGr with Enter presses under Ignored
    // and not under Modifies, while any other modifier still blocks it.
    if (alt_graph == AltGraph::Ignored) {
        mods.alt_graph = false;
    }
    return (k.key == "space" || k.key == "enter") && mods == Modifiers{};
}

Div sized(Div b, const ButtonLook& look, LabelFit fit, bool icon_only) {
    switch (fit) {
        case LabelFit::Natural:
            b = std::move(b).h(look.height);
            // With an icon alone the button is a square, as wide as it is high: 32 by 32 for the
            // pack's Medium.
            return icon_only ? std::move(b).w(look.height) : std::move(b).px(look.padding_x);
        case LabelFit::Truncated:
            // Overrides the flex_shrink_0() that render() set, and the minimum width of 0 lets the
            // button go below its content's width.
            return std::move(b).px(look.padding_x).h(look.height).w_full().min_w(0).flex_shrink(1);
        case LabelFit::Wrapped:
            // A minimum height in place of a fixed one lets the button grow with its lines, and
            // whitespace_normal() undoes the whitespace_nowrap() that render() set.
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
            // The inner box needs its own zero minimum width: a flex item otherwise refuses to
            // shrink below its content, and nothing would be cut.
            return std::move(b).child(div().min_w(0).truncate().child(std::move(label)));
        case LabelFit::Wrapped:
            return std::move(b).child(div().min_w(0).text_center().child(std::move(label)));
    }
    return b;
}

// What a press does: the click handler, else the action dispatched.
ClickHandler press_of(ClickHandler on_click, std::shared_ptr<const Action> action) {
    // The result is empty when neither is set; render() reads that as a button that cannot be
    // pressed.
    if (on_click || !action) {
        return on_click;
    }
    return [action = std::move(action)](const ClickEvent&, Window& w, App&) {
        dispatch_action(w, *action);
    };
}

Div pressable(Div b, ClickHandler on_click, AltGraph alt_graph) {
    // Shared by the two listeners, so state held inside the handler is the same for clicks and
    // keys.
    auto click = std::make_shared<ClickHandler>(std::move(on_click));
    return std::move(b)
        .on_click([click](const ClickEvent& e, Window& w, App& a) { (*click)(e, w, a); })
        .on_key_down([click, alt_graph](const KeyDownEvent& e, Window& w, App& a) {
            // Other keys pass on untouched. A press by key gives the handler a default ClickEvent,
            // so the handler must not count on pointer data.
            if (presses(e.keystroke, alt_graph)) {
                stop_propagation(w);
                prevent_default(w);
                (*click)(ClickEvent{}, w, a);
            }
        });
}

// Whether the pointer pressed the button and has not left it since.
struct Pressed {
    bool on = false;
};

Entity<Pressed> pressed_state(const ElementId& id, Window& window, App& app) {
    return with_element_state<Entity<Pressed>>(
        window, id, [&](std::optional<Entity<Pressed>>& state) {
            // Created when no state is stored under this id yet and found again at later renders,
            // so a press outlives the frame it happened in.
            if (!state) {
                state = app.new_entity<Pressed>([](Context<Pressed>&) { return Pressed{}; });
            }
            return *state;
        });
}

void set_pressed(const Entity<Pressed>& pressed, bool on, App& app) {
    pressed.update(app, [on](Pressed& p, Context<Pressed>& cx) {
        // Notifies only on a change; otherwise the pointer leaving an unpressed button would ask
        // for a redraw with nothing new to show.
        if (p.on != on) {
            p.on = on;
            cx.notify();
        }
    });
}

// What a press of the pointer does before the click: leave the focus where
// it is, and be remembered until the pointer leaves.
Div on_press(Div b, bool leaves_focus, const std::optional<Entity<Pressed>>& pressed) {
    if (!leaves_focus && !pressed) {
        return b;
    }
    b = std::move(b).on_mouse_down(
        MouseButton::Left, [leaves_focus, pressed](const MouseDownEvent&, Window& w, App& a) {
            if (leaves_focus) {
                prevent_default(w);
            }
            if (pressed) {
                set_pressed(*pressed, true, a);
            }
        });
    if (!pressed) {
        return b;
    }
    return std::move(b).on_hover([pressed = *pressed](bool inside, Window&, App& a) {
        // Only leaving resets the state. Releasing the mouse over the button does not, so a
        // tooltip hidden by the press stays hidden after the click.
        if (!inside) {
            set_pressed(pressed, false, a);
        }
    });
}

bool tab_reaches(TabReach tab, bool enabled, bool pressable) {
    // An enabled button with no handler is reached under Enabled and All, a disabled one only
    // under All, since render() passes pressable as false for it.
    switch (tab) {
        case TabReach::Pressable:
            return pressable;
        case TabReach::Enabled:
            return enabled;
        case TabReach::All:
            return true;
    }
    return pressable;
}

}  // namespace

// With Takes and Shown, on_press() adds no listeners and no press state is created.
const ButtonStyle PACK_BUTTONS{.look = pack_look,
                               .tooltip = pack_tooltip_style,
                               .press = PressFocus::Takes,
                               .tab = TabReach::Pressable,
                               .disabled_tooltip = DisabledTooltip::Hidden,
                               .pressed_tooltip = PressedTooltip::Shown,
                               .alt_graph = AltGraph::Modifies};

std::optional<Tooltip> tooltip_of(const std::string& label,
                                  const std::optional<std::string>& shortcut,
                                  std::optional<Tooltip> tip, TooltipStyler style) {
    // The given style goes only to a tooltip built here; a tip passed in keeps its own, and its
    // own shortcut too if it names one.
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
    // action_ is copied here, not moved, because press_of() still takes it below.
    if (!tooltip_ && tooltip_title_) {
        tooltip_ = Tooltip{.title = std::move(*tooltip_title_),
                           .text = {},
                           .action = action_,
                           .style = style.tooltip};
    }
    std::optional<Tooltip> tip = tooltip_of(label_, shortcut_, std::move(tooltip_), style.tooltip);
    const bool selected = selected_.value_or(false);
    const std::optional<Hsla> background =
        selected && look.selected_background ? look.selected_background : look.background;
    // Disabled outranks selected: a disabled toggle that is on keeps the selected background but
    // takes the disabled foreground when the look has one.
    const Hsla foreground = disabled_ && look.disabled_foreground  ? *look.disabled_foreground
                            : selected && look.selected_foreground ? *look.selected_foreground
                                                                   : look.foreground;
    ClickHandler press = press_of(std::move(on_click_), std::move(action_));
    const bool can_press = press && !disabled_;
    // With neither an accessible name nor a label, the button is named after its tooltip, even
    // when that tooltip ends up hidden below.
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
            .text_color(foreground)
            .role(Role::Button)
            .a11y_name(!a11y_name_.empty()     ? a11y_name_
                       : label_.empty() && tip ? tip->title
                                               : label_)
            .a11y_disabled(disabled_)
            .when(selected_.has_value(),
                  [&](Div d) { return std::move(d).a11y_selected(selected); })
            .when(background.has_value(), [&](Div d) { return std::move(d).bg(*background); })
            .when(look.border.has_value(),
                  [&](Div d) { return std::move(d).border(1).border_color(*look.border); })
            .when(!look.shadows.empty(), [&](Div d) { return std::move(d).shadow(look.shadows); });
    // Looks at label_ before with_label() moves it away; the icon is added first so that it stands
    // before the label.
    b = sized(std::move(b), look, fit_, label_.empty() && icon_);
    if (icon_) {
        b = std::move(b).child(svg(*icon_).size(look.icon_size).flex_shrink_0());
    }
    b = with_label(std::move(b), std::move(label_), fit_);
    if (tab_reaches(style.tab, !disabled_, can_press)) {
        b = std::move(b)
                .track_focus(keyed_focus_handle(id_, window))
                .focus_visible(
                    [ring = look.focus_ring](StyleLayer s) { return std::move(s).shadow(ring); });
    }
    std::optional<Entity<Pressed>> pressed;
    if (style.pressed_tooltip == PressedTooltip::HiddenUntilLeave) {
        pressed = pressed_state(id_, window, app);
    }
    // A button that remembers its presses remembers them disabled too, and
    // those leave the focus where it is as well.
    b = on_press(std::move(b), style.press == PressFocus::Leaves && (can_press || pressed),
                 pressed);
    const bool tip_hidden = (disabled_ && style.disabled_tooltip == DisabledTooltip::Hidden) ||
                            (pressed && pressed->read(app).on);
    if (tip && !tip_hidden) {
        b = std::move(b).tooltip([tip = std::move(*tip)](Window&, App&) { return Tooltip(tip); });
    }
    // By now focus, tooltip and press tracking may be attached, as a style can grant them to
    // disabled buttons; the handler and the hover and active colours come after this return.
    if (disabled_) {
        return into_any_element(std::move(b).opacity(look.disabled_opacity));
    }
    b = std::move(b)
            .cursor_pointer()
            .hover([hover = look.hover](StyleLayer s) { return std::move(s).bg(hover); })
            .active([active = look.active](StyleLayer s) { return std::move(s).bg(active); });
    // An enabled button with no handler still has the pointer cursor and hover colours, which
    // suits a trigger that its parent presses.
    if (press) {
        b = pressable(std::move(b), std::move(press), style.alt_graph);
    }
    return into_any_element(std::move(b));
}

}  // namespace fw::pack
