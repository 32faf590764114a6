#pragma once

#include <memory>

#include "framework/view/layout.hpp"

namespace fw {

class App;
class Window;

// One node of a frame's element tree. A frame calls, over the whole tree,
// request_layout (children before their parent), then prepaint (bounds are
// known), then paint. An element lives until the next frame is drawn, so its
// listeners do too.
class Element {
public:
    virtual ~Element() = default;
    virtual LayoutId request_layout(Window& window, App& app) = 0;
    virtual void prepaint(Window& window, App& app) = 0;
    virtual void paint(Window& window, App& app) = 0;
};

// An element of any kind, owned.
class AnyElement {
public:
    explicit AnyElement(std::unique_ptr<Element> element) : element_(std::move(element)) {}

    LayoutId request_layout(Window& window, App& app) {
        return element_->request_layout(window, app);
    }
    void prepaint(Window& window, App& app) { element_->prepaint(window, app); }
    void paint(Window& window, App& app) { element_->paint(window, app); }
    Element& get() { return *element_; }

private:
    std::unique_ptr<Element> element_;
};

}  // namespace fw
