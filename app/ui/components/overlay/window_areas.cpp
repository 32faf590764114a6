/*
 * Keeps two records per window: one that take() hands out once and removes, and one that stays,
 * against which record() decides whether the window must draw again.
 */
#include "app/ui/components/overlay/window_areas.hpp"

namespace ui::overlay {

WindowAreas& WindowAreas::global_mut(fw::App& app) {
    return app.default_global<WindowAreas>();
}

void WindowAreas::record(fw::Bounds area, fw::Window& window, fw::App& app) {
    WindowAreas& areas = global_mut(app);
    areas.waiting_[window.id()] = area;
    // A new entry already holds the area, so the comparison alone would miss a first recording;
    // `added` makes that one redraw too.
    const auto [last, added] = areas.last_.try_emplace(window.id(), area);
    const bool changed = added || !(last->second == area);
    last->second = area;
    if (changed) {
        window.refresh();
    }
}

std::optional<fw::Bounds> WindowAreas::take(fw::WindowId window) {
    const auto found = waiting_.find(window);
    if (found == waiting_.end()) {
        return std::nullopt;
    }
    const fw::Bounds area = found->second;
    waiting_.erase(found);
    return area;
}

std::optional<fw::Bounds> WindowAreas::last(fw::WindowId window) const {
    const auto found = last_.find(window);
    return found == last_.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace ui::overlay
