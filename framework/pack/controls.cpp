/*
 * Renders tooltips, buttons, checkboxes and switches, and supplies a bare list row. Each render
 * runs on an expiring component and moves callbacks out of it into the element's handlers, so a
 * component serves one render. Checkbox and Switch draw only their own box or track and leave
 * focus, pointer and keyboard handling to toggle_control. The value shown comes from the caller: a
 * press reports the wanted state, and the control looks different only once it is rendered with
 * it. The focus handle outlasts a render, kept under the element's id by keyed_focus.
 */
#include "framework/pack/controls.hpp"

#include "framework/pack/theme.hpp"

namespace fw::pack {
namespace {

// Theme keys, not colours: they are looked up at render. The views point at string literals, so
// they never dangle. An empty background means no fill at rest.
struct ButtonColors {
    std::string_view background;
    std::string_view hover;
    std::string_view active;
    std::string_view foreground;
};

// The theme keys of each variant: one table for all buttons.
ButtonColors colors_of(ButtonVariant variant) {
    // There is no default case; each listed variant returns from inside the switch.
    switch (variant) {
        case ButtonVariant::Primary:
            return {"primary.background", "primary.hover.background", "primary.active.background",
                    "primary.foreground"};
        case ButtonVariant::Secondary:
            return {"secondary.background", "secondary.hover.background",
                    "secondary.active.background", "secondary.foreground"};
        case ButtonVariant::Ghost:
            // The empty background makes render skip the fill, so a ghost button shows a surface
            // only while hovered or pressed.
            return {"", "secondary.hover.background", "secondary.active.background", "foreground"};
        case ButtonVariant::Danger:
            return {"button.danger.background", "button.danger.hover.background",
                    "button.danger.active.background", "button.danger.foreground"};
    }
    // Reached only for a value outside the listed variants. The recursion ends after one step,
    // because Secondary has its own case.
    return colors_of(ButtonVariant::Secondary);
}

// A focus handle kept for an element while it renders.
FocusHandle keyed_focus(Window& window, const ElementId& id) {
    // The handle is created on the first call for an id and handed back on later ones, so focus
    // stays with the control when its element is rebuilt. Two controls must not share an id in the
    // same place, or they would share the handle too.
    return with_element_state<FocusHandle>(window, id, [](std::optional<FocusHandle>& handle) {
        if (!handle) {
            handle = FocusHandle::create();
        }
        return *handle;
    });
}

// A focusable control that toggles on a click or Space.
Div toggle_control(Window& window, App& app, const ElementId& id, bool value, bool disabled,
                   ToggleHandler on_change) {
    // The click and key handlers both need the callback, so they share one copy of it.
    auto shared = std::make_shared<ToggleHandler>(std::move(on_change));
    // value is the one from this render: a control drawn with false asks for true, and goes on
    // asking for true until it is rendered again with the new value. An empty callback makes a
    // press do nothing.
    auto toggle = [shared, value](Window& w, App& a) {
        if (*shared) {
            (*shared)(!value, w, a);
        }
    };
    // Looked up here because the focus style callback below receives no App to read the theme
    // from.
    const Hsla ring = theme_color(app, "ring");
    return div()
        .id(id)
        .flex()
        .items_center()
        .gap(8)
        .text_size(13)
        .text_color(theme_color(app, "foreground"))
        .when(disabled, [](Div d) { return std::move(d).opacity(0.5f); })
        .when(!disabled,
              [&](Div d) {
                  // Pointer cursor, focus tracking and both handlers are added only in this
                  // branch, so a disabled control can be neither focused nor toggled through them.
                  return std::move(d)
                      .cursor_pointer()
                      .rounded(4)
                      .track_focus(keyed_focus(window, id))
                      .focus_visible([ring](StyleLayer s) {
                          return std::move(s).shadow({{ring, {0, 0}, 0, 2}});
                      })
                      .on_click(
                          [toggle](const ClickEvent&, Window& w, App& a) mutable { toggle(w, a); })
                      .on_key_down([toggle](const KeyDownEvent& e, Window& w, App& a) mutable {
                          // Space with a modifier held is left alone, so a shortcut such as
                          // Ctrl+Space can still be handled elsewhere.
                          if (e.keystroke.key == "space" && e.keystroke.mods == Modifiers{}) {
                              toggle(w, a);
                              // The key is used up here: ancestors do not see it and its default
                              // action does not follow.
                              stop_propagation(w);
                              prevent_default(w);
                          }
                      });
              })
        .a11y_checked(value)
        .a11y_disabled(disabled);
}

}  // namespace

AnyElement Tooltip::render(Window& window, App& app) && {
    // Stays empty when there is no action or the action has no binding; the key hint is then left
    // out altogether.
    std::string keys;
    if (action) {
        for (const Keystroke& k : bindings_for_action(window, *action)) {
            // Each pass overwrites the one before, so with two bindings only the second is shown.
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
                // The fw:: is needed, since the member text hides the function of the same name.
                return std::move(d).child(
                    div().text_color(theme_color(app, "muted.foreground")).child(fw::text(text)));
            }));
}

