#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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
    static constexpr float LINE_HEIGHT = 48;

    Point position;
    Point delta;
    bool in_lines = false;
    Modifiers modifiers;

    Point pixel_delta() const {
        return in_lines ? Point{delta.x * LINE_HEIGHT, delta.y * LINE_HEIGHT} : delta;
    }
};

// A touchpad pinch: the scale change since the last event (0.1 = 10 % larger).
struct PinchEvent {
    Point position;
    float delta = 0;
    Modifiers modifiers;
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

// Text an input method commits (a composed character, a pasted word).
struct TextInputEvent {
    std::string text;
};

// The text an input method is composing, shown in place until it commits
// (a TextInputEvent) or clears (empty text).
struct TextPreeditEvent {
    std::string text;
};

// Local files dragged over the window, in drop order.
struct FileDragMoveEvent {
    Point position;
    std::vector<std::filesystem::path> paths;
};

struct FileDropEvent {
    Point position;
    std::vector<std::filesystem::path> paths;
};

// The drag left the window or was cancelled.
struct FileDragExitEvent {};

using InputEvent =
    std::variant<MouseDownEvent, MouseUpEvent, MouseMoveEvent, ScrollWheelEvent, PinchEvent,
                 KeyDownEvent, KeyUpEvent, TextInputEvent, TextPreeditEvent, FileDragMoveEvent,
                 FileDropEvent, FileDragExitEvent>;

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

// How far a scroll container's content is scrolled, kept across frames; an
// entity may hold one (`.track_scroll(handle)`). Copies share it.
class ScrollHandle {
public:
    ScrollHandle() : state_(std::make_shared<State>()) {}

    // From the content's top left, never negative; the next frame clamps it
    // to the content.
    Point offset() const { return state_->offset; }
    void set_offset(Point offset) { state_->offset = offset; }
    void scroll_to_top() { state_->offset.y = 0; }
    // As the last frame laid them out.
    Size content_size() const { return state_->content; }
    Size viewport_size() const { return state_->viewport; }
    Point max_offset() const {
        return {std::max(state_->content.width - state_->viewport.width, 0.0f),
                std::max(state_->content.height - state_->viewport.height, 0.0f)};
    }
    Point clamped(Point p) const {
        Point most = max_offset();
        return {std::clamp(p.x, 0.0f, most.x), std::clamp(p.y, 0.0f, most.y)};
    }

    // ---- for the element that scrolls
    void set_extent(Size viewport, Size content) {
        state_->viewport = viewport;
        state_->content = content;
        state_->offset = clamped(state_->offset);
    }
    // Where the pointer holds the vertical thumb, from the thumb's top.
    std::optional<float>& thumb_grab() const { return state_->thumb_grab; }

    // Names what the handle scrolls as a scroll layer of the scene, the
    // same from frame to frame.
    std::uint64_t layer_id() const { return reinterpret_cast<std::uintptr_t>(state_.get()); }

    friend bool operator==(const ScrollHandle& a, const ScrollHandle& b) {
        return a.state_ == b.state_;
    }

private:
    struct State {
        Point offset;
        Size content;
        Size viewport;
        std::optional<float> thumb_grab;
    };
    std::shared_ptr<State> state_;
};

}  // namespace fw
