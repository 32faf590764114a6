/*
 * Supplies the focus ring and the key tests that keep the program's own controls alike.
 */
#include "app/ui/components/elements/focus.hpp"

namespace ui::elements {

std::vector<fw::BoxShadow> focus_ring(const ui::palette::Palette& palette) {
    // Both spreads start at the control's edge, so the focus colour shows only from 2 to 4 px.
    return {{palette.background, {0, 0}, 0, 2}, {palette.focus_ring, {0, 0}, 0, 4}};
}

bool unmodified(const fw::Keystroke& keystroke) {
    const fw::Modifiers& m = keystroke.mods;
    return !m.control && !m.alt && !m.shift && !m.platform && !m.function;
}

bool activates(const fw::KeyDownEvent& event) {
    const std::string& key = event.keystroke.key;
    return (key == "enter" || key == "space") && unmodified(event.keystroke);
}

}  // namespace ui::elements