AnyElement Button::render(Window& window, App& app) && {
    // Only keys so far; hover and active are resolved further down, once the button is known to be
    // enabled.
    const ButtonColors c = colors_of(variant_);
    const bool small = size_ == ButtonSize::Small;
    // An icon without a label gives a square button: 28 by 28 px when small, 32 by 32 otherwise.
    // Any other button gets side padding and grows with its content.
    const bool icon_only = label_.empty() && icon_;
    // The accessible name is a11y_name_ if set, then the tooltip's title for a button without a
    // label, then the label. An icon-only button therefore needs one of the first two to have a
    // name.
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
    // Leaving here is what disables the button: hover and active styles, focus, handlers and
    // tooltip are all added below. Anything a disabled button should also have must go above.
    if (disabled_) {
        return into_any_element(std::move(b).opacity(0.5f));
    }
    Hsla hover = theme_color(app, c.hover);
    Hsla active = theme_color(app, c.active);
    b = std::move(b)
            .cursor_pointer()
            .hover([hover](StyleLayer s) { return std::move(s).bg(hover); })
            .active([active](StyleLayer s) { return std::move(s).bg(active); });
    // A button without a handler still gets its hover style and tooltip, but takes no focus and no
    // keys.
    if (on_click_) {
        // Focusable: Tab reaches it, Space and Enter press it.
        auto click = std::make_shared<ClickHandler>(std::move(on_click_));
        Hsla ring = theme_color(app, "ring");
        b = std::move(b)
                .track_focus(keyed_focus(window, id_))
                .focus_visible(
                    [ring](StyleLayer s) { return std::move(s).shadow({{ring, {0, 0}, 0, 2}}); })
                .on_click([click](const ClickEvent& e, Window& w, App& a) { (*click)(e, w, a); })
                .on_key_down([click](const KeyDownEvent& e, Window& w, App& a) {
                    // Keys reach the handler with a default ClickEvent, so it cannot rely on
                    // pointer details such as a position.
                    const std::string& key = e.keystroke.key;
                    if ((key == "space" || key == "enter") && e.keystroke.mods == Modifiers{}) {
                        // Done before the handler runs, so the key is already claimed whatever the
                        // handler does.
                        stop_propagation(w);
                        prevent_default(w);
                        (*click)(ClickEvent{}, w, a);
                    }
                });
    }
    // This empties tooltip_, so it has to stay after the accessible name has read the title. The
    // builder returns a copy of tip, which lets the tooltip be shown again and again.
    if (tooltip_) {
        b = std::move(b).tooltip(
            [tip = std::move(*tooltip_)](Window&, App&) mutable { return Tooltip(tip); });
    }
    return into_any_element(std::move(b));
}

// Draws the box from checked and lets toggle_control do the rest. Checked fills box and border
// with the primary colour and adds a 12 px tick; unchecked leaves the background colour inside an
// input border.
AnyElement Checkbox::render(Window& window, App& app) && {
    Hsla box_bg = checked ? theme_color(app, "primary.background") : theme_color(app, "background");
    Div box = div()
                  .id("box")
                  .size(16)
                  .flex_shrink_0()
                  .flex()
                  .items_center()
                  .justify_center()
                  .rounded(4)
                  .border(1)
                  .border_color(checked ? theme_color(app, "primary.background")
                                        : theme_color(app, "input.border"))
                  .bg(box_bg)
                  .text_color(theme_color(app, "primary.foreground"));
    if (checked) {
        box = std::move(box).child(pack::icon(IconName::Check, 12));
    }
    // on_change is moved away here, while label and a11y_name are still read afterwards and so
    // must stay intact.
    return into_any_element(
        toggle_control(window, app, id, checked, disabled, std::move(on_change))
            .role(Role::Checkbox)
            .a11y_name(label.empty() ? a11y_name : label)
            .child(std::move(box))
            .when(!label.empty(), [&](Div d) { return std::move(d).child(text(label)); }));
}

// Same structure as the checkbox, with a sliding knob in place of the tick. The knob is placed
// absolutely within the relative track: its top is (18 - 14) / 2 = 2, and its left is 2 when off
// and 32 - 14 - 2 = 16 when on, which leaves a 2 px gap on each side.
AnyElement Switch::render(Window& window, App& app) && {
    constexpr float width = 32;
    constexpr float height = 18;
    constexpr float knob = 14;
    Div track =
        div()
            .id("track")
            .relative()
            .w(width)
            .h(height)
            .flex_shrink_0()
            .rounded_full()
            .bg(on ? theme_color(app, "primary.background") : theme_color(app, "switch.background"))
            .child(div()
                       .id("knob")
                       .absolute()
                       .top((height - knob) / 2)
                       .left(on ? width - knob - 2 : 2)
                       .size(knob)
                       .rounded_full()
                       .bg(on ? theme_color(app, "primary.foreground") : white())
                       .shadow({{hex("#00000033"), {0, 1}, 2, 0}}));
    return into_any_element(
        toggle_control(window, app, id, on, disabled, std::move(on_change))
            .role(Role::Switch)
            .a11y_name(label.empty() ? a11y_name : label)
            .child(std::move(track))
            .when(!label.empty(), [&](Div d) { return std::move(d).child(text(label)); }));
}

// Returns an unfinished Div, so the caller adds content and handlers. Refusing to shrink keeps a
// row at 32 px when the list is too short for all its rows.
Div list_row(ElementId id) {
    return div()
        .id(std::move(id))
        .flex()
        .items_center()
        .gap(8)
        .h(32)
        .px(8)
        .flex_shrink_0()
        .role(Role::ListItem);
}

}  // namespace fw::pack
