/*
 * Exercises local sockets inside a single process, which plays both client and server. Each test
 * gets a fresh temporary folder from the fixture, and socket paths are built in it, so no test
 * meets another's socket file. The folder goes away with the fixture.
 */
#include "platform/local_socket.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {
namespace {

class LocalSocketTest : public ::testing::Test {
protected:
    LocalSocketTest() {
        // mkdtemp writes the chosen name over the six X's, so it needs a string it may change.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantro-sock-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
    }
    ~LocalSocketTest() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_F(LocalSocketTest, ConnectsAndKnowsThePeer) {
    const auto path = folder_ / "s";
    auto listener = listen_local(path);
    ASSERT_TRUE(listener.has_value()) << listener.error().message();
    auto client = connect_local(path);
    ASSERT_TRUE(client.has_value());
    // Connecting first does not block this single thread: the connection waits in the listener's
    // queue until it is accepted here.
    auto server = accept_local(listener->get());
    ASSERT_TRUE(server.has_value());
    // Both ends belong to this process, so each must report its own process and user as the peer.
    for (int end : {client->get(), server->get()}) {
        auto peer = peer_credentials(end);
        ASSERT_TRUE(peer.has_value());
        EXPECT_EQ(peer->pid, ::getpid());
        EXPECT_EQ(peer->uid, current_user_id());
    }
    auto program = process_executable(::getpid());
    ASSERT_TRUE(program.has_value());
    EXPECT_EQ(*program, std::filesystem::read_symlink("/proc/self/exe"));
}

TEST_F(LocalSocketTest, PathLimit) {
    // Joining with an empty name adds the trailing slash, so the slash is counted too. With a
    // prefix of 24 characters, the file name gets MAX_SOCKET_PATH - 24 letters and the path is
    // exactly at the limit.
    const std::string at_limit = (folder_ / "").string();
    const auto longest =
        std::filesystem::path(at_limit + std::string(MAX_SOCKET_PATH - at_limit.size(), 'a'));
    EXPECT_TRUE(listen_local(longest).has_value());
    auto over = listen_local(longest.string() + "b");
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().code, std::errc::filename_too_long);
    EXPECT_EQ(connect_local(longest.string() + "b").error().code, std::errc::filename_too_long);
}

TEST_F(LocalSocketTest, OnlyADeadSocketIsReplaced) {
    const auto path = folder_ / "s";
    {
        // The inner scope ends this listener, so nobody answers at the path when it is used again
        // below.
        auto crashed = listen_local(path);
        ASSERT_TRUE(crashed.has_value());
    }
    auto live = listen_local(path);
    ASSERT_TRUE(live.has_value()) << live.error().message();
    EXPECT_EQ(listen_local(path).error().code, std::errc::address_in_use);
    EXPECT_TRUE(connect_local(path).has_value());

    const auto file = folder_ / "file";
    std::ofstream(file) << "keep";
    EXPECT_FALSE(listen_local(file).has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST_F(LocalSocketTest, ShutdownWakesABlockedRead) {
    auto pair = socket_pair();
    ASSERT_TRUE(pair.has_value());
    // Shutdown acts on the socket itself, not on one descriptor, so calling it through the
    // duplicate also ends reading on the original; recv then returns 0 for end of stream.
    auto copy = duplicate(pair->first.get());
    ASSERT_TRUE(copy.has_value());
    shutdown_both(copy->get());
    char byte = 0;
    EXPECT_EQ(::recv(pair->first.get(), &byte, 1, 0), 0);
}

}  // namespace
}  // namespace platform
