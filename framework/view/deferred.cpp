/*
 * Forwards layout to the child at once, but hands its drawing to the window's frame.
 */
#include "framework/view/deferred.hpp"

namespace fw {

LayoutId Deferred::request_layout(Window& window, App& app) {
    return child_.request_layout(window, app);
}

void Deferred::prepaint(Window& window, App&) {
    frame_of(window).defer_draw(child_, priority_);
}

}  // namespace fw
