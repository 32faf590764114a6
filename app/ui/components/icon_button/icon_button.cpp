#include "app/ui/components/icon_button/icon_button.hpp"

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/pack/controls.hpp"
#include "framework/pack/theme.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::widgets {
namespace {

using fw::App;
using fw::Window;

fw::Entity<Pressed> pressed_state(const fw::ElementId& id, Window& window, App& app) {
    return fw::with_element_state<fw::Entity<Pressed>>(
        window, id, [&](std::optional<fw::Entity<Pressed>>& state) {
            if (!state) {
                state = app.new_entity<Pressed>([](fw::Context<Pressed>&) { return Pressed{}; });
            }
            return *state;
        });
}

void set_pressed(const fw::Entity<Pressed>& pressed, bool on, App& app) {
    pressed.update(app, [on](Pressed& p, fw::Context<Pressed>& cx) {
        if (p.on != on) {
            p.on = on;
            cx.notify();
        }
    });
}

}  // namespace

fw::AnyElement IconButton::render(Window& window, App& app) && {
    const fw::Entity<Pressed> pressed = pressed_state(id_, window, app);
    const fw::Hsla foreground = fw::pack::theme_color(app, "foreground");
    const fw::Hsla muted = fw::pack::theme_color(app, "muted.foreground");
    const fw::Hsla colour = disabled_ ? muted.opacity(0.45f) : selected_ ? foreground : muted;
    std::string name = tooltip_ ? *tooltip_ : tip_ ? tip_->label : std::string();

    fw::Div button = fw::div()
                         .id(id_)
                         .flex_shrink_0()
                         .size(28)
                         .flex()
                         .items_center()
                         .justify_center()
                         .rounded(6)
                         .text_color(colour)
                         .role(fw::Role::Button)
                         .a11y_name(std::move(name))
                         .a11y_selected(selected_)
                         .a11y_disabled(disabled_)
                         .on_mouse_down(fw::MouseButton::Left,
                                        [pressed](const fw::MouseDownEvent&, Window& w, App& a) {
                                            fw::prevent_default(w);
                                            set_pressed(pressed, true, a);
                                        })
                         .on_hover([pressed](bool inside, Window&, App& a) {
                             if (!inside) {
                                 set_pressed(pressed, false, a);
                             }
                         })
                         .child(fw::svg(icon_).size(16));
    if (selected_) {
        button = std::move(button).bg(foreground.opacity(0.12f));
    }
    if (!pressed.read(app).on) {
        if (tooltip_) {
            button = std::move(button).tooltip(
                [tip = fw::pack::Tooltip{*tooltip_, "", action_}](Window& w, App& a) mutable {
                    return fw::pack::Tooltip(tip).render(w, a);
                });
        } else if (tip_) {
            button = std::move(button).tooltip(
                [tip = *tip_](Window&, App& a) { return components::tooltip::Tip::build(tip, a); });
        }
    }
    if (disabled_) {
        return fw::into_any_element(std::move(button));
    }
    const fw::Hsla hover = foreground.opacity(0.07f);
    const fw::Hsla active = foreground.opacity(0.12f);
    button = std::move(button)
                 .cursor_pointer()
                 .hover([hover](fw::StyleLayer s) { return std::move(s).bg(hover); })
                 .active([active](fw::StyleLayer s) { return std::move(s).bg(active); })
                 .track_focus(elements::keyed_focus_handle(id_, window));
    button = elements::with_focus_ring(std::move(button), ui::palette::current(app));
    // A click handler wins over the action; the action still names the
    // binding the tooltip shows.
    auto press = [click = on_click_, action = action_](const fw::ClickEvent& e, Window& w, App& a) {
        if (click) {
            (*click)(e, w, a);
        } else if (action) {
            fw::dispatch_action(w, *action);
        }
    };
    if (!on_click_ && !action_) {
        return fw::into_any_element(std::move(button));
    }
    return fw::into_any_element(std::move(button).on_click(press).on_key_down(
        [press](const fw::KeyDownEvent& e, Window& w, App& a) {
            const std::string& key = e.keystroke.key;
            if ((key == "enter" || key == "space") && elements::unmodified(e.keystroke)) {
                fw::stop_propagation(w);
                fw::prevent_default(w);
                press(fw::ClickEvent{}, w, a);
            }
        }));
}

}  // namespace ui::widgets
