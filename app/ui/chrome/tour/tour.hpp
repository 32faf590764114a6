#pragma once
// The tour's coach marks: the window dimmed but for one element, a ring
// around it and a card beside it with a counter, a title, a text and Skip,
// Back and Next. Views record where their anchor elements were laid out in
// TourAnchors every frame; the tour reads the registry and clears its
// window's entries.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/view/elements.hpp"

namespace ui::chrome::tour {

struct TourStep {
    std::shared_ptr<const std::string> anchor;
    std::shared_ptr<const std::string> title;
    std::shared_ptr<const std::string> body;
};

// An app global: where each window's anchors were laid out in the last
// frame, in window coordinates.
class TourAnchors {
public:
    // Records or replaces the anchor's bounds; views call it in prepaint.
    static void record(fw::WindowId window, std::string name, fw::Bounds bounds, fw::App& app);

    std::optional<fw::Bounds> find(fw::WindowId window, const std::string& name) const;
    void clear_window(fw::WindowId window);

private:
    std::map<std::pair<fw::WindowId, std::string>, fw::Bounds> anchors_;
};

// `element` made the tour anchor `name`: an invisible layer laid over it
// (its last child, absolutely placed) records its bounds in TourAnchors on
// every frame.
fw::Div anchor(std::string name, fw::Div element);

// Where the 300 px card goes beside an anchor: right, left, below, above,
// the first that fits, then kept 8 px inside the viewport.
fw::Point place_card(fw::Bounds anchor, fw::Size viewport);

enum class Ending : std::uint8_t { Completed, Skipped };

// Emitted when a tour ends.
struct TourFinished {
    Ending ending;
};

// Renders of a missing anchor before the step is passed over.
inline constexpr std::uint8_t MAX_MISSED_FRAMES = 3;

class Tour {
public:
    static fw::Entity<Tour> create(fw::App& app);

    // Shows the first step and takes the focus; an empty list does nothing.
    void start(std::vector<TourStep> steps, fw::Window& window, fw::Context<Tour>& cx);
    // Ends a running tour and gives the focus back.
    void finish(Ending ending, fw::Window& window, fw::Context<Tour>& cx);
    void back(fw::Context<Tour>& cx);
    void next(fw::Window& window, fw::Context<Tour>& cx);
    void skip(fw::Window& window, fw::Context<Tour>& cx) { finish(Ending::Skipped, window, cx); }

    fw::AnyElement render(fw::Window& window, fw::Context<Tour>& cx);

    std::optional<std::size_t> current;
    std::vector<TourStep> steps;
    fw::FocusHandle focus_handle = fw::FocusHandle::create();
    std::optional<fw::FocusHandle> restore_focus;
    std::uint8_t missed_frames = 0;
};

}  // namespace ui::chrome::tour
