#pragma once
// The bridge's side of AI Connect: find the editor's socket, make sure this
// user's copy of this program serves it, greet it with the session secret
// and wait for the welcome.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/assistant/connection.hpp"
#include "app/assistant/location.hpp"
#include "base/io_error.hpp"

namespace assistant {

struct LinkError {
    // NotRunning: start the editor and try again later. The others carry a
    // text for the assistant.
    enum class Kind : std::uint8_t { NotRunning, Io, Refused };
    Kind kind = Kind::NotRunning;
    base::IoError io{};  // Io
    std::string text{};  // Refused

    std::string message() const;
};

inline constexpr std::size_t MAX_SECRET_READ = 256;
inline constexpr int CONNECT_ATTEMPTS = 3;
inline constexpr auto BUSY_WAIT = std::chrono::seconds(2);

// Blocks (file and socket I/O, up to three waits of 2 seconds when the
// editor's backlog is full).
std::expected<Connection, LinkError> connect_to_app(const EndpointLocation& location,
                                                    std::string_view client_name,
                                                    const std::filesystem::path& own_path);

// The bridge's current link; `cancel` may run on another thread while that
// link's read or write blocks, which then fails on its own thread.
class Link {
public:
    void replace(std::optional<Connection> connection);
    // -1 when there is no link.
    int socket();
    void cancel();

private:
    std::mutex lock_;
    std::optional<Connection> connection_{};
};

}  // namespace assistant
