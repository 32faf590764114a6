#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/core/self_move_safe.hpp"
#include "framework/view/assets.hpp"
#include "framework/view/element.hpp"
#include "framework/view/element_id.hpp"
#include "framework/view/styled.hpp"
#include "framework/view/text_system.hpp"

namespace fw {

// An icon from the asset source, as an alpha mask in the text colour, or a
// picture in its own colours.
namespace detail {

struct SvgFields {
    std::string path_{};
    SvgColors colors_ = SvgColors::Mask;
    Style style_{};
    std::optional<ElementId> id_{};
    TextStyle text_style_{};
    LayoutId layout_ = 0;
    Bounds bounds_{};
    std::uint32_t record_ = 0;
};

}  // namespace detail

class Svg final : public Element, public Styled<Svg>, private SelfMoveSafe<detail::SvgFields> {
public:
    explicit Svg(std::string path) : SelfMoveSafe({.path_ = std::move(path)}) {}

    Style& style_mut() { return style_; }
    // Drawn in the SVG's own colours (a logo), not the text colour.
    Svg&& own_colors() && {
        colors_ = SvgColors::Own;
        return std::move(*this);
    }
    Svg&& id(ElementId id) && {
        id_ = std::move(id);
        return std::move(*this);
    }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Window& window, App& app) override;
    void paint(Window& window, App& app) override;
};

inline Svg svg(std::string path) {
    return Svg(std::move(path));
}

}  // namespace fw
