#pragma once

#include <cstdint>
#include <memory>
#include <ranges>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "framework/view/a11y.hpp"
#include "framework/view/child.hpp"
#include "framework/view/component_element.hpp"
#include "framework/view/element.hpp"
#include "framework/view/interactivity.hpp"
#include "framework/view/styled.hpp"
#include "framework/view/view_element.hpp"
#include "framework/view/window_frame.hpp"

namespace fw {

// What an element of a window's own title bar does for the window (its
// frame is drawn by the content: frameless windows). The system adds the
// resize edges of a frameless window itself while it is not maximized.
enum class WindowControl : std::uint8_t {
    Drag,      // a press moves the window; a double press maximizes or restores it
    Minimize,  // a press and release on it
    Maximize,  // a press and release on it: maximizes or restores
    Close,     // a press and release on it: asks the window's should-close handler
};

namespace detail {

struct DivFields {
    // What the destructor and every phase read first lie together, before
    // the style (whose out-of-line parts come first).
    std::vector<AnyElement, FrameAllocator<AnyElement>> children_;
    // Most divs have none of these: kept out of the div.
    FrameBox<ElementId> id_;
    FrameBox<A11y> a11y_;
    FrameBox<Interactivity> interactivity_;
    LayoutId layout_ = 0;
    std::uint32_t record_ = 0;
    Bounds bounds_;
    Style style_;
};

// A div as it stands in the tree. Its builder makes it where it will live
// (the frame's arena) and hands it over whole: the children are built in
// place, not moved there.
class DivElement final : public Element, public DivFields {
public:
    DivElement() = default;
    DivElement(const DivElement&) = delete;
    DivElement& operator=(const DivElement&) = delete;
    ~DivElement() override;

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Window& window, App& app) override;
    void paint(Window& window, App& app) override;

private:
    class Scope;
    bool scrolls() const {
        return style_.overflow_x == Overflow::Scroll || style_.overflow_y == Overflow::Scroll;
    }
    void prepare_scroll(Window& window);
    const ScrollHandle* scroll_in_force() const {
        return interactivity_ && interactivity_->scrolling ? &*interactivity_->scrolling : nullptr;
    }
    void paint_scrollbar(Window& window);
};

}  // namespace detail

// The box every layout is built of: a builder of the element it makes in
// the current frame's arena (on the heap outside a frame), which a move
// hands over without copying it.
class Div : public Styled<Div> {
public:
    Div() {
        if (ElementArena* arena = ElementArena::current()) {
            // Every field has its initializer: nothing to zero first.
            div_ = new (arena->allocate(sizeof(detail::DivElement), alignof(detail::DivElement)))
                detail::DivElement;
            in_arena_ = true;
        } else {
            div_ = new detail::DivElement;
        }
    }
    Div(Div&& other) noexcept
        : div_(std::exchange(other.div_, nullptr)), in_arena_(other.in_arena_) {}
    ~Div() {
        // Most builders are moved from by now: the check stays inline.
        if (div_ != nullptr) {
            release();
        }
    }
    // A chain such as `row = std::move(row).child(…)` moves a builder onto
    // itself, which leaves it as it was.
    Div& operator=(Div&& other) noexcept {
        std::swap(div_, other.div_);
        std::swap(in_arena_, other.in_arena_);
        return *this;
    }

    Style& style_mut() { return div_->style_; }
    const Style& style() const { return div_->style_; }
    // The element, owned from here on.
    AnyElement into_element() && {
        return AnyElement(std::unique_ptr<Element, ElementDeleter>(std::exchange(div_, nullptr),
                                                                   ElementDeleter{in_arena_}));
    }

    Div&& id(ElementId id) && {
        div_->id_.emplace(std::move(id));
        return std::move(*this);
    }
    template <IntoElement E>
    Div&& child(E&& element) && {
        auto& children = div_->children_;
        if (children.capacity() == 0) {
            children.reserve(4);  // most divs have a few children: one allocation
        }
        children.push_back(into_any_element(std::forward<E>(element)));
        return std::move(*this);
    }
    template <std::ranges::range R>
    Div&& children(R&& elements) && {
        auto& children = div_->children_;
        if constexpr (std::ranges::sized_range<R>) {
            children.reserve(children.size() + std::ranges::size(elements));
        }
        for (auto&& element : elements) {
            children.push_back(into_any_element(std::move(element)));
        }
        return std::move(*this);
    }

