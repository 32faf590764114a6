#include "app/assistant/bridge.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <map>
#include <semaphore>
#include <thread>
#include <vector>

#include "app/assistant/link.hpp"
#include "app/assistant/tools.hpp"
#include "app/services/app_info.hpp"
#include "base/files.hpp"
#include "platform/display.hpp"

namespace assistant {

Identity bridge_identity() {
    const services::AppInfo& app = services::app();
    return {fmt::format("zelm-{}", app.key), std::string(app.name), std::string(app.id),
            std::string(services::VERSION)};
}

}  // namespace assistant

namespace assistant::bridge {
namespace {

using assistant::ToolError;
using assistant::ToolErrorCode;
using base::json::Value;

// Revisions of the protocol this server speaks, newest first. A client that
// asks for one of them gets it; any other request gets the newest.
constexpr std::array<std::string_view, 4> PROTOCOL_VERSIONS{"2025-11-25", "2025-06-18",
                                                            "2025-03-26", "2024-11-05"};
// Longer lines are not MCP messages this server can take; the assistant's
// arguments are limited far below this by the editor anyway.
constexpr std::size_t MAX_LINE = 8 << 20;
constexpr std::size_t MAX_PENDING_CALLS = 512;

constexpr int PARSE_ERROR = -32700;
constexpr int INVALID_REQUEST = -32600;
constexpr int METHOD_NOT_FOUND = -32601;
constexpr int INVALID_PARAMS = -32602;

assistant::ToolResult tool_error(ToolErrorCode code, std::string message) {
    return std::unexpected(ToolError{code, std::move(message)});
}

constexpr std::string_view EXPIRED_MESSAGE =
    "The app did not answer in time. Ask the user to check the app.";

// The outcome of a call given up before it reached the editor; what the
// assistant is told, if anything, is the server's to say.
assistant::ToolResult abandoned() {
    return tool_error(ToolErrorCode::Expired, std::string(EXPIRED_MESSAGE));
}

std::string filled(std::string_view text, std::string_view app) {
    std::string out(text);
    for (auto at = out.find("{app}"); at != std::string::npos; at = out.find("{app}", at)) {
        out.replace(at, 5, app);
        at += app.size();
    }
    return out;
}

// The editor this bridge started, watched so that waiting for it to listen
// ends when it has ended (it failed to start, or quit at once).
class StartedEditor {
public:
    explicit StartedEditor(base::fs_util::UniqueFd process) : process_(std::move(process)) {}

