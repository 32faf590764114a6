#pragma once
// The program's one channel for short messages: one toast at a time,
// application-wide, drawn near the bottom of whichever window is drawn. A
// new toast replaces the current one; a plain toast goes after 8 seconds, a
// sticky one stays until it is closed or replaced.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/toasts/toasts.hpp"
#include "framework/view/elements.hpp"

namespace ui::chrome::toast {

using Toast = toasts::Toast;
using ToastAction = toasts::ToastAction;
using toasts::Sticky;

inline constexpr fw::Duration PLAIN_TOAST_LIFETIME = std::chrono::seconds(8);

// An app global, made by the first show.
class ToastLayer {
public:
    // Closes the current toast, if any, and redraws the windows; makes no
    // global.
    static void dismiss(fw::App& app);
    // The layer's element for the window being drawn; none without a toast.
    static std::optional<fw::AnyElement> render(fw::Window& window, fw::App& app);

    std::uint64_t next_id = 0;
    std::optional<Toast> current;
};

// Replaces the current toast with `toast`; a plain one is closed by its own
// timer unless another toast came since.
void show(Toast toast, fw::App& app);

// The wait of a plain toast: after 8 seconds it closes toast `id` if that
// is still the current one.
fw::Task<> dismiss_after(std::uint64_t id, fw::AsyncApp cx);

// How far the layer floats above the window's bottom edge: 12 px above a
// transport bar in the lower half of the viewport, at least 20 px.
float bottom_offset(std::optional<fw::Bounds> transport, float viewport_height);

// The editor core's toasts, shown on this layer.
std::unique_ptr<toasts::Toasts> layer_service(fw::App& app);

}  // namespace ui::chrome::toast
