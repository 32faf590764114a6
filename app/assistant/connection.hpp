#pragma once
// One end of one AI Connect connection, with its deadline watchdog.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "app/assistant/clock.hpp"
#include "app/assistant/wire.hpp"
#include "platform/local_socket.hpp"

namespace assistant {

// The editor's end disconnects the connection when it cancels or closes; the
// bridge's end only lets go of its descriptor.
enum class End : std::uint8_t { Server, Client };

class Connection {
public:
    // `clock` null: no watchdog can be armed (the bridge's end).
    Connection(platform::UniqueFd socket, End end, std::shared_ptr<Clock> clock);
    Connection(Connection&&) noexcept = default;
    Connection& operator=(Connection&&) noexcept = default;
    ~Connection();

    int socket() const { return socket_.get(); }

    // Arms the watchdog (replacing one already armed) or, with none, clears
    // it. When its time comes it cuts the connection, so that a blocked read
    // or write fails. False when no watchdog could be armed.
    bool set_deadline(std::optional<Clock::Duration> duration);

    // As `ai::read_client_message`; a read that the watchdog cut fails as
    // timed out.
    WireResult<ClientMessage> read_client_message();

    // Sends the refusal, reads and drops what the peer still sends (for at
    // most 2 seconds and 262,148 bytes), then ends the connection.
    void refuse(std::string_view message);

    // Makes blocked reads and writes on every descriptor of the connection
    // fail; the descriptor stays open.
    void cancel();

private:
    struct Watch {
        std::mutex lock;
        std::unique_ptr<Alarm> alarm;
        std::shared_ptr<std::atomic<bool>> expired = std::make_shared<std::atomic<bool>>(false);
    };

    platform::UniqueFd socket_;
    End end_ = End::Server;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<Watch> watch_ = std::make_unique<Watch>();
};

}  // namespace assistant
