#pragma once

#include <chrono>
#include <cmath>
#include <concepts>
#include <optional>
#include <ranges>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/core/self_move_safe.hpp"
#include "framework/view/a11y.hpp"
#include "framework/view/element.hpp"
#include "framework/view/image.hpp"
#include "framework/view/interactivity.hpp"
#include "framework/view/styled.hpp"
#include "framework/view/window_frame.hpp"

namespace fw {

// ---- what can be a child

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

inline AnyElement into_any_element(AnyElement element) {
    return element;
}
template <ElementType E>
AnyElement into_any_element(E&& element) {
    return make_element<std::remove_cvref_t<E>>(std::forward<E>(element));
}
AnyElement into_any_element(std::string text);
AnyElement into_any_element(const char* text);
template <ViewType V>
AnyElement into_any_element(Entity<V> view);
template <ComponentType C>
AnyElement into_any_element(C&& component);

template <class T>
concept IntoElement = requires(T&& t) { into_any_element(std::forward<T>(t)); };

// ---- text

// A run of text in the inherited text style: wrapped at the width it gets,
// or on one line when nowrap, cut with "…" when the style says so.
class Text final : public Element {
public:
    explicit Text(std::string text) : text_(std::move(text)) {}

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Window& window, App& app) override;
    void paint(Window& window, App& app) override;

private:
    Measured measure(TextSystem& texts, std::optional<float> known_width, AvailableSpace width);
    // The lines at a width: one line when the text has no break and fits.
    std::vector<TextLine> lines_at(TextSystem& texts, std::optional<float> width) const;
    // Whether the whole text is one line at that width (no wrapping needed).
    bool one_line_at(std::optional<float> width) const;
    void take_lines(std::vector<TextLine> lines);

    std::string text_;
    float width_ = 0;  // of the whole text on one line
    float ellipsis_width_ = 0;
    bool breaks_ = false;  // has a "\n"
    TextStyle style_;
    LayoutId layout_ = 0;
    Bounds bounds_;
    std::vector<TextLine, FrameAllocator<TextLine>> lines_;  // one, mostly: no heap
    // The lines the last measure found, at its width: prepaint at that width
    // takes them instead of wrapping again.
    std::vector<TextLine> measured_lines_;
    std::optional<float> measured_limit_;
    float ascent_ = 0;
    float descent_ = 0;
    std::uint32_t record_ = 0;
};

// ---- div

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

}  // namespace detail

// The box every layout is built of.
class Div : public Element, public Styled<Div>, private SelfMoveSafe<detail::DivFields> {
public:
    Div() = default;
    Div(Div&&) = default;
    ~Div() override;
    Div& operator=(Div&&) = default;

    Style& style_mut() { return style_; }
    const Style& style() const { return style_; }

