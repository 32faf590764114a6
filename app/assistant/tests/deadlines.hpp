#pragma once
// Deadlines for tests that wait on sockets and child processes: a fault that
// leaves a peer silent fails the test with a message instead of hanging it
// until ctest's time-out.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <thread>

namespace assistant::testing {

inline constexpr std::chrono::seconds SOCKET_DEADLINE{20};

// Reads and writes on `socket` fail with EAGAIN after `limit` without
// progress, instead of blocking for ever.
inline void give_deadline(int socket, std::chrono::seconds limit = SOCKET_DEADLINE) {
    const timeval time{.tv_sec = static_cast<time_t>(limit.count()), .tv_usec = 0};
    EXPECT_EQ(::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &time, sizeof time), 0);
    EXPECT_EQ(::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &time, sizeof time), 0);
}

// Whether `socket` has something to read (or a connection to accept) within
// `limit`.
inline bool readable_within(int socket, std::chrono::seconds limit = SOCKET_DEADLINE) {
    pollfd entry{.fd = socket, .events = POLLIN, .revents = 0};
    return ::poll(&entry, 1, static_cast<int>(limit.count() * 1000)) == 1;
}

// The child's wait status, or none after `limit`: then the child is killed
// and reaped, and the test fails.
inline std::optional<int> wait_for_child(pid_t child, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            return status;
        }
        if (done < 0) {
            ADD_FAILURE() << "waitpid failed";
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ADD_FAILURE() << "the child did not end within " << limit.count() << " s";
    return std::nullopt;
}

}  // namespace assistant::testing
