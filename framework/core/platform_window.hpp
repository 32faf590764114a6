#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/core/geometry.hpp"
#include "framework/core/prompts.hpp"

namespace fw {

template <class T>
class OneshotSender;

// Never reused within a process.
enum class WindowId : std::uint64_t {};

enum class Appearance : std::uint8_t { Light, Dark };

// Every field has a default, so designated initializers may leave any out.
struct WindowOptions {
    std::string title{};
    // Centred on the primary display and cut to it.
    Size size{1024, 768};
    std::optional<Size> minimum_size{};
    // Without system decorations: the content draws its own title bar.
    bool frameless = false;
    // The desktop-file name, which is also the Wayland app id and WM_CLASS.
    std::string app_id{};
};

// A window of the system, owned by the app's fw::Window. The back end
// reports what happens to it through the App (request_window_close,
// window_changed, window_appearance_changed).
// The pointer's shape over a window.
enum class Cursor : std::uint8_t {
    Arrow,
    PointingHand,
    IBeam,
    Grabbing,
    ResizeLeftRight,
    ResizeUpDown,
    NotAllowed,
};

class PlatformWindow {
public:
    // Closes the system window and dismisses its open prompts, whose
    // answers then never come.
    virtual ~PlatformWindow() = default;

    virtual Size content_size() const = 0;
    virtual float scale_factor() const = 0;
    virtual Appearance appearance() const = 0;
    virtual bool is_active() const = 0;
    virtual bool is_maximized() const = 0;

    virtual void set_title(const std::string& title) = 0;
    virtual void minimize() = 0;
    virtual void toggle_maximized() = 0;
    // Best effort: Wayland may only mark the window as wanting attention.
    virtual void activate() = 0;
    // The content changed: draw a frame soon.
    virtual void request_frame() = 0;
    virtual void set_cursor(Cursor cursor) = 0;
    // A press on the content's own title bar: the system moves the window
    // with the pointer. Headless windows stay where they are.
    virtual void start_system_move() {}

    // Shows the question over this window; the chosen answer's index comes
    // through `answer`, which is dropped unsent when the prompt is dismissed.
    virtual void prompt(Question question, OneshotSender<std::size_t> answer) = 0;
};

}  // namespace fw
