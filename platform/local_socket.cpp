/*
 * Makes, joins and accepts Unix-domain stream connections and tells who is at the other end.
 * Servers go through listen_local and then accept_local, clients through connect_local, and both
 * sides share the helpers that build the address and the socket. When a path is taken,
 * listen_local has connect_local probe it before the file is removed and bound again. The
 * descriptors made here are close-on-exec.
 */
#include "platform/local_socket.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/expected.hpp"

namespace platform {

namespace {

// The zeroed structure supplies the terminating NUL: 107 bytes fill sun_path[0] to [106] and leave
// [107] zero, while 108 bytes are refused rather than cut.
std::expected<sockaddr_un, base::IoError> address_of(const std::filesystem::path& path) {
    const std::string& text = path.native();
    sockaddr_un address{};
    if (text.empty() || text.size() > MAX_SOCKET_PATH) {
        return std::unexpected(base::IoError::of(
            std::errc::filename_too_long,
            "socket path of " + std::to_string(text.size()) + " bytes is over the limit of 107"));
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.data(), text.size());
    return address;
}

std::expected<UniqueFd, base::IoError> new_socket() {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        return std::unexpected(base::IoError::last());
    }
    return fd;
}

bool bind_to(int fd, const sockaddr_un& address) {
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Removes a socket file that nobody answers on any more.
std::expected<void, base::IoError> remove_stale(const std::filesystem::path& path) {
    // Only a refused connection allows removal. An answer, a full backlog (EAGAIN) or a missing
    // permission count as in use, and Wait::No keeps a busy server from holding up the caller.
    auto probe = connect_local(path, Wait::No);
    if (probe || probe.error().code != std::errc::connection_refused) {
        return std::unexpected(base::IoError::of(std::errc::address_in_use,
                                                 "another process listens at " + path.string()));
    }
    // Linux also refuses connections to a regular file, so the type is checked before unlinking.
    // lstat looks at a symbolic link itself, which is therefore not removed.
    struct stat status{};
    if (::lstat(path.c_str(), &status) != 0) {
        return std::unexpected(base::IoError::last());
    }
    if (!S_ISSOCK(status.st_mode)) {
        return std::unexpected(
            base::IoError::of(std::errc::address_in_use, path.string() + " is not a socket"));
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(base::IoError::last());
    }
    return {};
}

}  // namespace

std::expected<UniqueFd, base::IoError> listen_local(const std::filesystem::path& path) {
    const sockaddr_un address = VANTRO_TRY(address_of(path));
    UniqueFd fd = VANTRO_TRY(new_socket());
    if (!bind_to(fd.get(), address)) {
        if (errno != EADDRINUSE) {
            return std::unexpected(base::IoError::last());
        }
        // A failed bind leaves the socket unbound, so the same one serves for the second try.
        // There is no third: if another process takes the path in between, the caller gets
        // EADDRINUSE.
        VANTRO_TRY(remove_stale(path));
        if (!bind_to(fd.get(), address)) {
            return std::unexpected(base::IoError::last());
        }
    }
    if (::listen(fd.get(), SOMAXCONN) != 0) {
        return std::unexpected(base::IoError::last());
    }
    return fd;
}

std::expected<UniqueFd, base::IoError> connect_local(const std::filesystem::path& path, Wait wait) {
    const sockaddr_un address = VANTRO_TRY(address_of(path));
    UniqueFd fd = VANTRO_TRY(new_socket());
    // Kept to be put back once connected, since O_NONBLOCK is meant for the connect alone.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (wait == Wait::No) {
        ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
    }
    while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINTR) {
            return std::unexpected(base::IoError::last());
        }
    }
    ::fcntl(fd.get(), F_SETFL, flags);
    return fd;
}

std::expected<UniqueFd, base::IoError> accept_local(int listener) {
    while (true) {
        // An accepted socket does not take close-on-exec over from the listener, so accept4 sets
        // it.
        UniqueFd fd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        if (fd) {
            return fd;
        }
        if (errno != EINTR) {
            return std::unexpected(base::IoError::last());
        }
    }
}

std::expected<std::pair<UniqueFd, UniqueFd>, base::IoError> socket_pair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return std::unexpected(base::IoError::last());
    }
    return std::pair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

std::expected<PeerCredentials, base::IoError> peer_credentials(int socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return std::unexpected(base::IoError::last());
    }
    // The kernel gives pid 0 for a peer that this process's PID namespace does not show.
    if (credentials.pid <= 0) {
        return std::unexpected(
            base::IoError::of(std::errc::no_such_process, "the peer process is not known"));
    }
    return PeerCredentials{.pid = credentials.pid, .uid = credentials.uid};
}

void shutdown_both(int socket) {
    ::shutdown(socket, SHUT_RDWR);
}

std::expected<UniqueFd, base::IoError> duplicate(int fd) {
    // Plain dup would leave close-on-exec off. Both descriptors share one socket, so shutdown_both
    // on one ends the other too.
    UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy) {
        return std::unexpected(base::IoError::last());
    }
    return copy;
}

std::expected<std::filesystem::path, base::IoError> process_executable(pid_t pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::string target(4096, '\0');
    while (true) {
        // readlink adds no NUL and does not report a cut, so a result that fills the buffer is
        // read again at twice the size, from 4096 up to 65536 bytes. For a deleted program the
        // kernel appends " (deleted)".
        const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
        if (length < 0) {
            return std::unexpected(base::IoError::last());
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return std::filesystem::path(target);
        }
        if (target.size() >= 65536) {
            return std::unexpected(base::IoError::of(std::errc::filename_too_long));
        }
        target.resize(target.size() * 2);
    }
}

// The effective id, which is also what SO_PEERCRED records for a peer.
uid_t current_user_id() {
    return ::geteuid();
}

}  // namespace platform
