/*
 * Listens on a local socket, admits peers that pass the program, version and secret checks, and
 * turns their tool calls into events for the session. One thread accepts; each connection is then
 * served on its own thread, which handles one call at a time and blocks until the session fills
 * that call's reply slot. The serving threads and stop() share the stop flag and the map of
 * greeted clients. The map holds a second descriptor for each client, through which stop() can cut
 * a connection that its own thread is still reading.
 */
#include "app/assistant/endpoint.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "base/expected.hpp"
#include "base/files.hpp"
#include "platform/folders.hpp"

namespace assistant {

namespace {

constexpr auto ACCEPT_RETRY_PAUSE = std::chrono::milliseconds(50);

ToolResult tool_error(ToolErrorCode code, std::string_view message) {
    return std::unexpected(ToolError{.code = code, .message = std::string(message)});
}

// The runtime folder is the system's; it must be ours alone, as the "ai"
// folder (which we create) is.
std::expected<void, base::IoError> check_socket_folder(const EndpointLocation& location) {
    VANTRO_TRY(platform::create_private_folders(location.ai_dir));
    const std::filesystem::path folder = location.socket_path.parent_path();
    struct stat status{};
    if (::stat(folder.c_str(), &status) != 0) {
        return std::unexpected(base::IoError::last());
    }
    // No permission bit for group or others may be set: mode 0700 passes, while 0750 leaves 050
    // under the mask and is refused.
    if (!S_ISDIR(status.st_mode) || status.st_uid != platform::current_user_id() ||
        (status.st_mode & 077) != 0) {
        return std::unexpected(
            base::IoError::of(std::errc::permission_denied,
                              "the folder " + folder.string() + " is not private to this user"));
    }
    return {};
}

// A secret left by a run that crashed is replaced; the new file is created
// exclusively, never through a link, readable by this user only.
std::expected<void, base::IoError> write_secret(const std::filesystem::path& path,
                                                std::string_view secret) {
    // ENOENT only means that there was no old file to remove.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(base::IoError::last());
    }
    platform::UniqueFd fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
        return std::unexpected(base::IoError::last());
    }
    VANTRO_TRY(base::fs_util::write_all(fd.get(), secret));
    if (::fsync(fd.get()) != 0) {
        return std::unexpected(base::IoError::last());
    }
    // The close result is passed on, so an error that shows up only at closing still fails the
    // write.
    return fd.close();
}

}  // namespace

// A token bucket: time since the previous call adds tokens up to the burst size, and an admitted
// call takes one. A refused call takes none, so fractions add up: 0.4 left plus 0.5 refilled is
// 0.9, which is refused, and a further 0.1 admits the next call.
bool RateLimiter::admit(Clock::TimePoint now) {
    if (previous_) {
        const double elapsed =
            std::chrono::duration<double>(std::max(now - *previous_, Clock::Duration::zero()))
                .count();
        tokens_ = std::min(RATE_BURST, tokens_ + RATE_PER_SECOND * elapsed);
    }
    previous_ = now;
    if (tokens_ < 1.0) {
        return false;
    }
    tokens_ -= 1.0;
    return true;
}

Endpoint::Endpoint(EndpointSettings settings) : settings_(std::move(settings)) {
    if (!settings_.clock) {
        settings_.clock = std::make_shared<SystemClock>(threads_);
    }
}

Endpoint::~Endpoint() = default;

// Builds an endpoint without a listening socket, secret file or accept thread.
std::shared_ptr<Endpoint> Endpoint::detached(EndpointSettings settings) {
    return std::shared_ptr<Endpoint>(new Endpoint(std::move(settings)));
}

// Listening comes before the secret is written: if the socket cannot be opened, the secret file
// already on disk stays untouched. Once listening has succeeded, a later failure goes through
// stop(), which removes what was set up.
std::expected<std::shared_ptr<Endpoint>, base::IoError> Endpoint::start(EndpointSettings settings) {
    std::shared_ptr<Endpoint> endpoint(new Endpoint(std::move(settings)));
    VANTRO_TRY(endpoint->listen());
    if (auto written =
            write_secret(endpoint->settings_.location.secret_file, endpoint->settings_.secret);
        !written) {
        endpoint->stop();
        return std::unexpected(written.error());
    }
    // The thread holds a shared pointer, so the endpoint lives until the accept loop returns.
    // Letting go of the returned pointer does not end it; stop() does.
    if (!endpoint->threads_->start("ai-connect-accept", [endpoint] { endpoint->accept_loop(); })) {
        endpoint->stop();
        return std::unexpected(base::IoError::of(std::errc::resource_unavailable_try_again,
                                                 "the endpoint's thread could not start"));
    }
    return endpoint;
}