    Div&& id(ElementId id) && {
        id_.emplace(std::move(id));
        return std::move(*this);
    }
    template <IntoElement E>
    Div&& child(E&& element) && {
        if (children_.capacity() == 0) {
            children_.reserve(4);  // most divs have a few children: one allocation
        }
        children_.push_back(into_any_element(std::forward<E>(element)));
        return std::move(*this);
    }
    template <std::ranges::range R>
    Div&& children(R&& elements) && {
        if constexpr (std::ranges::sized_range<R>) {
            children_.reserve(children_.size() + std::ranges::size(elements));
        }
        for (auto&& element : elements) {
            children_.push_back(into_any_element(std::move(element)));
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
    template <class A, class F>
    static Fn<void(const Action&, Window&, App&)> action_listener(F f) {
        return [f = std::move(f)](const Action& action, Window& window, App& app) mutable {
            f(static_cast<const A&>(action), window, app);
        };
    }
    template <class F>
    Div&& with(F&& f) {
        if (!interactivity_) {
            interactivity_.emplace();
        }
        f(*interactivity_);
        return std::move(*this);
    }
    template <class F>
    Div&& a11y(F&& f) {
        if (!a11y_) {
            a11y_.emplace();
        }
        f(*a11y_);
        return std::move(*this);
    }
};

// ---- uniform lists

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

// ---- images and icons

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

// ---- canvas

using CanvasCallback = Fn<void(Bounds, Window&, App&)>;

// Paints with the Canvas directly. Prepaint sees the bounds first (and may
// ask for a redraw); paint may also register window listeners.
namespace detail {

struct CanvasFields {
    CanvasCallback prepaint_{};
    CanvasCallback paint_{};
    Style style_{};
    std::optional<ElementId> id_{};
    LayoutId layout_ = 0;
    Bounds bounds_{};
    std::uint32_t record_ = 0;
};

}  // namespace detail

class CanvasElement final : public Element,
                            public Styled<CanvasElement>,
                            private SelfMoveSafe<detail::CanvasFields> {
public:
    CanvasElement(CanvasCallback prepaint, CanvasCallback paint)
        : SelfMoveSafe({.prepaint_ = std::move(prepaint), .paint_ = std::move(paint)}) {}

    Style& style_mut() { return style_; }
    CanvasElement&& id(ElementId id) && {
        id_ = std::move(id);
        return std::move(*this);
    }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Window& window, App& app) override;
    void paint(Window& window, App& app) override;
};

// ---- deferred and anchored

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

// ---- views and components

namespace detail {

// The ids of a view's elements are scoped by the view's entity: two views
// of one type may both render id("header").
class ViewIdScope {
public:
    ViewIdScope(Window& window, EntityId view) : frame_(frame_of(window)) {
        frame_.push_id(ElementId(std::string("view"), static_cast<std::uint64_t>(view)));
    }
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
        frame.note_rendered_view(view_.id());
        detail::ViewIdScope ids(window, view_.id());
        auto render = [&](App& a) {
            return view_.update(a, [&](V& view, Context<V>& cx) {
                return into_any_element(view.render(window, cx));
            });
        };
        cache_ = frame.view_cache(view_.id());
        if (cache_ == nullptr) {  // shown twice: the second one keeps nothing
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

template <ViewType V>
AnyElement into_any_element(Entity<V> view) {
    return make_element<ViewElement<V>>(std::move(view));
}

template <ComponentType C>
AnyElement into_any_element(C&& component) {
    using Plain = std::remove_cvref_t<C>;
    return make_element<ComponentElement<Plain>>(Plain(std::forward<C>(component)));
}

// ---- windows

namespace detail {

template <class E>
struct EntityValue;
template <class V>
struct EntityValue<Entity<V>> {
    using type = V;
};

// The root view of a window as the element side draws it: each frame
// renders it into a fresh element tree.
template <class V>
struct ViewRoot final : TypedRootView<V> {
    using TypedRootView<V>::TypedRootView;
    std::unordered_set<EntityId> draw(Window& window, App& app) override {
        if constexpr (ViewType<V>) {
            return frame_of(window).draw(app, into_any_element(this->entity));
        } else {
            FW_FATAL("the root view " + type_name<V>() + " has no render");
        }
    }
};

}  // namespace detail

// build(Window&, App&) returns the root view's Entity<V>; it runs inside an
// update of the new window, which draws V's render each frame.
// Error::AppQuitting once quitting; the platform's error when it cannot open
// the window.
template <class F>
Result<WindowHandle<typename detail::EntityValue<std::invoke_result_t<F&, Window&, App&>>::type>>
open_window(App& app, WindowOptions options, F&& build) {
    using V = typename detail::EntityValue<std::invoke_result_t<F&, Window&, App&>>::type;
    auto opened = app.open_window_root(
        std::move(options), [&](Window& window, App& a) -> std::unique_ptr<detail::RootView> {
            return std::make_unique<detail::ViewRoot<V>>(std::invoke(build, window, a));
        });
    if (!opened) {
        return std::unexpected(std::move(opened.error()));
    }
    return WindowHandle<V>(opened->id());
}

// ---- animation

struct Animation {
    Duration duration{};
    bool once = true;  // else it repeats
    // Maps the linear progress 0…1; none: linear.
    float (*easing)(float) = nullptr;
};

inline float ease_in_out(float t) {
    return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}

// `animate(element, progress)` gives what is drawn at each frame; the start
// is kept under `id` and starts again after a frame without it. It asks for
// frames (on the app clock) until it is done. The platform's reduced-motion
// setting is the caller's to honour.
template <class E, class F>
class Animated {
public:
    Animated(ElementId id, Animation animation, E element, F animate)
        : id_(std::move(id)),
          animation_(animation),
          element_(std::move(element)),
          animate_(std::move(animate)) {}

    AnyElement render(Window& window, App& app) && {
        const Instant now = app.now();
        const Instant start =
            with_element_state<Instant>(window, id_, [&](std::optional<Instant>& started) {
                if (!started) {
                    started = now;
                }
                return *started;
            });
        float progress = 1;
        if (animation_.duration.count() > 0) {
            progress = std::chrono::duration<float>(now - start) /
                       std::chrono::duration<float>(animation_.duration);
        }
        if (animation_.once) {
            if (progress < 1) {
                window.request_animation_frame();
            }
            progress = std::min(progress, 1.0f);
        } else {
            window.request_animation_frame();
            progress -= std::floor(progress);
        }
        if (animation_.easing != nullptr) {
            progress = animation_.easing(progress);
        }
        return into_any_element(animate_(std::move(element_), progress));
    }

private:
    ElementId id_;
    Animation animation_;
    E element_;
    F animate_;
};

template <class E, class F>
Animated<std::remove_cvref_t<E>, F> with_animation(ElementId id, Animation animation, E&& element,
                                                   F animate) {
    return Animated<std::remove_cvref_t<E>, F>(std::move(id), animation, std::forward<E>(element),
                                               std::move(animate));
}

// ---- builders

inline Div div() {
    return Div();
}
// Takes no space and paints nothing.
inline Div empty() {
    return Div().hidden();
}
inline Text text(std::string content) {
    return Text(std::move(content));
}
inline Img img(Image image) {
    return Img(std::move(image));
}
inline Svg svg(std::string path) {
    return Svg(std::move(path));
}
inline CanvasElement canvas(CanvasCallback prepaint, CanvasCallback paint) {
    return CanvasElement(std::move(prepaint), std::move(paint));
}
template <IntoElement E>
Deferred deferred(E&& element) {
    return Deferred(into_any_element(std::forward<E>(element)));
}
inline Anchored anchored() {
    return Anchored();
}

}  // namespace fw
