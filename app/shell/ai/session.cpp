/*
 * Runs the assistant connection from switch-on to switch-off and carries tool calls through to
 * their replies. Events travel from the endpoint through a blocking channel to a pump thread, then
 * through an event-loop channel to handle_event, which queues calls. start_next lets one call run
 * at a time; run_call has it decided, replies and starts the next. A call passes a lookup, a busy
 * check, the toolbox, possibly the approval dialog, and then the apply action. Waiting gives the
 * UI thread back, so state such as the endpoint and open dialogs is checked again before a change
 * is applied.
 */
#include "app/shell/ai/session.hpp"

#include <array>
#include <atomic>
#include <thread>
#include <utility>

#include "app/actions/actions.hpp"
#include "app/assistant/bridge.hpp"
#include "app/assistant/location.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/ai/connect_service.hpp"
#include "app/shell/menus.hpp"
#include "base/log.hpp"

namespace shell::ai {

namespace {

constexpr std::string_view LOG_TARGET = "shell::ai";
// The pump wakes this often to look at its stop flag, so stopping it can hold the calling thread
// for about 20 ms.
constexpr auto PUMP_POLL = std::chrono::milliseconds(20);

// Indexed by the numeric value of ToolErrorCode, so the order and the count must follow that enum.
constexpr std::array<std::string_view, 13> LOG_NAMES{
    "Denied",     "Expired",          "Busy",        "Off",      "NoDocument",
    "Restricted", "InvalidArguments", "UnknownTool", "NotFound", "RateLimited",
    "TooLarge",   "Cancelled",        "Failed",
};

assistant::ToolResult failure(assistant::ToolErrorCode code, std::string_view message) {
    return std::unexpected(assistant::ToolError{code, std::string(message)});
}

// The check before a changing tool: a dialog open in the main window or in
// the editor's window makes the app busy.
std::optional<assistant::ToolResult> busy_refusal(const Toolbox& toolbox, const SessionHost& host,
                                                  fw::App& app) {
    if (const auto window = host.main_window(app)) {
        if (shows_open_dialog(app, window->id())) {
            return failure(assistant::ToolErrorCode::Busy, answer::BUSY);
        }
    }
    if (toolbox.has_open_dialog(app)) {
        return failure(assistant::ToolErrorCode::Busy, answer::BUSY);
    }
    return std::nullopt;
}

// A task with nothing to wait for, for the quit hook, whose work is over by the time it returns.
fw::Task<> finished() {
    co_return;
}

using Weak = fw::WeakEntity<Session>;

// Runs the apply action with a fresh pending reply and waits for its answer.
fw::Task<assistant::ToolResult> apply_change(Weak weak, const assistant::Tool& row,
                                             ApplyAction apply, fw::AsyncApp async) {
    fw::App& app = async.app();
    const auto session = weak.upgrade(app);
    // Approval or background work may have taken a while, and a null endpoint means AI Connect was
    // switched off since; the change is then not applied even if the user agreed to it.
    if (!session || session->read(app).endpoint == nullptr) {
        co_return failure(assistant::ToolErrorCode::Off, answer::OFF);
    }
    // The check handle_call already made is repeated because a dialog may have opened during the
    // wait. Read tools skip both.
    if (row.kind != assistant::ToolKind::Read) {
        const Session& state = session->read(app);
        if (auto refused = busy_refusal(*state.toolbox, state.host, app)) {
            co_return std::move(*refused);
        }
    }
    auto [sender, receiver] = fw::oneshot<assistant::ToolResult>();
    // The action gets the first holder of the pending reply and may keep copies to answer later.
    // If they all go unused, the slot's destructor answers Cancelled, so the wait below ends as
    // well.
    apply(PendingCall(std::move(sender)), app);
    std::optional<assistant::ToolResult> result = co_await receiver.recv();
    if (!result) {
        co_return failure(assistant::ToolErrorCode::Cancelled, CLOSED_UNFINISHED);
    }
    co_return std::move(*result);
}

// Asks the user; the decision, or the answer that ends the call.
fw::Task<std::expected<approval::Decision, assistant::ToolResult>> ask(Weak weak,
                                                                       const assistant::Tool& row,
                                                                       const ChangePreview& preview,
                                                                       std::string client,
                                                                       fw::AsyncApp async) {
    fw::App& app = async.app();
    const auto session = weak.upgrade(app);
    if (!session) {
        co_return std::unexpected(failure(assistant::ToolErrorCode::Off, answer::OFF));
    }
    const auto window = session->read(app).host.main_window(app);
    if (!window) {
        co_return std::unexpected(
            failure(assistant::ToolErrorCode::Busy, answer::NO_WINDOW_TO_ASK));
    }
    // The last argument offers the session-wide allowance for Edit tools alone.
    auto opened = approval::open(app, *window, preview, std::move(client),
                                 row.kind == assistant::ToolKind::Edit);
    if (!opened) {
        co_return std::unexpected(
            failure(assistant::ToolErrorCode::Busy, answer::NO_WINDOW_TO_ASK));
    }
    // Kept in the session so that the timer and turn_off can close the dialog from outside this
    // coroutine.
    session->update(app, [&](Session& s, fw::Context<Session>&) { s.approval = opened->record; });
    fw::Task<> timer = app.spawn([weak](fw::AsyncApp a) -> fw::Task<> {
        co_await a.timer(APPROVAL_TIME);
        (void)weak.update(a, [](Session& s, fw::Context<Session>& cx) {
            if (s.approval) {
                approval::finish(*s.approval, approval::Decision::TimedOut, cx.app());
            }
        });
    });
    const std::optional<approval::Decision> decision = co_await opened->decisions.recv();
    // The timer acts on whatever approval is open when it fires, so it is dropped here before a
    // later call can open its own.
    timer = fw::Task<>();
    (void)weak.update(async, [](Session& s, fw::Context<Session>&) { s.approval.reset(); });
    // A decision channel that closes without a value counts as a refusal.
    co_return decision.value_or(approval::Decision::Deny);
}

// The decision for one call, in the order the session promises.
fw::Task<assistant::ToolResult> handle_call(Weak weak, const WaitingCall& call,
                                            fw::AsyncApp async) {
    fw::App& app = async.app();
    const auto session = weak.upgrade(app);
    if (!session) {
        co_return failure(assistant::ToolErrorCode::Off, answer::OFF);
    }
    // This handle keeps the toolbox alive through the waits below; row comes from its tool list
    // and is used until the end.
    const std::shared_ptr<Toolbox> toolbox = session->read(app).toolbox;
    const assistant::Tool* row = nullptr;
    for (const assistant::Tool& tool : toolbox->tools()) {
        if (tool.name == call.tool) {
            row = &tool;
            break;
        }
    }
    if (row == nullptr) {
        co_return failure(assistant::ToolErrorCode::UnknownTool, assistant::answer::UNKNOWN_TOOL);
    }
    if (row->kind != assistant::ToolKind::Read) {
        if (auto refused = busy_refusal(*toolbox, session->read(app).host, app)) {
            co_return std::move(*refused);
        }
    }
    // Published before the dispatch so observers can show the tool for as long as it runs;
    // run_call clears it again.
    session->update(app, [&](Session& s, fw::Context<Session>& cx) {
        s.running_title = std::string(row->title);
        cx.notify();
    });
    Dispatched dispatched = toolbox->call(ToolCall{call.args, call.client, row}, app);
    CallOutcome outcome = std::holds_alternative<CallOutcome>(dispatched)
                              ? std::move(std::get<CallOutcome>(dispatched))
                              : co_await std::get<fw::Task<CallOutcome>>(dispatched);
    if (auto* output = std::get_if<assistant::ToolOutput>(&outcome)) {
        co_return std::move(*output);
    }
    if (auto* error = std::get_if<assistant::ToolError>(&outcome)) {
        co_return std::unexpected(std::move(*error));
    }
    // Continue needs no consent, so it goes straight to the apply step; what remains after this is
    // a Change.
    if (auto* later = std::get_if<Continue>(&outcome)) {
        co_return co_await apply_change(weak, *row, std::move(later->apply), async);
    }
    Change& change = std::get<Change>(outcome);
    const auto now = weak.upgrade(app);
    if (!now) {
        co_return failure(assistant::ToolErrorCode::Off, answer::OFF);
    }
    // The session allowance covers Edit tools alone: with it set, an Edit goes on to its change at
    // once, while a changing tool of another kind still opens the dialog.
    if (!(row->kind == assistant::ToolKind::Edit && now->read(app).allowed_for_session)) {
        auto decision = co_await ask(weak, *row, change.preview, call.client, async);
        if (!decision) {
            co_return std::move(decision.error());
        }
        switch (*decision) {
            case approval::Decision::AllowOnce:
                break;
            case approval::Decision::AllowSession:
                (void)weak.update(async, [&](Session& s, fw::Context<Session>& cx) {
                    s.allowed_for_session = row->kind == assistant::ToolKind::Edit;
                    cx.notify();
                });
                break;
            case approval::Decision::Deny:
                co_return failure(assistant::ToolErrorCode::Denied, answer::DENIED);
            case approval::Decision::TimedOut:
                co_return failure(assistant::ToolErrorCode::Expired, answer::EXPIRED);
        }
    }
    co_return co_await apply_change(weak, *row, std::move(change.apply), async);
}

// Takes the call by value: the coroutine frame then owns the call, which handle_call uses by
// reference across its waits.
fw::Task<> run_call(Weak weak, WaitingCall call, fw::AsyncApp async) {
    assistant::ToolResult result = co_await handle_call(weak, call, async);
    if (result) {
        base::log::info(LOG_TARGET, "AI Connect: {} ran {}", call.client, call.tool);
    } else {
        base::log::info(LOG_TARGET, "AI Connect: {} asked for {}: {}", call.client, call.tool,
                        log_name(result.error().code));
    }
    call.reply.send(std::move(result));
    (void)weak.update(async, [](Session& s, fw::Context<Session>& cx) {
        // Must be cleared before start_next, which returns at once while a call is marked as
        // running; otherwise the queue would stall.
        s.running = false;
        s.running_title.reset();
        cx.notify();
        s.start_next(cx);
    });
}

}  // namespace

std::string_view log_name(assistant::ToolErrorCode code) {
    return LOG_NAMES.at(static_cast<std::size_t>(code));
}

// Carries the endpoint's events from its blocking channel to the UI
// thread's channel, which wakes the event loop.
class EventPump {
public:
    // The thread owns one end of each channel and reads stop_ through this, so the object must
    // stay at one address; Session holds it by unique_ptr and can still be moved.
    EventPump(assistant::Receiver<assistant::Event> from, fw::Sender<assistant::Event> to)
        : thread_([this, from = std::move(from), to = std::move(to)]() mutable {
              while (!stop_.load()) {
                  if (auto event = from.receive_for(PUMP_POLL)) {
                      (void)to.try_send(std::move(*event));
                  }
              }
          }) {}
    ~EventPump() {
        stop_.store(true);
        thread_.join();
    }
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

private:
    // Declared before thread_ because members are initialised in order and the thread reads this
    // flag as soon as it starts.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

Session::Session(std::shared_ptr<Toolbox> toolbox, SessionHost host)
    : toolbox(std::move(toolbox)), host(std::move(host)) {}
// Covers a session destroyed while still on. A moved-from session has a null endpoint and pump, so
// nothing is stopped twice.
Session::~Session() {
    stop_endpoint();
}
// Defined here, where EventPump is a complete type, as the unique_ptr to it needs.
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;

std::optional<fw::Entity<Session>> SessionGlobal::get(fw::App& app) {
    const auto* global = app.try_global<SessionGlobal>();
    return global == nullptr ? std::nullopt : global->session.upgrade(app);
}

bool Session::exists(fw::App& app) {
    return SessionGlobal::get(app).has_value();
}

bool Session::is_on(fw::App& app) {
    const auto session = SessionGlobal::get(app);
    return session && session->read(app).endpoint != nullptr;
}

void Session::set_on(bool on, fw::App& app) {
    if (const auto session = SessionGlobal::get(app)) {
        session->update(app, [on](Session& s, fw::Context<Session>& cx) {
            if (!on) {
                s.turn_off(cx);
            } else if (s.endpoint == nullptr) {
                s.turn_on(cx);
            }
        });
    }
}

// Each step that can fail returns its message from the inner function, which leaves endpoint null
// and start_failed set. The pump and the event task are made after the endpoint has started, so a
// failed start leaves neither behind.
void Session::turn_on(fw::Context<Session>& cx) {
    auto started = [&]() -> std::expected<std::shared_ptr<assistant::Endpoint>, std::string> {
        const assistant::Identity identity = assistant::bridge_identity();
        auto location = assistant::endpoint_location(identity.identity);
        if (!location) {
            return std::unexpected(std::string("no data folder"));
        }
        auto own = assistant::own_image_path();
        if (!own) {
            return std::unexpected(own.error().message());
        }
        auto secret = assistant::make_session_secret();
        if (!secret) {
            return std::unexpected(secret.error().message());
        }
        auto [events, received] = assistant::channel<assistant::Event>();
        std::vector<std::string> names;
        for (const assistant::Tool& tool : toolbox->tools()) {
            names.emplace_back(tool.name);
        }
        auto endpoint = assistant::Endpoint::start(assistant::EndpointSettings{
            .location = std::move(*location),
            .secret = std::move(*secret),
            .own_path = std::move(*own),
            .app_name = identity.display_name,
            .app_version = identity.version,
            .tools = std::move(names),
            .events = std::move(events),
            .clock = host.clock,
        });
        if (!endpoint) {
            return std::unexpected(endpoint.error().message());
        }
        // The first channel blocks its reader and belongs to the pump thread; this second one can
        // be awaited on the UI thread.
        auto [to_loop, loop_side] = fw::channel<assistant::Event>();
        pump_ = std::make_unique<EventPump>(std::move(received), std::move(to_loop));
        event_task =
            cx.spawn([from = std::move(loop_side)](Weak weak, fw::AsyncApp async) -> fw::Task<> {
                while (true) {
                    std::optional<assistant::Event> event = co_await from.recv();
                    if (!event) {
                        co_return;
                    }
                    auto handled = weak.update(async, [&](Session& s, fw::Context<Session>& c) {
                        s.handle_event(std::move(*event), c);
                    });
                    if (!handled) {
                        co_return;
                    }
                }
            });
        return std::move(*endpoint);
    }();
    if (!started) {
        start_failed = true;
        base::log::warn(LOG_TARGET, "AI Connect could not start: {}", started.error());
    } else {
        endpoint = std::move(*started);
        start_failed = false;
        base::log::info(LOG_TARGET, "AI Connect: on");
    }
    cx.notify();
}

// Swapping the pointer out first makes a second call do nothing to the endpoint, as when the
// destructor runs after turn_off.
void Session::stop_endpoint() {
    if (auto stopped = std::exchange(endpoint, nullptr)) {
        stopped->stop();
        base::log::info(LOG_TARGET, "AI Connect: off");
    }
    // No event comes after the endpoint stopped; what is in flight is dropped.
    pump_.reset();
}

// The endpoint goes first so no new event arrives while the rest is cleared. Calls still waiting
// are answered Off here; the one being handled is not, and its own run_call replies and resets
// running. Until it does, calls queued after a quick switch back on stay waiting.
void Session::turn_off(fw::Context<Session>& cx) {
    stop_endpoint();
    event_task = fw::Task<>();
    clients.clear();
    allowed_for_session = false;
    for (WaitingCall& call : std::exchange(waiting, {})) {
        call.reply.send(failure(assistant::ToolErrorCode::Off, answer::OFF));
    }
    // A call that waits for the user must not hang, so its dialog is closed as a refusal and the
    // call ends as Denied.
    if (auto open = std::exchange(approval, std::nullopt)) {
        approval::finish(*open, approval::Decision::Deny, cx.app());
    }
    cx.notify();
}

void Session::handle_event(assistant::Event event, fw::Context<Session>& cx) {
    // While off, a call still gets a reply; other kinds of event are dropped.
    if (endpoint == nullptr) {
        if (auto* call = std::get_if<assistant::event::Call>(&event)) {
            call->reply.send(failure(assistant::ToolErrorCode::Off, answer::OFF));
        }
        return;
    }
    if (auto* connected = std::get_if<assistant::event::Connected>(&event)) {
        base::log::info(LOG_TARGET, "AI Connect: {} connected", connected->client);
        clients.emplace_back(connected->connection, std::move(connected->client));
    } else if (auto* gone = std::get_if<assistant::event::Disconnected>(&event)) {
        // Matched by connection number, so two assistants with the same name are kept apart.
        std::erase_if(clients,
                      [&](const auto& client) { return client.first == gone->connection; });
    } else if (auto* refused = std::get_if<assistant::event::Refused>(&event)) {
        base::log::warn(LOG_TARGET, "AI Connect refused a connection: {}", refused->reason);
    } else {
        auto& call = std::get<assistant::event::Call>(event);
        waiting.push_back(WaitingCall{std::move(call.client), std::move(call.tool),
                                      std::move(call.args), std::move(call.reply)});
        start_next(cx);
    }
    cx.notify();
}

void Session::start_next(fw::Context<Session>& cx) {
    // Called both when a call is queued and when one ends; while a call is being handled, the flag
    // leaves a newly queued one in line.
    if (running || waiting.empty()) {
        return;
    }
    WaitingCall call = std::move(waiting.front());
    waiting.pop_front();
    // Set before the spawn so that an event handled in between cannot start a second call.
    running = true;
    // The lambda is not a coroutine itself: it moves the call into run_call's frame, so nothing
    // refers to its captures after it returns. Detached, the task runs on without a holder.
    cx.spawn([call = std::move(call)](Weak weak, fw::AsyncApp async) mutable -> fw::Task<> {
          return run_call(std::move(weak), std::move(call), std::move(async));
      }).detach();
}

fw::Entity<Session> install_session(fw::App& app, SessionHost host,
                                    std::shared_ptr<Toolbox> toolbox) {
    fw::Entity<Session> session = app.new_entity<Session>(
        [&](fw::Context<Session>&) { return Session(std::move(toolbox), std::move(host)); });
    // The global holds a weak handle and does not keep the session alive; the returned handle
    // does.
    app.set_global(SessionGlobal{session.downgrade()});
    app.set_global(settings::AiConnectService{connect_service(app, session.downgrade())});
    app.set_global(shell::menus::AiConnectHook{[](fw::App& a) { return Session::is_on(a); }});
    // After a failed start is_on is still false, so the next toggle tries to start again.
    app.on_action<shell::ToggleAiConnect>(
        [](const shell::ToggleAiConnect&, fw::App& a) { Session::set_on(!Session::is_on(a), a); });
    app.on_app_quit([](fw::App& a) {
        if (const auto s = SessionGlobal::get(a)) {
            s->update(a, [](Session& state, fw::Context<Session>& cx) { state.turn_off(cx); });
        }
        return finished();
    });
    return session;
}

}  // namespace shell::ai
