#pragma once
// Frames of the wire written by hand, apart from the code under test: a
// 4-byte big-endian length, then the body; and raw bytes sent to a socket.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace assistant::testing {

inline std::string frame_of(std::string_view body) {
    std::string frame;
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        frame.push_back(static_cast<char>((length >> shift) & 0xff));
    }
    return frame.append(body);
}

inline void send_raw(int socket, std::string_view bytes) {
    ASSERT_EQ(::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
}

}  // namespace assistant::testing
