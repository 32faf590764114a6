#pragma once
// What can be a child of an element: elements, texts, views and
// components, each turned into an AnyElement.

#include <concepts>
#include <string>
#include <type_traits>
#include <utility>

#include "framework/view/element.hpp"
#include "framework/view/window_frame.hpp"

namespace fw {

template <class T>
concept ElementType = std::derived_from<std::remove_cvref_t<T>, Element>;

// An entity with render(Window&, Context<V>&), drawn inside an update of it.
template <class V>
concept ViewType = requires(V& view, Window& window, Context<V>& cx) { view.render(window, cx); };

// A value with render(Window&, App&) &&: rendered once, lazily, where it
// stands in the tree.
template <class C>
concept ComponentType = !ElementType<C> && requires(std::remove_cvref_t<C>&& c, Window& w, App& a) {
    std::move(c).render(w, a);
};

// Defined in view_element.hpp and component_element.hpp, which every
// header that takes children includes.
template <class V>
class ViewElement;
template <class C>
class ComponentElement;

inline AnyElement into_any_element(AnyElement element) {
    return element;
}
template <ElementType E>
AnyElement into_any_element(E&& element) {
    return make_element<std::remove_cvref_t<E>>(std::forward<E>(element));
}
// A text in the inherited text style (text.hpp).
AnyElement into_any_element(std::string text);
AnyElement into_any_element(const char* text);
template <ViewType V>
AnyElement into_any_element(Entity<V> view) {
    return make_element<ViewElement<V>>(std::move(view));
}
template <ComponentType C>
AnyElement into_any_element(C&& component) {
    using Plain = std::remove_cvref_t<C>;
    return make_element<ComponentElement<Plain>>(Plain(std::forward<C>(component)));
}

template <class T>
concept IntoElement = requires(T&& t) { into_any_element(std::forward<T>(t)); };

}  // namespace fw
