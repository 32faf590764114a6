#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "framework/core/action.hpp"
#include "framework/core/fn.hpp"
#include "framework/core/key_context.hpp"
#include "framework/view/element.hpp"
#include "framework/view/input.hpp"
#include "framework/view/style.hpp"
#include "framework/view/styled.hpp"

namespace fw {

class App;
class Window;

// A state-style layer's builder: the setters of Styled over the element's
// style as painted. Layers apply after layout and change only what paints.
class StyleLayer : public Styled<StyleLayer> {
public:
    explicit StyleLayer(Style& style) : style_(&style) {}
    Style& style_mut() { return *style_; }

private:
    Style* style_;
};

using StyleLayerFn = Fn<void(Style&)>;

template <class F>
StyleLayerFn style_layer(F f) {
    return [f = std::move(f)](Style& style) mutable { (void)f(StyleLayer(style)); };
}

template <class E>
struct PhasedListener {
    DispatchPhase phase;
    Fn<void(const E&, Window&, App&)> listener;
};

template <class E>
struct ButtonListener {
    DispatchPhase phase;
    std::optional<MouseButton> button;  // none: any
    Fn<void(const E&, Window&, App&)> listener;
};

// Takes values of one type dragged inside the window and released over it.
struct DropListener {
    std::type_index type;
    Fn<void(const void* value, Point at, Window&, App&)> listener;
};

struct ActionListener {
    DispatchPhase phase;
    std::type_index type;
    Fn<void(const Action&, Window&, App&)> listener;
};

// Listeners live as long as their element: in its frame's arena.
template <class T>
using FrameVector = std::vector<T, FrameAllocator<T>>;

// What makes an element interactive: its listeners, focus, key context,
// state-style layers and hit-testing options. A div has one only once a
// setter asks for it.
struct Interactivity {
    static constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();

    FrameVector<ButtonListener<MouseDownEvent>> mouse_down;
    FrameVector<ButtonListener<MouseUpEvent>> mouse_up;
    FrameVector<PhasedListener<MouseMoveEvent>> mouse_move;
    FrameVector<PhasedListener<ScrollWheelEvent>> scroll_wheel;
    FrameVector<PhasedListener<PinchEvent>> pinch;
    FrameVector<Fn<void(const ClickEvent&, Window&, App&)>> click;
    Fn<void(bool hovered, Window&, App&)> hover_listener;
    FrameVector<PhasedListener<KeyDownEvent>> key_down;
    FrameVector<PhasedListener<KeyUpEvent>> key_up;
    FrameVector<ActionListener> actions;
    // While focused: the text a key produces (step 4 of the key order) or an
    // input method commits.
    Fn<void(const std::string&, Window&, App&)> text_input;
    // While focused: the input method's composition as it changes.
    Fn<void(const std::string&, Window&, App&)> text_preedit;
    // The focus it tracks went elsewhere, or nowhere.
    Fn<void(Window&, App&)> focus_lost;
    Fn<void(const std::vector<std::filesystem::path>&, Point, Window&, App&)> drop_paths;
    FrameVector<DropListener> drops;  // values dragged inside the window
    StyleLayerFn drag_over_style;     // while local files hover over it

    StyleLayerFn hover_style;
    StyleLayerFn active_style;
    StyleLayerFn focus_visible_style;
    std::optional<std::string> group;
    std::optional<std::string> group_hover_name;
    StyleLayerFn group_hover_style;

    Fn<AnyElement(Window&, App&)> tooltip;
    std::optional<ScrollHandle> scroll;     // tracked; else kept under the element's id
    std::optional<ScrollHandle> scrolling;  // this frame's, once it is a scroll container
    std::optional<FocusHandle> focus;
    std::optional<bool> tab_stop;  // none: the handle's own
    std::optional<KeyContext> key_context;
    bool occludes = false;
    // Tab moves only among the stops inside the last such element.
    bool traps_focus = false;
    // A part of the window (a toolbar, a panel) that F6 and Ctrl+Tab move
    // the focus between, whatever Tab does inside it.
    bool focus_region = false;
    // F10 (or Alt pressed and released alone) when nothing took the key:
    // opens the window's menu bar.
    Fn<void(Window&, App&)> menu_key;
    // Assistive technology sets the element's value or text.
    Fn<void(double, Window&, App&)> access_set_value;
    Fn<void(const std::string&, Window&, App&)> access_set_text;

    // ---- this frame's, set in prepaint
    std::uint32_t hitbox = NONE;
    std::uint32_t group_hitbox = NONE;
    std::uint32_t dispatch_node = NONE;
    std::optional<Style> layered;  // the style as painted, when a layer applies

    bool wants_mouse() const {
        return !mouse_down.empty() || !mouse_up.empty() || !mouse_move.empty() ||
               !scroll_wheel.empty() || !pinch.empty() || !click.empty();
    }
    bool wants_hitbox(bool has_cursor) const {
        return wants_mouse() || depends_on_hover() || active_style || group || occludes || focus ||
               tooltip || drop_paths || !drops.empty() || drag_over_style || has_cursor;
    }
    bool depends_on_hover() const {
        return static_cast<bool>(hover_style) || static_cast<bool>(hover_listener);
    }
    bool wants_dispatch_node() const {
        return focus || key_context || !key_down.empty() || !key_up.empty() || !actions.empty() ||
               traps_focus || focus_region || menu_key;
    }
};

}  // namespace fw