    // Without a handle on the process (it was gone before one was taken)
    // it counts as ended; where the system gives no handles, never.
    bool ended() const {
        if (!process_) {
            return gone_;
        }
        pollfd watched{.fd = process_.get(), .events = POLLIN, .revents = 0};
        return ::poll(&watched, 1, 0) > 0;
    }
    void count_as_gone() { gone_ = true; }

private:
    base::fs_util::UniqueFd process_;
    bool gone_ = false;
};

// The started editor whose id the child wrote to `told`.
StartedEditor watched_editor(base::fs_util::UniqueFd told) {
    pid_t editor = -1;
    if (!told || ::read(told.get(), &editor, sizeof editor) != sizeof editor || editor <= 0) {
        return StartedEditor(base::fs_util::UniqueFd());
    }
    const auto handle = static_cast<int>(::syscall(SYS_pidfd_open, editor, 0));
    StartedEditor started{base::fs_util::UniqueFd(handle)};
    if (handle < 0 && errno == ESRCH) {
        started.count_as_gone();
    }
    return started;
}

// Starts the editor detached: a grandchild of this process in a session of
// its own, its standard streams on /dev/null, reaped by init. The child
// tells the grandchild's id through a pipe before it ends.
StartedEditor start_editor(const std::filesystem::path& program) {
    const std::string path = program.string();
    std::array<int, 2> told{-1, -1};
    if (::pipe2(told.data(), O_CLOEXEC) != 0) {
        told = {-1, -1};
    }
    const pid_t child = ::fork();
    if (child < 0) {
        for (const int fd : told) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        return StartedEditor(base::fs_util::UniqueFd());
    }
    if (child == 0) {
        ::setsid();
        const pid_t editor = ::fork();
        if (editor == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
            ::execv(path.c_str(), arguments);
            ::_exit(127);
        }
        if (told[1] >= 0) {
            (void)!::write(told[1], &editor, sizeof editor);
        }
        ::_exit(0);
    }
    if (told[1] >= 0) {
        ::close(told[1]);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return watched_editor(base::fs_util::UniqueFd(told[0]));
}

// Lines of the input, one message each.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    enum class Status : std::uint8_t { Line, TooLong, End };

    Status next(std::string& line) {
        line.clear();
        bool too_long = false;
        for (;;) {
            const auto newline = buffer_.find('\n', scanned_);
            if (newline != std::string::npos) {
                if (!too_long) {
                    line.assign(buffer_, 0, newline);
                }
                buffer_.erase(0, newline + 1);
                scanned_ = 0;
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                return too_long ? Status::TooLong : Status::Line;
            }
            if (buffer_.size() > MAX_LINE) {
                too_long = true;
                buffer_.clear();
            }
            scanned_ = buffer_.size();
            std::array<char, 65536> chunk{};
            const ssize_t got = ::read(fd_, chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                if (!too_long && !buffer_.empty()) {
                    line = std::exchange(buffer_, {});
                    return Status::Line;
                }
                return Status::End;
            }
            buffer_.append(chunk.data(), static_cast<std::size_t>(got));
        }
    }

private:
    int fd_;
    std::string buffer_;
    std::size_t scanned_ = 0;
};

// Writes whole lines from any thread; after a failed write nothing more goes
// out.
class Output {
public:
    explicit Output(int fd) : fd_(fd) {}

