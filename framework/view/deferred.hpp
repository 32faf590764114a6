#pragma once

#include <utility>

#include "framework/view/child.hpp"
#include "framework/view/component_element.hpp"
#include "framework/view/element.hpp"
#include "framework/view/view_element.hpp"

namespace fw {

// Laid out where it stands; prepainted and painted after the main tree,
// above it, lower priorities first. It paints without the masks and the
// opacity of the elements around it.
class Deferred final : public Element {
public:
    explicit Deferred(AnyElement child) : child_(std::move(child)) {}
    Deferred&& priority(int priority) && {
        priority_ = priority;
        return std::move(*this);
    }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Window& window, App& app) override;
    void paint(Window&, App&) override {}

private:
    AnyElement child_;
    int priority_ = 0;
};

template <IntoElement E>
Deferred deferred(E&& element) {
    return Deferred(into_any_element(std::forward<E>(element)));
}

}  // namespace fw
