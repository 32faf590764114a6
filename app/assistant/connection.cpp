/*
 * Guards blocking socket calls with a watchdog that shuts the socket down when a deadline passes.
 * The alarm marks the connection expired and then cuts it, so a blocked read fails and the read
 * wrapper reports it as timed out. A refusal uses the same watchdog to bound its drain.
 */
#include "app/assistant/connection.hpp"

#include <sys/socket.h>

#include <array>
#include <cerrno>

namespace assistant {

namespace {

constexpr auto REFUSAL_DRAIN_TIME = std::chrono::seconds(2);
constexpr std::size_t REFUSAL_DRAIN_LIMIT = MAX_CLIENT_FRAME + 4;
constexpr std::size_t DRAIN_PIECE = 4096;

}  // namespace

Connection::Connection(platform::UniqueFd socket, End end, std::shared_ptr<Clock> clock)
    : socket_(std::move(socket)), end_(end), clock_(std::move(clock)) {}

Connection::~Connection() {
    if (!watch_) {
        return;  // moved from
    }
    set_deadline(std::nullopt);
    // Shutdown acts on the socket itself, so a duplicate held by another Connection is cut too;
    // closing alone would leave that one open.
    if (end_ == End::Server && socket_) {
        platform::shutdown_both(socket_.get());
    }
}

bool Connection::set_deadline(std::optional<Clock::Duration> duration) {
    std::lock_guard lock(watch_->lock);
    watch_->alarm.reset();
    if (!duration || !clock_) {
        // Without a clock, clearing succeeds and arming fails.
        return !duration;
    }
    // The alarm's callback owns a duplicate, so its descriptor number cannot be closed and reused
    // for something else before the cut.
    auto copy = platform::duplicate(socket_.get());
    if (!copy) {
        return false;
    }
    auto held = std::make_shared<platform::UniqueFd>(std::move(*copy));
    watch_->alarm =
        clock_->arm(deadline_after(clock_->now(), *duration), [held, expired = watch_->expired] {
            // Set before the cut, so that the reader it wakes already finds the flag.
            expired->store(true);
            platform::shutdown_both(held->get());
        });
    return watch_->alarm != nullptr;
}

WireResult<ClientMessage> Connection::read_client_message() {
    auto message = assistant::read_client_message(socket_.get());
    if (!message && watch_->expired->load()) {
        return std::unexpected(WireError::failed(base::IoError::of(std::errc::timed_out)));
    }
    return message;
}

void Connection::refuse(std::string_view message) {
    (void)send_server_message(socket_.get(),
                              ServerMessage{ServerMessage::Refused{std::string(message)}});
    if (!clock_) {
        cancel();
        socket_ = platform::UniqueFd();
        return;  // nothing bounds a drain without a clock
    }
    // The watchdog ends a receive that blocks on a silent peer; the loop's own limits end the
    // drain of a peer that keeps sending.
    set_deadline(REFUSAL_DRAIN_TIME);
    const Clock::TimePoint deadline = deadline_after(clock_->now(), REFUSAL_DRAIN_TIME);
    std::array<char, DRAIN_PIECE> piece{};
    std::size_t drained = 0;
    while (clock_->now() < deadline && drained < REFUSAL_DRAIN_LIMIT) {
        const ssize_t got = ::recv(socket_.get(), piece.data(), piece.size(), 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        drained += static_cast<std::size_t>(got);
    }
    set_deadline(std::nullopt);
    cancel();
    socket_ = platform::UniqueFd();
}

void Connection::cancel() {
    if (socket_) {
        platform::shutdown_both(socket_.get());
    }
}

}  // namespace assistant
