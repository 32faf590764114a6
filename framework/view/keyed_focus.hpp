#pragma once
// A focus handle kept as element state, for a control that renders itself
// each frame and wants the same focus across frames.

#include <optional>

#include "framework/view/element_id.hpp"
#include "framework/view/input.hpp"
#include "framework/view/window_frame.hpp"

namespace fw {

// In render: the focus handle kept under the current id path plus `id`, a
// tab stop when made on the first call, the same handle while the element
// renders in consecutive frames.
inline FocusHandle keyed_focus_handle(const ElementId& id, Window& window) {
    return with_element_state<FocusHandle>(window, id, [](std::optional<FocusHandle>& handle) {
        if (!handle) {
            handle = FocusHandle::create();
        }
        return *handle;
    });
}

}  // namespace fw
