#pragma once

#include <cstdint>
#include <optional>

#include "framework/core/self_move_safe.hpp"
#include "framework/view/a11y.hpp"
#include "framework/view/element.hpp"
#include "framework/view/element_id.hpp"
#include "framework/view/image.hpp"
#include "framework/view/styled.hpp"

namespace fw {

enum class ObjectFit : std::uint8_t { Fill, Contain, Cover };

// Pixels in a box: by default the image's own size, or any size or
// percentage the style gives, fitted as asked and clipped to the radii.
namespace detail {

struct ImgFields {
    Image image_;
    ObjectFit fit_ = ObjectFit::Fill;
    Style style_{};
    std::optional<ElementId> id_{};
    A11y a11y_ = image_a11y();
    static A11y image_a11y() {
        A11y a;
        a.role = Role::Image;
        return a;
    }
    LayoutId layout_ = 0;
    Bounds bounds_{};
    std::uint32_t record_ = 0;
};

}  // namespace detail

class Img final : public Element, public Styled<Img>, private SelfMoveSafe<detail::ImgFields> {
public:
    explicit Img(Image image) : SelfMoveSafe({.image_ = std::move(image)}) {}

    Style& style_mut() { return style_; }
    Img&& id(ElementId id) && {
        id_ = std::move(id);
        return std::move(*this);
    }
    Img&& object_fit(ObjectFit fit) && {
        fit_ = fit;
        return std::move(*this);
    }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Window& window, App& app) override;
    void paint(Window& window, App& app) override;
};

inline Img img(Image image) {
    return Img(std::move(image));
}

}  // namespace fw
