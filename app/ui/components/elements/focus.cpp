#include "app/ui/components/elements/focus.hpp"

namespace elements {

fw::FocusHandle keyed_focus_handle(const fw::ElementId& id, fw::Window& window) {
    return focus_and_bounds_state(id, window).focus;
}

FocusAndBounds focus_and_bounds_state(const fw::ElementId& id, fw::Window& window) {
    return fw::with_element_state<FocusAndBounds>(
        window, id, [](std::optional<FocusAndBounds>& state) {
            if (!state) {
                state = FocusAndBounds{fw::FocusHandle::create().tab_stop(true),
                                       std::make_shared<std::optional<fw::Bounds>>()};
            }
            return *state;
        });
}

std::vector<fw::BoxShadow> focus_ring(const ui::palette::Palette& palette) {
    return {{palette.background, {0, 0}, 0, 2}, {palette.focus_ring, {0, 0}, 0, 4}};
}

bool unmodified(const fw::Keystroke& keystroke) {
    const fw::Modifiers& m = keystroke.mods;
    return !m.control && !m.alt && !m.shift && !m.platform && !m.function;
}

}  // namespace elements