std::expected<void, base::IoError> Endpoint::listen() {
    VANTRO_TRY(check_socket_folder(settings_.location));
    listener_ = VANTRO_TRY(platform::listen_local(settings_.location.socket_path));
    // Remembers which file this socket is, so that stop() can tell it from one that later took the
    // same path.
    struct stat status{};
    if (::lstat(settings_.location.socket_path.c_str(), &status) == 0) {
        socket_device_ = status.st_dev;
        socket_inode_ = status.st_ino;
    }
    return {};
}

void Endpoint::accept_loop() {
    while (true) {
        auto socket = platform::accept_local(listener_.get());
        // Tested after the accept, because stop() wakes the wait by shutting the listener down. A
        // connection that arrived at that moment is cut, not served.
        if (stopped_.load()) {
            if (socket) {
                platform::shutdown_both(socket->get());
            }
            return;
        }
        if (!socket) {
            // Keeps an accept that fails again and again, as when descriptors run out, from
            // spinning.
            std::this_thread::sleep_for(ACCEPT_RETRY_PAUSE);
            continue;
        }
        take_connection(std::move(*socket));
    }
}

void Endpoint::take_connection(platform::UniqueFd socket) {
    Connection connection(std::move(socket), End::Server, settings_.clock);
    if (served_count() >= MAX_ASSISTANTS) {
        // Refusing can take seconds while it drains the peer, so it runs off the accept thread and
        // does not hold up new connections.
        threads_->start("ai-connect-refuse", [connection = std::move(connection)]() mutable {
            connection.refuse(refusal::TOO_MANY);
        });
        return;
    }
    threads_->start("ai-connect-client",
                    [self = shared_from_this(), connection = std::move(connection)]() mutable {
                        self->serve_client(std::move(connection));
                    });
}

std::size_t Endpoint::served_count() {
    std::lock_guard lock(clients_lock_);
    return clients_.size();
}

bool Endpoint::post(Event event) const {
    return settings_.events && settings_.events->post(std::move(event));
}

// Every byte is compared, whatever differs first.
bool Endpoint::secret_matches(std::string_view secret) const {
    const std::string_view expected = settings_.secret;
    // An empty expected secret matches nothing, not even an empty greeting.
    if (secret.size() != expected.size() || expected.empty()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < secret.size(); ++i) {
        // A differing bit stays set through the later bytes: 'b' against 'c' gives 0x62 ^ 0x63 =
        // 1, so the result can no longer be zero.
        difference |= static_cast<unsigned char>(secret[i] ^ expected[i]);
    }
    return difference == 0;
}

void Endpoint::serve_client(Connection connection) {
    if (auto peer = check_peer_program(settings_.own_path, connection.socket()); !peer) {
        post(event::Refused{peer.error().message()});
        connection.refuse(refusal::OTHER_PROGRAM);
        return;
    }
    // One deadline covers the whole greeting; a peer that sends it byte by byte does not extend
    // it.
    connection.set_deadline(GREETING_TIME);
    auto greeting = connection.read_client_message();
    if (!greeting) {
        post(event::Refused{greeting.error().message()});
        connection.refuse(refusal::RESTARTED);
        return;
    }
    const auto* hello = std::get_if<ClientMessage::Hello>(&greeting->message);
    // Checked before the secret, so a peer speaking another version is told so whatever secret it
    // sent.
    if (hello != nullptr && hello->version != PROTOCOL_VERSION) {
        connection.refuse(refusal::OTHER_VERSION);
        return;
    }
    // A first message of another kind and a wrong secret get the same answer, so the peer does not
    // learn which it was.
    if (hello == nullptr || !secret_matches(hello->secret)) {
        post(event::Refused{std::string(refusal::NO_GREETING)});
        connection.refuse(refusal::RESTARTED);
        return;
    }
    const std::string client = sanitize_client_name(hello->client);
    // A greeted client may stay idle between calls without being cut.
    connection.set_deadline(std::nullopt);
    const std::uint64_t id = next_connection_.fetch_add(1);
    auto second = platform::duplicate(connection.socket());
    {
        std::unique_lock lock(clients_lock_);
        // stop() sets the flag before it takes this lock. So either the flag is seen here, or the
        // entry is in the map by the time stop() empties it; no connection slips between the two.
        if (!second || stopped_.load()) {
            lock.unlock();
            connection.cancel();
            return;
        }
        clients_.emplace(id, Connection(std::move(*second), End::Server, settings_.clock));
    }
    const ServerMessage welcome{ServerMessage::Welcome{settings_.app_name, settings_.app_version}};
    // When the welcome cannot be sent, Connected is not posted, yet Disconnected below still is,
    // so the session can be told of the end of an id it never saw begin.
    if (send_server_message(connection.socket(), welcome) &&
        post(event::Connected{.connection = id, .client = client})) {
        call_loop(connection, id, client);
    }
    // The entry is moved out so that its destructor, which shuts the socket down, runs after the
    // lock is released. It is absent when stop() has already taken it.
    std::optional<Connection> removed;
    {
        std::lock_guard lock(clients_lock_);
        if (auto entry = clients_.find(id); entry != clients_.end()) {
            removed = std::move(entry->second);
            clients_.erase(entry);
        }
    }
    removed.reset();
    connection.cancel();
    post(event::Disconnected{.connection = id});
}

