/*
 * Declares an element whose drawing is supplied as two callbacks, built by canvas() and configured
 * by chained calls on the temporary. Its state sits in a separate fields struct, which the passes
 * fill in turn.
 */
#pragma once

#include <cstdint>
#include <optional>

#include "framework/core/self_move_safe.hpp"
#include "framework/view/element.hpp"
#include "framework/view/styled.hpp"
#include "framework/view/window_frame.hpp"

namespace fw {

using CanvasCallback = Fn<void(Bounds, Window&, App&)>;

// Paints with the Canvas directly. Prepaint sees the bounds first (and may
// ask for a redraw); paint may also register window listeners.
namespace detail {

// The constructor names prepaint_ and paint_ in designated initializers, which must follow
// declaration order, so keep them in this order. request_layout sets layout_; prepaint sets
// bounds_ and record_, which paint reads.
struct CanvasFields {
    CanvasCallback prepaint_{};
    CanvasCallback paint_{};
    Style style_{};
    std::optional<ElementId> id_{};
    LayoutId layout_ = 0;
    Bounds bounds_{};
    std::uint32_t record_ = 0;
};

}  // namespace detail

class CanvasElement final : public Element,
                            public Styled<CanvasElement>,
                            private SelfMoveSafe<detail::CanvasFields> {
public:
    CanvasElement(CanvasCallback prepaint, CanvasCallback paint)
        : SelfMoveSafe({.prepaint_ = std::move(prepaint), .paint_ = std::move(paint)}) {}

    Style& style_mut() { return style_; }
    // Returns a reference to the same object, so a chain begun on a temporary must be consumed or
    // moved from before the full expression ends.
    CanvasElement&& id(ElementId id) && {
        id_ = std::move(id);
        return std::move(*this);
    }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Window& window, App& app) override;
    void paint(Window& window, App& app) override;
};

// Either callback may be empty; its pass then skips the call.
inline CanvasElement canvas(CanvasCallback prepaint, CanvasCallback paint) {
    return CanvasElement(std::move(prepaint), std::move(paint));
}

}  // namespace fw
