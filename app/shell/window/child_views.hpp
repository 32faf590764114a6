#pragma once
// The views the editor shows beside or instead of its documents, as the
// main window makes them: the tour's coach marks; the start screen and the
// learn panel come with their own modules (until then the root view shows
// the empty state and a placeholder help column).

#include <memory>

#include "app/editor/core/services.hpp"
#include "app/ui/chrome/tour/tour.hpp"
#include "framework/view/elements.hpp"

namespace shell::window {

// The tour entity the root view draws over everything.
class TourView final : public sound_app::editor::ChildView {
public:
    explicit TourView(fw::Entity<ui::components::tour::Tour> tour) : tour_(std::move(tour)) {}
    // The tour takes the focus itself when it starts.
    void take_focus() override {}
    const fw::Entity<ui::components::tour::Tour>& entity() const { return tour_; }

private:
    fw::Entity<ui::components::tour::Tour> tour_;
};

// A view whose module is not part of the program yet.
class AbsentView final : public sound_app::editor::ChildView {
public:
    void take_focus() override {}
};

sound_app::editor::ChildViews main_window_child_views();

// What the help column shows until the learn panel lands.
fw::AnyElement learn_panel_placeholder(fw::Window& window, fw::App& app);

}  // namespace shell::window
