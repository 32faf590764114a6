#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/error.hpp"
#include "framework/core/fn.hpp"
#include "framework/core/geometry.hpp"
#include "framework/core/image_codec.hpp"
#include "framework/core/platform_window.hpp"
#include "framework/core/prompts.hpp"

namespace fw {

// The one steady clock of the app: timers, animations and deadlines all read it
// through Platform::now, so tests can replace it with a virtual one.
using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// What the app needs of the system it runs on. The Qt back end and the
// headless test platform implement it.
class Platform {
public:
    virtual ~Platform() = default;

    virtual Instant now() const = 0;

    // Any thread: the app has foreground work queued or its earliest timer
    // deadline moved. The event loop then calls App::run_foreground and
    // App::fire_due_timers on the UI thread, and waits until
    // App::next_timer_deadline.
    virtual void wake() = 0;

    // Any thread: runs the job on a background thread (or, in tests, when the
    // harness decides).
    virtual void dispatch_background(Fn<void()> job) = 0;

    // The app finished quitting: end the event loop.
    virtual void quit() = 0;

    // ---- Windows and system services, on the UI thread.

    virtual Result<std::unique_ptr<PlatformWindow>> open_window(WindowId id,
                                                                const WindowOptions& options,
                                                                Bounds bounds) = 0;
    // Takes the system window of a window that closed. The close may come
    // from inside that window's own event handler (a key that closes it), so
    // a platform whose windows handle their events as objects lets it go once
    // the handler has returned; by default it goes at once.
    virtual void release_window(std::unique_ptr<PlatformWindow> window) { window.reset(); }
    virtual Bounds primary_display_bounds() const = 0;

    // Dialogs that never block: the answer comes through `answer` later;
    // dropping it unsent counts as cancelled.
    virtual void prompt_for_paths(PathPrompt prompt, OneshotSender<PathsAnswer> answer) = 0;
    virtual void prompt_for_new_path(NewPathPrompt prompt, OneshotSender<NewPathAnswer> answer) = 0;

    virtual std::optional<std::string> read_clipboard_text() = 0;
    virtual void write_clipboard_text(std::string text) = 0;

    // Opens https and mailto addresses only, so that no address coming from
    // outside can start a program or open a local file.
    Result<void> open_url(std::string_view url);
    virtual void open_folder(const std::filesystem::path& folder) = 0;
    // Shows the file selected in the file manager, or else opens its folder.
    virtual void reveal_path(const std::filesystem::path& path) = 0;

    // The system's colour scheme and its wish for less motion.
    virtual Appearance appearance() const = 0;
    virtual bool reduced_motion() const = 0;

    virtual const ImageCodec& image_codec() const = 0;

protected:
    // `url` has been checked by open_url.
    virtual void open_checked_url(std::string_view url) = 0;
};

}  // namespace fw
