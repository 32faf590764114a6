#pragma once
// The editor's AI Connect endpoint: it listens on the local socket while AI
// Connect is on, turns away connections beyond four served assistants, checks
// that each peer is this user running this program, expects the greeting
// with the session secret within 5 seconds, and then passes tool calls on to
// the session (with a rate limit and size limits) and writes their replies.
// It runs no tool itself and touches no UI state.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/assistant/channels.hpp"
#include "app/assistant/clock.hpp"
#include "app/assistant/connection.hpp"
#include "app/assistant/location.hpp"
#include "app/assistant/threads.hpp"
#include "app/assistant/wire.hpp"
#include "base/io_error.hpp"

namespace assistant {

inline constexpr std::size_t MAX_ASSISTANTS = 4;
inline constexpr auto GREETING_TIME = std::chrono::seconds(5);
inline constexpr std::size_t MAX_TOOL_NAME = 64;
inline constexpr std::size_t MAX_ARGUMENTS = 65'536;
inline constexpr double RATE_BURST = 20.0;
inline constexpr double RATE_PER_SECOND = 2.0;

// What the peers are told, and the session's log reasons.
namespace refusal {
inline constexpr std::string_view TOO_MANY = "Too many assistants are connected.";
inline constexpr std::string_view OTHER_PROGRAM = "This program may not use the app.";
inline constexpr std::string_view RESTARTED = "AI Connect was turned off or restarted. Try again.";
inline constexpr std::string_view OTHER_VERSION =
    "This copy of the app speaks another version; restart the assistant.";
inline constexpr std::string_view NO_GREETING = "wrong session secret or no greeting";
}  // namespace refusal

namespace answer {
inline constexpr std::string_view RATE_LIMITED =
    "Too many requests in a short time. Wait a moment and try again.";
inline constexpr std::string_view UNKNOWN_TOOL = "There is no tool of that name.";
inline constexpr std::string_view NOT_AN_OBJECT = "The arguments must be a JSON object.";
inline constexpr std::string_view ARGUMENTS_TOO_LARGE = "The arguments are too large.";
inline constexpr std::string_view CANCELLED =
    "The app stopped this request, for example because AI Connect was turned off.";
inline constexpr std::string_view ANSWER_TOO_LARGE =
    "The answer was too large. Ask for fewer pages at a time.";
}  // namespace answer

using ReplySender = OneShotSender<ToolResult>;

namespace event {
struct Connected {
    std::uint64_t connection = 0;
    std::string client{};
};
struct Call {
    std::uint64_t connection = 0;
    std::uint64_t id = 0;
    std::string tool{};
    base::json::Value args{};  // an object, or null for a call without any
    std::string client{};
    ReplySender reply{};
};
struct Disconnected {
    std::uint64_t connection = 0;
};
// Why a connection was turned away or dropped, for the session's log.
struct Refused {
    std::string reason{};
};
}  // namespace event

using Event = std::variant<event::Connected, event::Call, event::Disconnected, event::Refused>;

// Two tokens a second up to twenty; each call takes one.
class RateLimiter {
public:
    bool admit(Clock::TimePoint now);

private:
    double tokens_ = RATE_BURST;
    std::optional<Clock::TimePoint> previous_{};
};

struct EndpointSettings {
    EndpointLocation location;
    std::string secret{};              // 64 hexadecimal digits, never logged
    std::filesystem::path own_path{};  // `own_image_path`, for the peer checks
    std::string app_name{};            // sent in the welcome
    std::string app_version{};
    std::vector<std::string> tools;  // the names of the tools the session offers
    std::optional<Sender<Event>> events{};
    std::shared_ptr<Clock> clock;  // null: the system clock
};

class Endpoint : public std::enable_shared_from_this<Endpoint> {
public:
    // Turns the endpoint on: the private "ai" folder, the socket, then the
    // secret file (created afresh, mode 0600), then the accept thread
    // "ai-connect-accept". On failure nothing is left behind.
    static std::expected<std::shared_ptr<Endpoint>, base::IoError> start(EndpointSettings settings);

    // An endpoint without a socket, for connections handed to it
    // (`take_connection`); tests use it with socket pairs.
    static std::shared_ptr<Endpoint> detached(EndpointSettings settings);

    ~Endpoint();

    // Accepts connections until stopped.
    void accept_loop();

    // Hands an accepted connection to a thread of its own: a refusal when
    // four assistants are served, else the client handler.
    void take_connection(platform::UniqueFd socket);

    // Stops for good: the secret file and the socket go, served connections
    // are cut, the accept thread ends. Only the first call acts.
    void stop();

    bool stopped() const { return stopped_.load(); }
    std::size_t served_count();

    // Waits for every thread the endpoint started (tests).
    void join_threads() { threads_->join_all(); }

private:
    explicit Endpoint(EndpointSettings settings);

    void serve_client(Connection connection);
    void call_loop(Connection& connection, std::uint64_t id, const std::string& client);
    // The answer to one call; none when the connection is to end unanswered.
    std::optional<ToolResult> answer_call(std::uint64_t connection, ClientMessage::Call call,
                                          const std::string& client, RateLimiter& limiter);
    bool post(Event event) const;
    bool secret_matches(std::string_view secret) const;
    std::expected<void, base::IoError> listen();

    EndpointSettings settings_;
    std::shared_ptr<Threads> threads_ = std::make_shared<Threads>();
    platform::UniqueFd listener_;
    dev_t socket_device_ = 0;  // the socket file bound, removed at stop if still ours
    ino_t socket_inode_ = 0;
    std::mutex clients_lock_;
    std::map<std::uint64_t, Connection> clients_;
    std::atomic<std::uint64_t> next_connection_{1};
    std::atomic<bool> stopped_{false};
};

}  // namespace assistant