    Div&& role(Role role) && {
        return a11y([&](A11y& a) { a.role = role; });
    }
    Div&& a11y_name(std::string name) && {
        return a11y([&](A11y& a) { a.name = std::move(name); });
    }
    Div&& a11y_description(std::string text) && {
        return a11y([&](A11y& a) { a.description = std::move(text); });
    }
    Div&& a11y_value_text(std::string text) && {
        return a11y([&](A11y& a) { a.value_text = std::move(text); });
    }
    Div&& a11y_value(double value, double min, double max, double step = 0) && {
        return a11y([&](A11y& a) { a.value = NumericValue{value, min, max, step}; });
    }
    Div&& a11y_selected(bool on) && {
        return a11y([&](A11y& a) { a.selected = on; });
    }
    Div&& a11y_checked(bool on) && {
        return a11y([&](A11y& a) { a.checked = on; });
    }
    Div&& a11y_disabled(bool on) && {
        return a11y([&](A11y& a) { a.disabled = on; });
    }
    Div&& a11y_hidden(bool on) && {
        return a11y([&](A11y& a) { a.hidden = on; });
    }
    // What assistive technology's "set the value" (a slider's number) and
    // "set the text" (a text input's content) do; the element must take the
    // focus, by which the request finds it.
    template <class F>
    Div&& on_access_set_value(F f) && {
        return with([&](Interactivity& it) { it.access_set_value = std::move(f); });
    }
    template <class F>
    Div&& on_access_set_text(F f) && {
        return with([&](Interactivity& it) { it.access_set_text = std::move(f); });
    }

    // ---- interaction: listeners run over the element's unoccluded hitbox
    // (mouse) or along the focus path (keys, actions), until the next frame.
    // `on_*` listen in the bubble phase, `capture_*` in the capture phase.
    using MouseDownFn = Fn<void(const MouseDownEvent&, Window&, App&)>;
    using MouseUpFn = Fn<void(const MouseUpEvent&, Window&, App&)>;
    using MouseMoveFn = Fn<void(const MouseMoveEvent&, Window&, App&)>;
    using ScrollWheelFn = Fn<void(const ScrollWheelEvent&, Window&, App&)>;
    using ClickFn = Fn<void(const ClickEvent&, Window&, App&)>;
    using KeyDownFn = Fn<void(const KeyDownEvent&, Window&, App&)>;
    using KeyUpFn = Fn<void(const KeyUpEvent&, Window&, App&)>;

