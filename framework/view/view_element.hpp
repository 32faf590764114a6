/*
 * Puts a view into the element tree. While laying out, the element either takes over the output
 * the window kept from an earlier frame or renders the view inside an update of its entity. That
 * choice fixes the later phases, since prepaint and paint look only at whether cache_ was found,
 * so request_layout must run first. Each phase opens the same id scope before it does anything
 * else, so the elements inside meet equal id paths in all three.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "framework/view/child.hpp"
#include "framework/view/element.hpp"
#include "framework/view/window_frame.hpp"

namespace fw {

namespace detail {

// The ids of a view's elements are scoped by the view's entity: two views
// of one type may both render id("header").
class ViewIdScope {
public:
    ViewIdScope(Window& window, EntityId view) : frame_(frame_of(window)) {
        frame_.push_id(ElementId(std::string("view"), static_cast<std::uint64_t>(view)));
    }
    // Popping here keeps the id stack balanced on each of request_layout's three ways out.
    ~ViewIdScope() { frame_.pop_id(); }
    ViewIdScope(const ViewIdScope&) = delete;
    ViewIdScope& operator=(const ViewIdScope&) = delete;

private:
    WindowFrame& frame_;
};

}  // namespace detail

template <class V>
class ViewElement final : public Element {
public:
    explicit ViewElement(Entity<V> view) : view_(std::move(view)) {}

    LayoutId request_layout(Window& window, App& app) override {
        using Rendered = decltype(std::declval<V&>().render(window, std::declval<Context<V>&>()));
        static_assert(IntoElement<Rendered>,
                      "a view's render(Window&, Context<V>&) must return an element: a Div, a "
                      "text, an Entity of a view, a component or an AnyElement");
        WindowFrame& frame = frame_of(window);
        // Noted before the cache is looked at, so a reused view is also among the views that draw
        // returns.
        frame.note_rendered_view(view_.id());
        detail::ViewIdScope ids(window, view_.id());
        // Only a callable: when the cache can be reused, the view is not updated at all.
        auto render = [&](App& a) {
            return view_.update(a, [&](V& view, Context<V>& cx) {
                return into_any_element(view.render(window, cx));
            });
        };
        cache_ = frame.view_cache(view_.id());
        if (cache_ == nullptr) {  // shown twice: the second one keeps nothing
            // This tree belongs to the element itself, so prepaint and paint find it in content_.
            content_.emplace(render(app));
            return content_->request_layout(window, app);
        }
        if (frame.can_reuse(*cache_)) {
            return frame.reuse_layout(*cache_);
        }
        return frame.render_view(*cache_, app, render);
    }
    void prepaint(Window& window, App& app) override {
        detail::ViewIdScope ids(window, view_.id());
        if (cache_ == nullptr) {
            content_->prepaint(window, app);
        } else {
            frame_of(window).prepaint_view(*cache_, app);
        }
    }
    void paint(Window& window, App& app) override {
        detail::ViewIdScope ids(window, view_.id());
        if (cache_ == nullptr) {
            content_->paint(window, app);
        } else {
            frame_of(window).paint_view(*cache_, app);
        }
    }

private:
    Entity<V> view_;
    ViewCache* cache_ = nullptr;  // the window's, for this frame
    std::optional<AnyElement> content_;
};

}  // namespace fw