    bool send(const Value& message) {
        const std::string line = base::json::to_text(message) + "\n";
        const std::scoped_lock guard(lock_);
        if (failed_) {
            return false;
        }
        if (!base::fs_util::write_all(fd_, line)) {
            failed_ = true;
            return false;
        }
        return true;
    }

private:
    int fd_;
    std::mutex lock_;
    bool failed_ = false;
};

Value response(const Value& id, Value result) {
    return Value{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

Value error_response(const Value& id, int code, std::string_view message) {
    return Value{
        {"jsonrpc", "2.0"}, {"id", id}, {"error", Value{{"code", code}, {"message", message}}}};
}

std::string client_label(const Value& params) {
    const auto info = params.find("clientInfo");
    if (info == params.end() || !info->is_object()) {
        return "AI";
    }
    for (const char* key : {"title", "name"}) {
        const auto text = info->find(key);
        if (text != info->end() && text->is_string()) {
            return text->get<std::string>();
        }
    }
    return "AI";
}

std::string_view negotiated_version(const Value& params) {
    const auto asked = params.find("protocolVersion");
    if (asked != params.end() && asked->is_string()) {
        for (std::string_view version : PROTOCOL_VERSIONS) {
            if (version == asked->get<std::string>()) {
                return version;
            }
        }
    }
    return PROTOCOL_VERSIONS.front();
}

// A call's result as its worker leaves it.
struct CallState {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::optional<assistant::ToolResult> result;
    CallTicket ticket;
    // Set under the server's lock when nobody will read the answer: the
    // assistant cancelled the call or closed the bridge's input.
    bool unanswered = false;
};

class Server {
public:
    Server(int output, const assistant::Identity& identity, Forwarder forwarder,
           ServeOptions options)
        : output_(output),
          identity_(identity),
          forwarder_(std::move(forwarder)),
          options_(options) {}

    // Waits for every call still being answered, and for the workers of
    // calls that expired, so that no thread outlives the server.
    ~Server() {
        std::unique_lock guard(lock_);
        idle_.wait(guard, [&] { return active_ == 0; });
        const auto late = late_;
        guard.unlock();
        for (const auto& state : late) {
            std::unique_lock wait(state->lock);
            state->done.wait(wait, [&] { return state->finished; });
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // False when the first message is not a valid initialize request or its
    // answer cannot be written.
    bool handshake(const std::string& line) {
        auto message = base::json::parse(line, base::json::DEFAULT_DEPTH_LIMIT,
                                         base::json::Duplicates::Refuse);
        if (!message || !is_well_formed(*message) || !is_request(*message) ||
            (*message)["method"] != "initialize") {
            return false;
        }
        const Value& params = params_of(*message);
        client_ = client_label(params);
        return output_.send(
            response((*message)["id"], server_info(identity_, negotiated_version(params))));
    }

    void handle(const std::string& line) {
        auto message = base::json::parse(line, base::json::DEFAULT_DEPTH_LIMIT,
                                         base::json::Duplicates::Refuse);
        if (!message) {
            output_.send(error_response(nullptr, PARSE_ERROR, "Parse error"));
            return;
        }
        if (is_response(*message)) {
            // Answers to requests this server never sends are dropped.
            return;
        }
        if (!is_well_formed(*message)) {
            output_.send(error_response(is_request(*message) ? (*message)["id"] : Value(nullptr),
                                        INVALID_REQUEST, "Invalid Request"));
            return;
        }
        const std::string method = (*message)["method"].get<std::string>();
        const auto id = message->find("id");
        if (id == message->end()) {
            notification(method, params_of(*message));
        } else if (!is_request(*message)) {
            // An id that is null, fractional, true or false names no request.
            output_.send(error_response(nullptr, INVALID_REQUEST, "Invalid Request"));
        } else {
            request(method, *id, params_of(*message));
        }
    }

    // The assistant has gone: calls not yet sent never go out, the one in
    // flight is cut off, and none of them is answered.
    void input_ended() {
        const std::scoped_lock guard(lock_);
        for (const auto& [key, state] : in_flight_) {
            drop_answer(*state);
            forwarder_.cancel(state->ticket);
        }
    }

    void too_long() { output_.send(error_response(nullptr, INVALID_REQUEST, "Message too long")); }

private:
    static bool is_request(const Value& message) {
        const auto id = message.find("id");
        return id != message.end() && (id->is_string() || id->is_number_integer());
    }

    // What a client sends back: an id with a result or an error, no method.
    static bool is_response(const Value& message) {
        return message.is_object() && message.contains("id") && !message.contains("method") &&
               (message.contains("result") || message.contains("error"));
    }

    // A request or notification as JSON-RPC 2.0 has them: version "2.0", a
    // method named by text, and parameters, where there are any, by name or
    // by position.
    static bool is_well_formed(const Value& message) {
        if (!message.is_object()) {
            return false;
        }
        const auto version = message.find("jsonrpc");
        const auto method = message.find("method");
        const auto params = message.find("params");
        return version != message.end() && *version == "2.0" && method != message.end() &&
               method->is_string() &&
               (params == message.end() || params->is_object() || params->is_array());
    }

    static const Value& params_of(const Value& message) {
        static const Value EMPTY = Value::object();
        const auto params = message.find("params");
        return params != message.end() && params->is_object() ? *params : EMPTY;
    }

    // Only calls in flight are looked for: a cancellation that comes after
    // its call was answered, or of a call never made, changes nothing.
    void notification(const std::string& method, const Value& params) {
        if (method != "notifications/cancelled") {
            return;
        }
        const auto id = params.find("requestId");
        if (id != params.end()) {
            const std::scoped_lock guard(lock_);
            const auto [first, last] = in_flight_.equal_range(base::json::to_text(*id));
            for (auto entry = first; entry != last; ++entry) {
                drop_answer(*entry->second);
            }
        }
    }

    // Called with the lock held. A call still waiting for the link is then
    // never sent.
    static void drop_answer(CallState& state) {
        state.unanswered = true;
        state.ticket.abandoned.store(true);
    }

    void request(const std::string& method, const Value& id, const Value& params) {
        if (method == "ping") {
            output_.send(response(id, Value::object()));
        } else if (method == "tools/list") {
            output_.send(response(id, tool_list()));
        } else if (method == "tools/call") {
            call(id, params);
        } else {
            output_.send(error_response(id, METHOD_NOT_FOUND, "Method not found"));
        }
    }

    void call(const Value& id, const Value& params) {
        const auto name = params.find("name");
        const auto arguments = params.find("arguments");
        if (name == params.end() || !name->is_string() ||
            (arguments != params.end() && !arguments->is_object() && !arguments->is_null())) {
            output_.send(error_response(id, INVALID_PARAMS, "Invalid params"));
            return;
        }
        const assistant::Tool* tool = assistant::find_tool(name->get<std::string>());
        if (tool == nullptr) {
            output_.send(
                response(id, to_call_result(tool_error(ToolErrorCode::UnknownTool,
                                                       "There is no tool of that name."))));
            return;
        }
        Value args =
            arguments != params.end() && arguments->is_object() ? *arguments : Value::object();
        auto state = std::make_shared<CallState>();
        const std::string key = base::json::to_text(id);
        {
            const std::scoped_lock guard(lock_);
            in_flight_.emplace(key, state);
            ++active_;
        }
        std::thread([this, id, key, state, tool, args = std::move(args)] {
            start_worker(state, *tool, args);
            answer(id, key, state, wait_for(state));
            const std::scoped_lock guard(lock_);
            --active_;
            idle_.notify_all();
        }).detach();
    }

    void start_worker(const std::shared_ptr<CallState>& state, const assistant::Tool& tool,
                      const Value& args) {
        pending_.acquire();
        std::thread([this, state, name = std::string(tool.name), args, client = client_] {
            std::optional<assistant::ToolResult> result;
            try {
                result = forwarder_.call(client, name, args, state->ticket);
            } catch (...) {
                result.reset();
            }
            // The last touch of the server comes before `finished`, which
            // is what its end waits for.
            pending_.release();
            const std::scoped_lock guard(state->lock);
            state->result = std::move(result);
            state->finished = true;
            state->done.notify_all();
        }).detach();
    }

    assistant::ToolResult wait_for(const std::shared_ptr<CallState>& state) {
        const auto deadline = std::chrono::steady_clock::now() + options_.call_deadline;
        std::unique_lock guard(state->lock);
        if (!state->done.wait_until(guard, deadline, [&] { return state->finished; })) {
            state->ticket.abandoned.store(true);
            guard.unlock();
            forwarder_.cancel(state->ticket);
            // The worker runs on; its late result goes nowhere. The process
            // waits for it at its end.
            const std::scoped_lock keep(lock_);
            late_.push_back(state);
            return tool_error(ToolErrorCode::Expired, std::string(EXPIRED_MESSAGE));
        }
        if (!state->result) {
            return tool_error(ToolErrorCode::Failed, "The request failed inside the bridge.");
        }
        return std::move(*state->result);
    }

    void answer(const Value& id, const std::string& key, const std::shared_ptr<CallState>& state,
                const assistant::ToolResult& result) {
        {
            const std::scoped_lock guard(lock_);
            const auto [first, last] = in_flight_.equal_range(key);
            for (auto entry = first; entry != last; ++entry) {
                if (entry->second == state) {
                    in_flight_.erase(entry);
                    break;
                }
            }
            if (state->unanswered) {
                return;
            }
        }
        output_.send(response(id, to_call_result(result)));
    }

private:
    Output output_;
    const assistant::Identity& identity_;
    Forwarder forwarder_;
    ServeOptions options_;
    std::string client_ = "AI";
    std::counting_semaphore<MAX_PENDING_CALLS> pending_{MAX_PENDING_CALLS};
    std::mutex lock_;
    std::condition_variable idle_;
    std::size_t active_ = 0;
    // By the id's JSON text; an assistant may reuse an id it no longer waits
    // for, so several calls may share one.
    std::multimap<std::string, std::shared_ptr<CallState>> in_flight_;
    std::vector<std::shared_ptr<CallState>> late_;
};

Value content_text(std::string_view text) {
    return Value{{"type", "text"}, {"text", text}};
}

}  // namespace

Value server_info(const assistant::Identity& identity, std::string_view protocol_version) {
    const std::string instructions = filled(
        "Tools that work in {app}, which must be running with AI Connect turned on. The user "
        "approves every change in {app}, and every change can be undone there.",
        identity.display_name);
    return Value{{"protocolVersion", protocol_version},
                 {"capabilities", Value{{"tools", Value::object()}}},
                 {"serverInfo", Value{{"name", identity.server_name},
                                      {"title", identity.display_name},
                                      {"version", identity.version}}},
                 {"instructions", instructions}};
}

Value to_call_result(const assistant::ToolResult& result) {
    if (!result) {
        return Value{{"content", Value::array({content_text(result.error().message)})},
                     {"isError", true}};
    }
    Value content = Value::array({content_text(result->text)});
    if (result->image) {
        content.push_back(Value{
            {"type", "image"}, {"data", result->image->data}, {"mimeType", result->image->mime}});
    }
    Value answer{{"content", std::move(content)}};
    if (result->data) {
        answer["structuredContent"] = *result->data;
    }
    answer["isError"] = false;
    return answer;
}

Value tool_list() {
    Value tools = Value::array();
    for (const assistant::Tool& tool : assistant::TOOLS) {
        tools.push_back(Value{
            {"name", tool.name},
            {"title", tool.title},
            {"description", tool.description},
            {"inputSchema", tool.input_schema()},
            {"annotations", Value{{"title", tool.title},
                                  {"readOnlyHint", tool.kind == assistant::ToolKind::Read}}}});
    }
    return Value{{"tools", std::move(tools)}};
}

int serve(int input, int output, const assistant::Identity& identity, Forwarder forwarder,
          ServeOptions options) {
    LineReader reader(input);
    std::string line;
    LineReader::Status status = LineReader::Status::Line;
    while ((status = reader.next(line)) == LineReader::Status::Line && line.empty()) {
    }
    if (status != LineReader::Status::Line) {
        return 1;
    }
    auto server = std::make_unique<Server>(output, identity, std::move(forwarder), options);
    if (!server->handshake(line)) {
        return 1;
    }
    for (;;) {
        status = reader.next(line);
        if (status == LineReader::Status::End) {
            server->input_ended();
            break;
        }
        if (status == LineReader::Status::TooLong) {
            server->too_long();
        } else if (!line.empty()) {
            server->handle(line);
        }
    }
    server.reset();
    return 0;
}

assistant::ToolError EditorLink::not_listening() const {
    return ToolError{ToolErrorCode::Off,
                     filled("{app} is not listening. Ask the user to open {app}, turn on AI "
                            "Connect for this session (AI Connect in the app menu, or Settings, "
                            "AI Connect), and then try again.",
                            settings_.display_name)};
}

std::optional<assistant::ToolResult> EditorLink::open(const std::string& client,
                                                      const CallTicket& ticket) {
    auto connection = assistant::connect_to_app(settings_.location, client, settings_.own_path);
    const auto nobody_listens = [&] {
        return !connection && connection.error().kind == assistant::LinkError::Kind::NotRunning;
    };
    if (nobody_listens() && settings_.start_editor == StartEditor::Yes) {
        // No editor is started, nor waited for, for a call nobody waits for.
        if (ticket.abandoned.load()) {
            return abandoned();
        }
        if (!platform::display_available()) {
            return tool_error(ToolErrorCode::Failed,
                              filled("{app} could not start: there is no display to show its "
                                     "window on.",
                                     settings_.display_name));
        }
        const StartedEditor editor = start_editor(settings_.own_path);
        const auto deadline = std::chrono::steady_clock::now() + settings_.start_wait;
        do {
            std::this_thread::sleep_for(settings_.poll);
            if (ticket.abandoned.load()) {
                return abandoned();
            }
            const bool ended = editor.ended();
            connection = assistant::connect_to_app(settings_.location, client, settings_.own_path);
            if (ended) {
                break;
            }
        } while (nobody_listens() && std::chrono::steady_clock::now() < deadline);
    }
    if (!connection) {
        const assistant::LinkError& error = connection.error();
        switch (error.kind) {
            case assistant::LinkError::Kind::NotRunning:
                return std::unexpected(not_listening());
            case assistant::LinkError::Kind::Io:
                return tool_error(ToolErrorCode::Failed,
                                  fmt::format("Could not reach {}: {}", settings_.display_name,
                                              error.io.message()));
            case assistant::LinkError::Kind::Refused:
                return tool_error(ToolErrorCode::Off, error.text);
        }
    }
    connection_ = std::move(*connection);
    next_id_ = 1;
    return std::nullopt;
}

assistant::ToolResult EditorLink::call(const std::string& client, std::string_view tool,
                                       const Value& args, CallTicket& ticket) {
    const std::scoped_lock guard(lock_);
    if (poisoned_) {
        return tool_error(ToolErrorCode::Failed,
                          "The bridge is in a bad state; restart the assistant.");
    }
    try {
        return call_locked(client, tool, args, ticket);
    } catch (...) {
        poisoned_ = true;
        throw;
    }
}

assistant::ToolResult EditorLink::call_locked(const std::string& client, std::string_view tool,
                                              const Value& args, CallTicket& ticket) {
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // A call whose answer nobody will read never goes out.
        if (ticket.abandoned.load()) {
            return abandoned();
        }
        const bool had_connection = connection_.has_value();
        if (!connection_) {
            if (auto failed = open(client, ticket)) {
                return std::move(*failed);
            }
        }
        const int socket = connection_->socket();
        {
            // Abandoning marks the ticket before it cancels: a cancel that
            // came before the call was in flight is seen here, one after it
            // finds the socket to cut.
            const std::scoped_lock flight(flight_lock_);
            if (ticket.abandoned.load()) {
                return abandoned();
            }
            in_flight_ = &ticket;
            flight_socket_ = socket;
        }
        const std::uint64_t id = next_id_++;
        std::optional<assistant::ToolResult> outcome;
        if (assistant::send_client_message(
                socket, assistant::ClientMessage{assistant::ClientMessage::Call{
                            .id = id, .tool = std::string(tool), .args = args}})) {
            for (;;) {
                auto message = assistant::read_server_message(socket);
                if (!message) {
                    break;
                }
                const auto* reply = std::get_if<assistant::ServerMessage::Reply>(&message->message);
                if (reply == nullptr) {
                    break;
                }
                if (reply->id == id) {
                    outcome = reply->result;
                    break;
                }
            }
        }
        {
            const std::scoped_lock flight(flight_lock_);
            in_flight_ = nullptr;
            flight_socket_ = -1;
        }
        if (outcome) {
            return std::move(*outcome);
        }
        connection_.reset();
        // A call whose own transfer was cancelled is never sent again.
        if (attempt == 2 || !had_connection || ticket.abandoned.load()) {
            break;
        }
    }
    return std::unexpected(not_listening());
}

void EditorLink::cancel(const CallTicket& ticket) {
    const std::scoped_lock flight(flight_lock_);
    if (in_flight_ == &ticket && flight_socket_ >= 0) {
        ::shutdown(flight_socket_, SHUT_RDWR);
    }
}

int main(const assistant::Identity& identity) {
    const auto location = assistant::endpoint_location(identity.identity);
    if (!location) {
        return 1;
    }
    const auto own_path = assistant::own_image_path();
    if (!own_path) {
        return 1;
    }
    // A closed standard output must fail a write, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    auto link = std::make_shared<EditorLink>(EditorLink::Settings{
        .location = *location, .own_path = *own_path, .display_name = identity.display_name});
    Forwarder forwarder{
        [link](const std::string& client, std::string_view tool, const Value& args,
               CallTicket& ticket) { return link->call(client, tool, args, ticket); },
        [link](const CallTicket& ticket) { link->cancel(ticket); }};
    return serve(STDIN_FILENO, STDOUT_FILENO, identity, std::move(forwarder));
}

}  // namespace assistant::bridge
