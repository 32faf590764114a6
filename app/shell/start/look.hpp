#pragma once
// The start screen's colour roles, read from the program's palette by
// their place in it, and the shadows and interaction recipes every
// clickable item of the screen shares.

#include <string>
#include <string_view>
#include <vector>

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/view/elements.hpp"

namespace shell::home {

struct Look {
    fw::Hsla primary;
    fw::Hsla accent;
    fw::Hsla sidebar;
    fw::Hsla background;
    fw::Hsla surface;
    fw::Hsla subtle;
    fw::Hsla hover;
    fw::Hsla pressed;
    fw::Hsla border;
    fw::Hsla text;
    fw::Hsla text_muted;
    fw::Hsla text_faint;
    fw::Hsla on_accent;
    bool dark;
    // For the focus ring, which the component library draws.
    const ui::palette::Palette* palette;
};
Look look_of(const ui::palette::Palette& palette);
Look current_look(fw::App& app);

// A resting card or selected item: a hairline when dark, a soft shadow and
// a hairline when light.
std::vector<fw::BoxShadow> raised_shadow(bool dark);
// A hovered task card.
std::vector<fw::BoxShadow> lifted_shadow(bool dark);

// A row of the side bar or of the search list: the icon in `icon_colour`,
// then what the caller adds, 8 px in and 10 px apart; `name` is what a
// screen reader calls it.
fw::Div icon_row(fw::Role role, std::string name, float height, std::string_view icon,
                 fw::Hsla icon_colour);

// A clickable item's shared parts: its id, its focus handle kept under the
// id, the focus ring, a pointing hand, a press that does not move the focus,
// and the action on click and on Enter or Space (which go no further).
template <class Action>
fw::Div clickable(fw::Div box, const fw::ElementId& id, const Look& look, Action action,
                  fw::Window& window) {
    box = std::move(box).id(id).track_focus(ui::elements::keyed_focus_handle(id, window));
    box = ui::elements::with_focus_ring(std::move(box), *look.palette);
    return std::move(box)
        .cursor_pointer()
        .on_mouse_down(fw::MouseButton::Left, [](const fw::MouseDownEvent&, fw::Window& w,
                                                 fw::App&) { fw::prevent_default(w); })
        .on_click([action](const fw::ClickEvent&, fw::Window& w, fw::App& a) { action(w, a); })
        .on_key_down([action](const fw::KeyDownEvent& e, fw::Window& w, fw::App& a) {
            if (ui::elements::activates(e)) {
                fw::stop_propagation(w);
                action(w, a);
            }
        });
}

}  // namespace shell::home
