#pragma once
// The views the editor shows beside or instead of its documents, as the
// main window makes them: the start screen, the tour's coach marks and the
// learn panel.

#include <memory>

#include "app/editor/core/services.hpp"
#include "app/shell/learn/panel.hpp"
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

// The learn panel the help column shows.
class LearnPanelView final : public sound_app::editor::ChildView {
public:
    explicit LearnPanelView(fw::Entity<shell::learn::LearnPanel> panel)
        : panel_(std::move(panel)) {}
    void take_focus() override {}
    const fw::Entity<shell::learn::LearnPanel>& entity() const { return panel_; }

private:
    fw::Entity<shell::learn::LearnPanel> panel_;
};

sound_app::editor::ChildViews main_window_child_views();

}  // namespace shell::window
