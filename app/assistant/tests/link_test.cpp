/*
 * Runs connect_to_app and Link against a small editor played by a thread of the test program
 * itself. The fixture gives a test its own temporary folder with the endpoint location inside; the
 * test writes the secret file there, starts a listener on the socket and then connects. What the
 * thread sends back decides which LinkError or connection is expected. Values the thread records
 * for the test are read after it has been joined.
 */
#include "app/assistant/link.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/assistant/tests/deadlines.hpp"
#include "platform/folders.hpp"
#include "platform/local_socket.hpp"

namespace assistant {
namespace {

const std::string SECRET(64, 'c');

class LinkTest : public ::testing::Test {
protected:
    LinkTest() {
        // mkdtemp writes the final name over the X's, so it needs a mutable string and returns a
        // pointer into it.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantro-link-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        // Without a runtime folder the socket lies beside the secret in ai_dir, so removing
        // folder_ removes both.
        location_ = endpoint_location_in(folder_ / "data", std::nullopt, "zz.zelm.sound", "1");
        EXPECT_TRUE(platform::create_private_folders(location_.ai_dir));
    }
    ~LinkTest() override {
        // Destroying a joinable std::thread ends the program. A test that has already joined
        // leaves nothing to do here.
        if (server_.joinable()) {
            server_.join();
        }
        std::filesystem::remove_all(folder_);
    }

