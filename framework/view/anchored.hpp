#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/core/self_move_safe.hpp"
#include "framework/view/child.hpp"
#include "framework/view/component_element.hpp"
#include "framework/view/element.hpp"
#include "framework/view/view_element.hpp"
#include "framework/view/window_frame.hpp"

namespace fw {

enum class Corner : std::uint8_t { TopLeft, TopRight, BottomLeft, BottomRight };

enum class AnchoredFit : std::uint8_t {
    SnapToWindow,  // moved just enough to stay inside the window
    SwitchAnchor,  // flipped to the other side first where it would not fit
};

// Children placed in window coordinates: the given corner of their box at
// the position (by default where the element stands), kept in the window.
namespace detail {

struct AnchoredFields {
    std::optional<Point> position_;
    Corner anchor_ = Corner::TopLeft;
    Point offset_;
    AnchoredFit fit_ = AnchoredFit::SnapToWindow;
    std::vector<AnyElement> children_;
    Style style_;
    LayoutId layout_ = 0;
    Bounds bounds_;
    std::uint32_t record_ = 0;
};

}  // namespace detail

class Anchored final : public Element, private SelfMoveSafe<detail::AnchoredFields> {
public:
    Anchored&& position(Point at) && {
        position_ = at;
        return std::move(*this);
    }
    Anchored&& anchor(Corner corner) && {
        anchor_ = corner;
        return std::move(*this);
    }
    Anchored&& offset(Point by) && {
        offset_ = by;
        return std::move(*this);
    }
    Anchored&& fit(AnchoredFit fit) && {
        fit_ = fit;
        return std::move(*this);
    }
    template <IntoElement E>
    Anchored&& child(E&& element) && {
        children_.push_back(into_any_element(std::forward<E>(element)));
        return std::move(*this);
    }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Window& window, App& app) override;
    void paint(Window& window, App& app) override;

private:
    Point place(Size size, Point at, const Bounds& window) const;
};

inline Anchored anchored() {
    return Anchored();
}

}  // namespace fw
