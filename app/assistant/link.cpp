/*
 * Opens the bridge's connection to the editor and keeps the current one behind a lock.
 * `connect_to_app` reads the secret, opens the socket, checks the program at the other end and
 * only then sends the secret, so a peer that fails the check never receives it. Each failure ends
 * the attempt and is mapped to one of the three kinds of `LinkError`. `Link` then shares the
 * finished connection between the thread that uses it and one that may cancel it.
 */
#include "app/assistant/link.hpp"

#include <unistd.h>

#include <cerrno>
#include <thread>

#include "base/utf8.hpp"

namespace assistant {

namespace {

std::unexpected<LinkError> not_running() {
    return std::unexpected(LinkError{});
}

std::unexpected<LinkError> io_failure(base::IoError io) {
    return std::unexpected(LinkError{.kind = LinkError::Kind::Io, .io = std::move(io)});
}

std::unexpected<LinkError> refused(std::string text) {
    return std::unexpected(LinkError{.kind = LinkError::Kind::Refused, .text = std::move(text)});
}

// A stream closed by the other end counts as "not running", so the caller may simply try again
// later; a frame that is too large or malformed becomes a protocol error with the wire's own text.
std::unexpected<LinkError> from_wire(const WireError& error) {
    switch (error.kind) {
        case WireError::Kind::Closed:
            return not_running();
        case WireError::Kind::Io:
            return io_failure(error.io);
        case WireError::Kind::TooLarge:
        case WireError::Kind::Malformed:
            break;
    }
    return io_failure(base::IoError::of(std::errc::protocol_error, error.message()));
}

// The secret the editor wrote; none means AI Connect is off.
std::optional<std::string> read_secret(const std::filesystem::path& path) {
    auto file = base::fs_util::open_regular_file(path);
    if (!file) {
        return std::nullopt;
    }
    // One buffer of `MAX_SECRET_READ` bytes bounds the read whatever the file's size. The loop is
    // needed because `read` may return fewer bytes than asked for or be interrupted by a signal.
    std::string text(MAX_SECRET_READ, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(file->get(), text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    text.resize(filled);
    if (!base::utf8::is_valid(text)) {
        return std::nullopt;
    }
    const std::string_view secret = base::utf8::trim(text);
    if (secret.empty()) {
        return std::nullopt;
    }
    return std::string(secret);
}

std::expected<platform::UniqueFd, LinkError> open_socket(const std::filesystem::path& path) {
    // Only a full backlog (EAGAIN on the non-blocking connect) is tried again. With 3 attempts and
    // a wait of 2 seconds after each, the timeout is reported after about 6 seconds.
    for (int attempt = 1;; ++attempt) {
        auto socket = platform::connect_local(path, platform::Wait::No);
        if (socket) {
            return std::move(*socket);
        }
        const std::error_code code = socket.error().code;
        // No socket, or one that nobody listens on any more.
        if (code == std::errc::no_such_file_or_directory || code == std::errc::connection_refused) {
            return not_running();
        }
        if (code != std::errc::resource_unavailable_try_again) {
            return io_failure(socket.error());
        }
        std::this_thread::sleep_for(BUSY_WAIT);
        if (attempt == CONNECT_ATTEMPTS) {
            return io_failure(
                base::IoError::of(std::errc::timed_out, "the app's endpoint is busy"));
        }
    }
}

}  // namespace

std::string LinkError::message() const {
    switch (kind) {
        case Kind::NotRunning:
            return "the app is not running";
        case Kind::Io:
            return io.message();
        case Kind::Refused:
            break;
    }
    return text;
}

std::expected<Connection, LinkError> connect_to_app(const EndpointLocation& location,
                                                    std::string_view client_name,
                                                    const std::filesystem::path& own_path) {
    const auto secret = read_secret(location.secret_file);
    if (!secret) {
        return not_running();
    }
    auto socket = open_socket(location.socket_path);
    if (!socket) {
        return std::unexpected(socket.error());
    }
    Connection connection(std::move(*socket), End::Client, nullptr);
    // This must stay ahead of the greeting, which carries the secret.
    if (auto peer = check_peer_program(own_path, connection.socket()); !peer) {
        return refused("The app could not be verified: " + peer.error().message());
    }
    const auto greeted = send_client_message(
        connection.socket(),
        ClientMessage{ClientMessage::Hello{.version = PROTOCOL_VERSION,
                                           .secret = *secret,
                                           .client = sanitize_client_name(client_name)}});
    // Read even when the greeting could not be written: a refusal sent at
    // once says why.
    const auto answer = read_server_message(connection.socket());
    // The order of these checks decides what the user reads: a refusal explains more than the
    // write error it may have caused, and the write error comes before a failed read that merely
    // follows from it.
    if (answer) {
        if (const auto* refusal = std::get_if<ServerMessage::Refused>(&answer->message)) {
            return refused(refusal->message);
        }
    }
    if (!greeted) {
        return from_wire(greeted.error());
    }
    if (!answer) {
        return from_wire(answer.error());
    }
    if (std::holds_alternative<ServerMessage::Reply>(answer->message)) {
        return io_failure(base::IoError::of(std::errc::protocol_error, "unexpected reply"));
    }
    return connection;
}

// `old` is declared before the lock, so it is destroyed after the lock is released, and closing
// the former connection does not hold up `socket` or `cancel`.
void Link::replace(std::optional<Connection> connection) {
    std::optional<Connection> old;
    std::lock_guard lock(lock_);
    old = std::exchange(connection_, std::move(connection));
}

// The connection keeps ownership of the descriptor, so the number is good only until the next
// `replace`.
int Link::socket() {
    std::lock_guard lock(lock_);
    return connection_ ? connection_->socket() : -1;
}

// Holding the lock keeps `replace` from taking the connection away in the middle of the call.
void Link::cancel() {
    std::lock_guard lock(lock_);
    if (connection_) {
        connection_->cancel();
    }
}

}  // namespace assistant
