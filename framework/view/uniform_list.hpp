#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/self_move_safe.hpp"
#include "framework/view/a11y.hpp"
#include "framework/view/element.hpp"
#include "framework/view/interactivity.hpp"
#include "framework/view/styled.hpp"
#include "framework/view/window_frame.hpp"

namespace fw {

using RowBuilder = Fn<AnyElement(std::size_t index, Window& window, App& app)>;

// A virtualised list of `count` rows of one height: only the rows in view
// (within its bounds and the masks in force) are built, laid out and
// painted. It scrolls vertically; the offset is kept under its id, or in a
// tracked ScrollHandle. Give it a height (h, flex_1, size_full …): without
// one it is as tall as all its rows. Rows do not shrink.
namespace detail {

struct UniformListFields {
    ElementId id_;
    std::size_t count_ = 0;
    float row_height_ = 0;
    RowBuilder build_{};
    Style style_{};
    std::optional<ScrollHandle> tracked_{};
    std::optional<ScrollHandle> scroll_{};
    A11y a11y_ = list_a11y();
    static A11y list_a11y() {
        A11y a;
        a.role = Role::List;
        return a;
    }
    Interactivity interactivity_{};
    std::vector<AnyElement> rows_{};
    LayoutId layout_ = 0;
    Bounds bounds_{};
    std::uint32_t record_ = 0;
};

}  // namespace detail

class UniformList final : public Element,
                          public Styled<UniformList>,
                          private SelfMoveSafe<detail::UniformListFields> {
public:
    UniformList(ElementId id, std::size_t count, float row_height, RowBuilder build)

        : SelfMoveSafe({.id_ = std::move(id),
                        .count_ = count,
                        .row_height_ = row_height,
                        .build_ = std::move(build)}) {}

    Style& style_mut() { return style_; }
    UniformList&& track_scroll(const ScrollHandle& handle) && {
        tracked_ = handle;
        return std::move(*this);
    }
    // What assistive technology sees of the list: by default a list, named.
    UniformList&& a11y_name(std::string name) && {
        a11y_.name = std::move(name);
        return std::move(*this);
    }
    UniformList&& role(Role role) && {
        a11y_.role = role;
        return std::move(*this);
    }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Window& window, App& app) override;
    void paint(Window& window, App& app) override;
};

inline UniformList uniform_list(ElementId id, std::size_t count, float row_height,
                                RowBuilder build) {
    return UniformList(std::move(id), count, row_height, std::move(build));
}

}  // namespace fw
