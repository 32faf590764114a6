#include "app/ui/components/elements/focus.hpp"

namespace ui::elements {

std::vector<fw::BoxShadow> focus_ring(const ui::palette::Palette& palette) {
    return {{palette.background, {0, 0}, 0, 2}, {palette.focus_ring, {0, 0}, 0, 4}};
}

bool unmodified(const fw::Keystroke& keystroke) {
    const fw::Modifiers& m = keystroke.mods;
    return !m.control && !m.alt && !m.shift && !m.platform && !m.function;
}

}  // namespace ui::elements
