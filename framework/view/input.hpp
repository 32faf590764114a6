#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "framework/core/geometry.hpp"
#include "framework/core/keystroke.hpp"

namespace fw {

class Window;

enum class MouseButton : std::uint8_t { Left, Right, Middle };

// Capture runs the listeners in paint order (root first), bubble in reverse.
enum class DispatchPhase : std::uint8_t { Capture, Bubble };

// The kind of input the window saw last: focus rings show only after keys.
enum class InputModality : std::uint8_t { Mouse, Keyboard };

struct MouseDownEvent {
    MouseButton button = MouseButton::Left;
    Point position;
    Modifiers modifiers;
    std::uint32_t click_count = 1;  // counted by the window
};

struct MouseUpEvent {
    MouseButton button = MouseButton::Left;
    Point position;
    Modifiers modifiers;
    std::uint32_t click_count = 1;
};

struct MouseMoveEvent {
    Point position;
    std::optional<MouseButton> pressed_button;
    Modifiers modifiers;
};

// A wheel turn: pixel deltas as given, or lines of 48 px.
struct ScrollWheelEvent {
    static constexpr float line_height = 48;

    Point position;
    Point delta;
    bool in_lines = false;
    Modifiers modifiers;

    Point pixel_delta() const {
        return in_lines ? Point{delta.x * line_height, delta.y * line_height} : delta;
    }
};

// A left press and release on one element.
struct ClickEvent {
    MouseDownEvent down;
    MouseUpEvent up;
};

struct KeyDownEvent {
    Keystroke keystroke;
    bool is_held = false;  // a repeat
};

struct KeyUpEvent {
    Keystroke keystroke;
};

using InputEvent = std::variant<MouseDownEvent, MouseUpEvent, MouseMoveEvent, ScrollWheelEvent,
                                KeyDownEvent, KeyUpEvent>;

using FocusId = std::uint64_t;

// Names one focusable element across frames: an element that tracks it
// (`.track_focus(handle)`) can hold the window's keyboard focus. Copies name
// the same focus; ids are never reused.
class FocusHandle {
public:
    // A new focus, a tab stop unless said otherwise.
    static FocusHandle create();

    FocusId id() const { return state_->id; }
    // Whether Tab reaches it.
    bool is_tab_stop() const { return state_->tab_stop; }
    FocusHandle tab_stop(bool on) const {
        state_->tab_stop = on;
        return *this;
    }

    // It holds the window's focus.
    bool is_focused(const Window& window) const;
    // It or an element inside it (in the last frame) holds the focus.
    bool contains_focused(const Window& window) const;

    friend bool operator==(const FocusHandle& a, const FocusHandle& b) { return a.id() == b.id(); }

private:
    struct State {
        FocusId id;
        bool tab_stop = true;
    };
    explicit FocusHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

}  // namespace fw
