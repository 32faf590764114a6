/*
 * Adapts a component to the Element interface: request_layout moves the component out, renders it
 * and keeps the resulting element, to which prepaint and paint forward. So request_layout has to
 * run first, and once per instance, since it empties component_.
 */
#pragma once

#include <optional>
#include <utility>

#include "framework/view/child.hpp"
#include "framework/view/element.hpp"

namespace fw {

template <class C>
class ComponentElement final : public Element {
public:
    explicit ComponentElement(C component) : component_(std::move(component)) {}

    LayoutId request_layout(Window& window, App& app) override {
        content_.emplace(into_any_element(std::move(*component_).render(window, app)));
        component_.reset();
        return content_->request_layout(window, app);
    }
    void prepaint(Window& window, App& app) override { content_->prepaint(window, app); }
    void paint(Window& window, App& app) override { content_->paint(window, app); }

private:
    std::optional<C> component_;
    std::optional<AnyElement> content_;
};

}  // namespace fw