    Div&& on_mouse_down(MouseButton button, MouseDownFn f) && {
        return with([&](Interactivity& it) {
            it.mouse_down.push_back({DispatchPhase::Bubble, button, std::move(f)});
        });
    }
    Div&& capture_mouse_down(MouseButton button, MouseDownFn f) && {
        return with([&](Interactivity& it) {
            it.mouse_down.push_back({DispatchPhase::Capture, button, std::move(f)});
        });
    }
    Div&& on_mouse_up(MouseButton button, MouseUpFn f) && {
        return with([&](Interactivity& it) {
            it.mouse_up.push_back({DispatchPhase::Bubble, button, std::move(f)});
        });
    }
    Div&& capture_mouse_up(MouseButton button, MouseUpFn f) && {
        return with([&](Interactivity& it) {
            it.mouse_up.push_back({DispatchPhase::Capture, button, std::move(f)});
        });
    }
    Div&& on_mouse_move(MouseMoveFn f) && {
        return with([&](Interactivity& it) {
            it.mouse_move.push_back({DispatchPhase::Bubble, std::move(f)});
        });
    }
    Div&& capture_mouse_move(MouseMoveFn f) && {
        return with([&](Interactivity& it) {
            it.mouse_move.push_back({DispatchPhase::Capture, std::move(f)});
        });
    }
    Div&& on_scroll_wheel(ScrollWheelFn f) && {
        return with([&](Interactivity& it) {
            it.scroll_wheel.push_back({DispatchPhase::Bubble, std::move(f)});
        });
    }
    Div&& on_pinch(Fn<void(const PinchEvent&, Window&, App&)> f) && {
        return with(
            [&](Interactivity& it) { it.pinch.push_back({DispatchPhase::Bubble, std::move(f)}); });
    }
    // A left press and release on this element; needs an id.
    Div&& on_click(ClickFn f) && {
        return with([&](Interactivity& it) { it.click.push_back(std::move(f)); });
    }
    // Runs when the pointer enters (true) or leaves (false) the hitbox.
    Div&& on_hover(Fn<void(bool, Window&, App&)> f) && {
        return with([&](Interactivity& it) { it.hover_listener = std::move(f); });
    }
    Div&& on_key_down(KeyDownFn f) && {
        return with([&](Interactivity& it) {
            it.key_down.push_back({DispatchPhase::Bubble, std::move(f)});
        });
    }
    Div&& capture_key_down(KeyDownFn f) && {
        return with([&](Interactivity& it) {
            it.key_down.push_back({DispatchPhase::Capture, std::move(f)});
        });
    }
    Div&& on_key_up(KeyUpFn f) && {
        return with(
            [&](Interactivity& it) { it.key_up.push_back({DispatchPhase::Bubble, std::move(f)}); });
    }
    // The first bubble listener of an action handles it, unless it calls
    // propagate(window).
    template <class A, class F>
    Div&& on_action(F f) && {
        return with([&](Interactivity& it) {
            it.actions.push_back(
                {DispatchPhase::Bubble, typeid(A), action_listener<A>(std::move(f))});
        });
    }
    template <class A, class F>
    Div&& capture_action(F f) && {
        return with([&](Interactivity& it) {
            it.actions.push_back(
                {DispatchPhase::Capture, typeid(A), action_listener<A>(std::move(f))});
        });
    }

    // ---- state-style layers, f(StyleLayer) -> StyleLayer: they change only
    // what paints (a border width paints inward).
    template <class F>
    Div&& hover(F f) && {
        return with([&](Interactivity& it) { it.hover_style = style_layer(std::move(f)); });
    }
    // While the left button is held after a press on it; needs an id.
    template <class F>
    Div&& active(F f) && {
        return with([&](Interactivity& it) { it.active_style = style_layer(std::move(f)); });
    }
    // While focused, when the last input was the keyboard.
    template <class F>
    Div&& focus_visible(F f) && {
        return with([&](Interactivity& it) { it.focus_visible_style = style_layer(std::move(f)); });
    }
    Div&& group(std::string name) && {
        return with([&](Interactivity& it) { it.group = std::move(name); });
    }
    // While the nearest enclosing element of the group is hovered.
    template <class F>
    Div&& group_hover(std::string name, F f) && {
        return with([&](Interactivity& it) {
            it.group_hover_name = std::move(name);
            it.group_hover_style = style_layer(std::move(f));
        });
    }

    // Shown below the element at the pointer after a 500 ms rest; hidden on
    // leave, press, wheel or key. Needs an id.
    template <class F>
    Div&& tooltip(F f) && {
        return with([&](Interactivity& it) {
            it.tooltip = [f = std::move(f)](Window& w, App& a) mutable {
                return into_any_element(f(w, a));
            };
        });
    }