// Reads the next message only after the previous answer was sent, so replies keep the order of the
// calls. The limiter lives here, which gives each connection its own allowance.
void Endpoint::call_loop(Connection& connection, std::uint64_t id, const std::string& client) {
    RateLimiter limiter;
    while (true) {
        auto message = connection.read_client_message();
        if (!message) {
            // A peer that simply closed is the normal end and is not reported.
            if (message.error().kind != WireError::Kind::Closed) {
                post(event::Refused{"dropped a connection: " + message.error().message()});
            }
            return;
        }
        auto* call = std::get_if<ClientMessage::Call>(&message->message);
        // After the greeting only calls are accepted; another kind of message, such as a second
        // greeting, ends the connection.
        if (call == nullptr || stopped_.load()) {
            return;
        }
        const std::uint64_t call_id = call->id;
        auto result = answer_call(id, std::move(*call), client, limiter);
        if (!result) {
            return;
        }
        auto sent = send_server_message(
            connection.socket(), ServerMessage{ServerMessage::Reply{call_id, std::move(*result)}});
        // An oversized answer is replaced by a short error under the same id, so the caller still
        // gets a reply and the connection goes on. Other send failures end it.
        if (!sent && sent.error().kind == WireError::Kind::TooLarge) {
            sent = send_server_message(
                connection.socket(),
                ServerMessage{ServerMessage::Reply{
                    call_id, tool_error(ToolErrorCode::TooLarge, answer::ANSWER_TOO_LARGE)}});
        }
        if (!sent) {
            return;
        }
    }
}

// Returns none only when the session no longer takes events, which ends the connection; other
// refusals are tool errors, after which the client may call again.
std::optional<ToolResult> Endpoint::answer_call(std::uint64_t connection, ClientMessage::Call call,
                                                const std::string& client, RateLimiter& limiter) {
    // Comes first, so calls that fail the checks below use up the allowance too.
    if (!limiter.admit(settings_.clock->now())) {
        return tool_error(ToolErrorCode::RateLimited, answer::RATE_LIMITED);
    }
    const auto& tools = settings_.tools;
    if (call.tool.size() > MAX_TOOL_NAME ||
        std::find(tools.begin(), tools.end(), call.tool) == tools.end()) {
        return tool_error(ToolErrorCode::UnknownTool, answer::UNKNOWN_TOOL);
    }
    if (!call.args.is_object() && !call.args.is_null()) {
        return tool_error(ToolErrorCode::InvalidArguments, answer::NOT_AN_OBJECT);
    }
    // Measures the arguments written out again as text, which can differ in length from what the
    // peer sent.
    if (base::json::to_text(call.args).size() > MAX_ARGUMENTS) {
        return tool_error(ToolErrorCode::TooLarge, answer::ARGUMENTS_TOO_LARGE);
    }
    auto [reply, answered] = one_shot<ToolResult>();
    if (!post(event::Call{.connection = connection,
                          .id = call.id,
                          .tool = std::move(call.tool),
                          .args = std::move(call.args),
                          .client = client,
                          .reply = std::move(reply)})) {
        return std::nullopt;
    }
    // Has no time limit of its own: it ends when the session answers or drops the reply sender.
    // Cutting the socket does not wake it.
    auto result = answered.wait();
    if (!result) {
        return tool_error(ToolErrorCode::Cancelled, answer::CANCELLED);
    }
    return std::move(*result);
}

void Endpoint::stop() {
    // The exchange lets one caller through; later calls return at once, perhaps before the first
    // has finished.
    if (stopped_.exchange(true)) {
        return;
    }
    ::unlink(settings_.location.secret_file.c_str());
    std::map<std::uint64_t, Connection> served;
    {
        std::lock_guard lock(clients_lock_);
        served.swap(clients_);
    }
    // Destroying the entries shuts their sockets down, which wakes the serving threads' reads. It
    // happens outside the lock, which those threads take to remove themselves.
    served.clear();
    if (!listener_) {
        return;
    }
    // Ends the accept thread's wait; it then sees the flag.
    platform::shutdown_both(listener_.get());
    struct stat status{};
    const auto& path = settings_.location.socket_path;
    // The path is removed only while it still names the socket made by listen(). If another
    // endpoint has since put its own there, device or inode differs and the file stays.
    if (::lstat(path.c_str(), &status) == 0 && status.st_dev == socket_device_ &&
        status.st_ino == socket_inode_) {
        ::unlink(path.c_str());
    }
}

}  // namespace assistant
