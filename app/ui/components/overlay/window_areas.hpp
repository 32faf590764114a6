#pragma once
// Where each window's overlays (toasts) are placed: the rectangle an editor
// view records while it paints, kept per window.

#include <map>
#include <optional>

#include "framework/core/app.hpp"
#include "framework/core/geometry.hpp"
#include "framework/core/platform_window.hpp"
#include "framework/core/window.hpp"

namespace ui::overlay {

// An app global, made on first use.
class WindowAreas {
public:
    static WindowAreas& global_mut(fw::App& app);

    // Keeps the rectangle for the window, to be taken and as the last one
    // recorded; the window draws again when that last one changed.
    static void record(fw::Bounds area, fw::Window& window, fw::App& app);
    // Removes and returns the rectangle waiting for the window's overlay
    // layer.
    std::optional<fw::Bounds> take(fw::WindowId window);
    std::optional<fw::Bounds> last(fw::WindowId window) const;

private:
    std::map<fw::WindowId, fw::Bounds> waiting_;
    std::map<fw::WindowId, fw::Bounds> last_;
};

}  // namespace ui::overlay