    // While the element holds the focus: the text typed into it, after the
    // key listeners, the bindings and Tab, unless a listener prevented it.
    Div&& on_text_input(Fn<void(const std::string&, Window&, App&)> f) && {
        return with([&](Interactivity& it) { it.text_input = std::move(f); });
    }
    // While the element holds the focus: the input method's composition,
    // empty once it ends.
    Div&& on_text_preedit(Fn<void(const std::string&, Window&, App&)> f) && {
        return with([&](Interactivity& it) { it.text_preedit = std::move(f); });
    }
    // After the focus this element tracks moved elsewhere or was cleared
    // (a press outside, Tab, `blur`), once the update that moved it ends.
    Div&& on_focus_lost(Fn<void(Window&, App&)> f) && {
        return with([&](Interactivity& it) { it.focus_lost = std::move(f); });
    }
    // Local files dropped on the element, in drop order, with the position.
    template <class F>
    Div&& on_drop_paths(F f) && {
        return with([&](Interactivity& it) { it.drop_paths = std::move(f); });
    }
    // A left press on the element and a move of 4 px drag `value` inside the
    // window (no click follows); `dragged<T>(window)` gives it meanwhile.
    template <class T>
    Div&& on_drag(T value) && {
        auto shared = std::make_shared<const T>(std::move(value));
        return std::move(*this).on_mouse_down(
            MouseButton::Left, [shared](const MouseDownEvent& e, Window& w, App&) {
                frame_of(w).begin_drag(shared, typeid(T), e.position);
            });
    }
    // f(const T&, Point, Window&, App&): a value of type T dragged inside the
    // window was released over the element (the innermost that takes a T).
    template <class T, class F>
    Div&& on_drop(F f) && {
        return with([&](Interactivity& it) {
            it.drops.push_back({typeid(T), [f = std::move(f)](const void* value, Point at,
                                                              Window& w, App& a) mutable {
                                    f(*static_cast<const T*>(value), at, w, a);
                                }});
        });
    }
    // While local files are dragged over the element.
    template <class F>
    Div&& drag_over(F f) && {
        return with([&](Interactivity& it) { it.drag_over_style = style_layer(std::move(f)); });
    }

    // ---- scrolling: with overflow scroll, the offset is kept under the
    // div's id, or in a handle an entity holds.
    Div&& track_scroll(const ScrollHandle& handle) && {
        return with([&](Interactivity& it) { it.scroll = handle; });
    }

    // ---- focus, contexts, hit testing
    Div&& track_focus(const FocusHandle& handle) && {
        return with([&](Interactivity& it) { it.focus = handle; });
    }
    Div&& tab_stop(bool on) && {
        return with([&](Interactivity& it) { it.tab_stop = on; });
    }
    Div&& key_context(std::string_view name) && {
        return with([&](Interactivity& it) {
            if (!it.key_context) {
                it.key_context.emplace();
            }
            it.key_context->add(std::string(name));
        });
    }
    // Tab and Shift-Tab cycle among the tab stops inside it, while it is the
    // last element in tree order that traps the focus (a modal sheet).
    Div&& trap_focus() && {
        return with([](Interactivity& it) { it.traps_focus = true; });
    }
    // F6 and Ctrl+Tab (with Shift, backwards) move the focus to the first
    // tab stop of the next such element in tree order, wrapping, so that a
    // keyboard leaves a part whose own keys take Tab.
    Div&& focus_region() && {
        return with([](Interactivity& it) { it.focus_region = true; });
    }
    // Runs on F10, or Alt pressed and released alone, when no listener or
    // binding took the key: the window's menu bar opens. The last such
    // element in tree order (inside the focus trap) gets it.
    template <class F>
    Div&& on_menu_key(F f) && {
        return with([&](Interactivity& it) { it.menu_key = std::move(f); });
    }
    // Makes the element a window-control area; the buttons need an id.
    Div&& window_control(WindowControl control) &&;

    // Blocks hover and mouse input to what lies beneath.
    Div&& occlude() && {
        return with([](Interactivity& it) { it.occludes = true; });
    }

private:
    void release() noexcept;
    template <class A, class F>
    static Fn<void(const Action&, Window&, App&)> action_listener(F f) {
        return [f = std::move(f)](const Action& action, Window& window, App& app) mutable {
            f(static_cast<const A&>(action), window, app);
        };
    }
    template <class F>
    Div&& with(F&& f) {
        if (!div_->interactivity_) {
            div_->interactivity_.emplace();
        }
        f(*div_->interactivity_);
        return std::move(*this);
    }
    template <class F>
    Div&& a11y(F&& f) {
        if (!div_->a11y_) {
            div_->a11y_.emplace();
        }
        f(*div_->a11y_);
        return std::move(*this);
    }

    detail::DivElement* div_;
    bool in_arena_ = false;
};

inline AnyElement into_any_element(Div div) {
    return std::move(div).into_element();
}

inline Div div() {
    return Div();
}
// Takes no space and paints nothing.
inline Div empty() {
    return Div().hidden();
}

}  // namespace fw
