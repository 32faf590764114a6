#pragma once
// Local stream sockets (Unix domain) with the credentials of the process at
// the other end, and the facts about processes that peer checks need.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <utility>

#include "base/files.hpp"
#include "base/io_error.hpp"

namespace platform {

using base::fs_util::UniqueFd;

// A socket path takes at most this many bytes: the address holds 108 with
// the terminating NUL.
inline constexpr std::size_t MAX_SOCKET_PATH = 107;

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
};

// Binds and listens at `path`. A socket file left by a process that ended
// without removing it is replaced, but only after a connection to it has
// failed: a socket that still answers is in use (EADDRINUSE), and a path
// that is not a socket is never removed.
std::expected<UniqueFd, base::IoError> listen_local(const std::filesystem::path& path);

// Connects to the socket at `path`. `Wait::No` makes a full backlog fail at
// once with EAGAIN instead of waiting for room; the socket blocks afterwards.
enum class Wait : std::uint8_t { No, Yes };
std::expected<UniqueFd, base::IoError> connect_local(const std::filesystem::path& path,
                                                     Wait wait = Wait::Yes);

// Waits for the next connection. A listener shut down by `shutdown_both`
// fails with EINVAL.
std::expected<UniqueFd, base::IoError> accept_local(int listener);

// Two connected sockets, as the two ends of one connection.
std::expected<std::pair<UniqueFd, UniqueFd>, base::IoError> socket_pair();

// The process that connected (or created the pair), as the system recorded
// it when the connection was made.
std::expected<PeerCredentials, base::IoError> peer_credentials(int socket);

// Ends both directions of the connection: blocked reads and writes on every
// descriptor of it fail or see the end at once.
void shutdown_both(int socket);

// A second descriptor of the same connection.
std::expected<UniqueFd, base::IoError> duplicate(int fd);

// The program a process runs ("/proc/<pid>/exe"), as the kernel gives it.
std::expected<std::filesystem::path, base::IoError> process_executable(pid_t pid);

uid_t current_user_id();

}  // namespace platform