    // O_TRUNC lets one test write several secrets in turn: a shorter one leaves no tail of the one
    // before.
    void write_secret(std::string_view text) {
        platform::UniqueFd file(
            ::open(location_.secret_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ASSERT_EQ(::write(file.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // An editor stand-in: accepts one connection, reads the greeting and
    // does what `answer` says with it.
    void serve_once(std::function<void(int socket, const WireResult<ClientMessage>&)> answer) {
        // The socket listens before the thread starts, so a test may connect as soon as serve_once
        // returns. The listener then moves into the thread, which outlives this call.
        auto listener = platform::listen_local(location_.socket_path);
        ASSERT_TRUE(listener.has_value());
        // A link that never connects or never greets fails the test rather
        // than hang it: the thread is joined at its end.
        server_ = std::thread([listener = std::move(*listener), answer = std::move(answer)] {
            if (!testing::readable_within(listener.get())) {
                ADD_FAILURE() << "nobody connected";
                return;
            }
            auto socket = platform::accept_local(listener.get());
            if (socket) {
                testing::give_deadline(socket->get());
                // The callback also gets a failed read and judges it itself. The socket closes
                // when the thread ends, so a callback that sends nothing shows the client a closed
                // connection.
                answer(socket->get(), read_client_message(socket->get()));
            }
        });
    }

    std::expected<Connection, LinkError> connect() {
        return connect_to_app(location_, "Claude", *own_image_path());
    }

    std::filesystem::path folder_;
    EndpointLocation location_;
    std::thread server_;
};

TEST_F(LinkTest, WithoutASecretOrASocketTheAppIsNotRunning) {
    auto result = connect();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, LinkError::Kind::NotRunning);

    // Whitespace alone and bytes that are not UTF-8 count as no secret, with the same result as a
    // missing file.
    write_secret(" \n\t\n");
    EXPECT_EQ(connect().error().kind, LinkError::Kind::NotRunning);
    write_secret("\xff\xfe");
    EXPECT_EQ(connect().error().kind, LinkError::Kind::NotRunning);

    write_secret(SECRET + "\n");
    EXPECT_EQ(connect().error().kind, LinkError::Kind::NotRunning);  // no socket yet
}

TEST_F(LinkTest, GreetsWithTheTrimmedSecretAndTheCleanedName) {
    write_secret(SECRET + "\r\n");
    std::optional<ClientMessage> seen;
    serve_once([&](int socket, const WireResult<ClientMessage>& greeting) {
        ASSERT_TRUE(greeting.has_value());
        seen = *greeting;
        (void)send_server_message(socket, ServerMessage{ServerMessage::Welcome{"Vantro", "9"}});
    });
    // The tab, the space and the DEL around the name must be gone from the greeting, as must the
    // line end after the secret.
    auto connection = connect_to_app(location_, "\tClaude \x7f", *own_image_path());
    // The join makes the thread's write to seen visible here.
    server_.join();
    ASSERT_TRUE(connection.has_value()) << connection.error().message();
    EXPECT_EQ(
        seen,
        (ClientMessage{ClientMessage::Hello{.version = 1, .secret = SECRET, .client = "Claude"}}));
}

TEST_F(LinkTest, OnlyTheFirst256BytesOfTheSecretFileAreRead) {
    write_secret(std::string(300, 'd'));
    std::size_t length = 0;
    serve_once([&](int, const WireResult<ClientMessage>& greeting) {
        ASSERT_TRUE(greeting.has_value());
        length = std::get<ClientMessage::Hello>(greeting->message).secret.size();
    });
    (void)connect();
    server_.join();
    EXPECT_EQ(length, MAX_SECRET_READ);
}

struct Answer {
    std::string_view name;
    std::function<void(int)> send;
    LinkError::Kind kind;
    std::string_view text;
};

TEST_F(LinkTest, WhatTheEditorAnswersDecides) {
    // Closing without an answer reads as an app that is not running. A well-formed reply in place
    // of the welcome, and a frame that cannot be decoded, are both Io errors.
    const std::vector<Answer> answers = {
        {"a refusal",
         [](int s) {
             (void)send_server_message(
                 s, ServerMessage{ServerMessage::Refused{"Too many assistants are connected."}});
         },
         LinkError::Kind::Refused, "Too many assistants are connected."},
        {"nothing", [](int) {}, LinkError::Kind::NotRunning, "the app is not running"},
        {"a reply",
         [](int s) {
             (void)send_server_message(
                 s, ServerMessage{ServerMessage::Reply{.id = 1, .result = ToolOutput{}}});
         },
         LinkError::Kind::Io, "unexpected reply"},
        {"a malformed frame", [](int s) { (void)write_frame(s, "{}"); }, LinkError::Kind::Io,
         "malformed frame: missing field `type`"},
    };
    write_secret(SECRET);
    for (const auto& [name, send, kind, text] : answers) {
        SCOPED_TRACE(name);
        serve_once([send](int socket, const WireResult<ClientMessage>&) { send(socket); });
        auto result = connect();
        // server_ must be joined before the next round assigns a new thread to it, and the socket
        // path is cleared for the next listener.
        server_.join();
        std::filesystem::remove(location_.socket_path);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, kind);
        EXPECT_EQ(result.error().message(), text);
    }
}

// The editor refuses at once, before reading anything, and closes; the
// refusal is reported even though the greeting could not be written.
TEST_F(LinkTest, ARefusalIsReportedWhenTheGreetingCouldNotBeWritten) {
    write_secret(SECRET);
    auto listener = platform::listen_local(location_.socket_path);
    ASSERT_TRUE(listener.has_value());
    // serve_once would read the greeting first, so this test runs its own thread, which sends the
    // refusal unasked.
    server_ = std::thread([&] {
        auto socket = platform::accept_local(listener->get());
        ASSERT_TRUE(socket.has_value());
        (void)send_server_message(
            socket->get(),
            ServerMessage{ServerMessage::Refused{"Too many assistants are connected."}});
        ::shutdown(socket->get(), SHUT_RD);
    });
    auto result = connect();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "Too many assistants are connected.");
}

TEST_F(LinkTest, CancelMakesABlockedReadFail) {
    write_secret(SECRET);
    std::promise<void> release;
    // Holding the thread here keeps the socket open; if it closed, the read would fail without any
    // cancel.
    serve_once([&](int socket, const WireResult<ClientMessage>&) {
        (void)send_server_message(socket, ServerMessage{ServerMessage::Welcome{"Vantro", "1"}});
        release.get_future().wait();
    });
    Link link;
    auto connection = connect();
    ASSERT_TRUE(connection.has_value());
    link.replace(std::move(*connection));
    std::thread reader([&] {
        auto read = read_server_message(link.socket());
        EXPECT_FALSE(read.has_value());
    });
    // Gives the reader time to block in its read; nothing reports that it has.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    link.cancel();
    // The reader must end while the other side is still held open, so release comes after this
    // join.
    reader.join();
    release.set_value();
}

}  // namespace
}  // namespace assistant
