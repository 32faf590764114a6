#pragma once
// The AI Connect session: turned on by the user for the running session
// only (a fresh secret, the endpoint's socket and accept thread, the event
// loop), it keeps the connected assistants, queues their calls and handles
// them one at a time: a changing tool asks the user in the approval dialog
// of the main window first, unless an earlier "Allow for This Session"
// covers it. Everything here runs on the UI thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/assistant/endpoint.hpp"
#include "app/shell/ai/approval.hpp"
#include "app/shell/ai/toolbox.hpp"
#include "framework/core/app.hpp"

namespace shell::ai {

inline constexpr auto APPROVAL_TIME = std::chrono::seconds(120);

namespace answer {
inline constexpr std::string_view DENIED = "The user did not allow this.";
inline constexpr std::string_view EXPIRED =
    "Nobody answered in the app in time, so nothing was changed.";
inline constexpr std::string_view BUSY =
    "The app is waiting for the user in another window. Ask them to finish or close it, then "
    "try again.";
inline constexpr std::string_view NO_WINDOW_TO_ASK =
    "The app has no window open to ask the user in.";
inline constexpr std::string_view OFF =
    "AI Connect was turned off in the app. Ask the user to turn it on again.";
}  // namespace answer

// The code's name in the session's log ("Denied", "UnknownTool" ...).
std::string_view log_name(assistant::ToolErrorCode code);

// What the main window gives the session.
struct SessionHost {
    // The window to ask the user in; none while it is not open.
    std::function<std::optional<fw::AnyWindowHandle>(fw::App&)> main_window;
    // The endpoint's clock; null for the system's.
    std::shared_ptr<assistant::Clock> clock{};
};

struct WaitingCall {
    std::string client;
    std::string tool;
    base::json::Value args;
    assistant::ReplySender reply;
};

class EventPump;

class Session {
public:
    Session(std::shared_ptr<Toolbox> toolbox, SessionHost host);
    ~Session();
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;

    // While the main window's session is installed and exists.
    static bool exists(fw::App& app);
    static bool is_on(fw::App& app);
    // Turns on or off; nothing without a session, nothing when already on.
    static void set_on(bool on, fw::App& app);

    void turn_on(fw::Context<Session>& cx);
    void turn_off(fw::Context<Session>& cx);
    void handle_event(assistant::Event event, fw::Context<Session>& cx);
    // Starts the first waiting call unless one is being handled.
    void start_next(fw::Context<Session>& cx);

    std::vector<std::pair<std::uint64_t, std::string>> clients;
    std::deque<WaitingCall> waiting;
    fw::Task<> event_task;
    std::optional<std::string> running_title;
    std::shared_ptr<Toolbox> toolbox;
    std::shared_ptr<assistant::Endpoint> endpoint;
    std::optional<approval::OpenApproval> approval;
    bool allowed_for_session = false;
    bool running = false;
    bool start_failed = false;
    SessionHost host;

private:
    void stop_endpoint();

    std::unique_ptr<EventPump> pump_;
};

// The app global of the session, while one is installed.
struct SessionGlobal {
    fw::WeakEntity<Session> session;
    static std::optional<fw::Entity<Session>> get(fw::App& app);
};

// The one way the main window installs AI Connect: the session entity with
// the editor's toolbox, the app global, the settings page's service, the
// menus' hook, the listener of `shell::ToggleAiConnect` and the quit hook
// that turns it off. The window keeps the returned handle.
fw::Entity<Session> install_session(fw::App& app, SessionHost host,
                                    std::shared_ptr<Toolbox> toolbox = app_toolbox());

}  // namespace shell::ai
