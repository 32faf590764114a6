/*
 * Drives the assistant endpoint from the bridge's side of the connection and checks both what the
 * peer reads and which events the session receives. The first group hands socket pairs to a
 * detached endpoint on a fake clock, so deadlines and rate limits are reached by advancing time
 * instead of waiting. The second group starts an endpoint on a real socket in a temporary folder
 * and covers file modes, stale sockets and the refusal of other programs. The last test forks a
 * child that changes its user. Every endpoint has threads behind it, so a test or its fixture has
 * to release whatever they may be waiting for before it joins them.
 */
#include "app/assistant/endpoint.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/assistant/link.hpp"
#include "app/assistant/tests/deadlines.hpp"
#include "app/assistant/tests/fake_clock.hpp"
#include "app/assistant/tests/raw_frames.hpp"
#include "platform/local_socket.hpp"

namespace assistant {
namespace {

using base::json::Value;
using testing::FakeClock;
using namespace std::chrono_literals;

// The "shorter secret" case sends 63 of the same letter, so a comparison that accepted a matching
// prefix would let it through.
const std::string SECRET(64, 'a');
// This name is on the fixture's tool list and is still expected to be answered as unknown, which
// leaves its 65 characters as the reason.
const std::string LONG_TOOL(65, 't');

using testing::frame_of;
using testing::send_raw;

// The defaults form a greeting that the endpoint accepts, so a test overrides just the field it
// wants to see refused.
ClientMessage hello(std::string secret = SECRET, std::uint32_t version = PROTOCOL_VERSION,
                    std::string client = "Claude") {
    return ClientMessage{ClientMessage::Hello{
        .version = version, .secret = std::move(secret), .client = std::move(client)}};
}

// Without args the call carries a null value, which the endpoint passes on to the session as null.
ClientMessage call(std::uint64_t id, std::string tool, Value args = {}) {
    return ClientMessage{
        ClientMessage::Call{.id = id, .tool = std::move(tool), .args = std::move(args)}};
}

ServerMessage refused(std::string_view text) {
    return ServerMessage{ServerMessage::Refused{std::string(text)}};
}

ServerMessage welcome() {
    return ServerMessage{ServerMessage::Welcome{"Vantro", "1.2.1"}};
}

ServerMessage reply(std::uint64_t id, ToolResult result) {
    return ServerMessage{ServerMessage::Reply{.id = id, .result = std::move(result)}};
}

ToolResult failure(ToolErrorCode code, std::string_view text) {
    return std::unexpected(ToolError{.code = code, .message = std::string(text)});
}

// An endpoint fed with socket pairs, on a fake clock, whose events the test
// reads as the session would.
class EndpointTest : public ::testing::Test {
protected:
    // The endpoint gets the sending half of the channel and the fixture keeps the receiving half,
    // so the test stands where the session would.
    EndpointTest() {
        auto [sender, receiver] = channel<Event>();
        events_.emplace(std::move(receiver));
        endpoint_ = Endpoint::detached(settings(std::move(sender)));
    }

    // Joining comes last because a thread may still wait for its peer, for a reply or for an
    // alarm. The steps before it end these waits in turn: closing the peers gives readers an end
    // of file, closing the channel releases unanswered calls, and the hour on the clock fires the
    // alarms that are left.
    ~EndpointTest() override {
        endpoint_->stop();
        peers_.clear();
        events_->close();  // drops the reply slots of calls still queued
        clock_->advance(1h);
        endpoint_->join_threads();
    }

    // Both ends of a socket pair belong to this process, so the test's own image path is the one a
    // connecting peer has to match.
    EndpointSettings settings(Sender<Event> events, std::string secret = SECRET) {
        auto own = own_image_path();
        EXPECT_TRUE(own.has_value());
        return EndpointSettings{.location = {},
                                .secret = std::move(secret),
                                .own_path = own.value_or(""),
                                .app_name = "Vantro",
                                .app_version = "1.2.1",
                                .tools = {"get_state", "apply", LONG_TOOL},
                                .events = std::move(events),
                                .clock = clock_};
    }

    // The bridge's end of a new connection.
    int connect() {
        // The first descriptor stays in `peers_` and the second moves into the endpoint. The
        // returned number is only borrowed: it is good until `peers_` is cleared, and growth of
        // the vector moves the owner without changing the number.
        auto pair = platform::socket_pair();
        EXPECT_TRUE(pair.has_value());
        // An endpoint that never answers fails the test rather than hang it.
        testing::give_deadline(pair->first.get());
        endpoint_->take_connection(std::move(pair->second));
        peers_.push_back(std::move(pair->first));
        return peers_.back().get();
    }

    // Reads the welcome and takes the Connected event as well, so the caller starts with nothing
    // left over on the socket or in the channel from the greeting.
    int served(std::string client = "Claude") {
        const int peer = connect();
        EXPECT_TRUE(send_client_message(peer, hello(SECRET, 1, std::move(client))));
        EXPECT_EQ(read_server_message(peer), welcome());
        auto connected = next_event();
        EXPECT_TRUE(connected && std::holds_alternative<event::Connected>(*connected));
        return peer;
    }

    // This wait runs in real time, apart from the fake clock. Tests that expect silence pass 50
    // ms, because they spend the whole wait each time they succeed.
    std::optional<Event> next_event(std::chrono::milliseconds within = 10s) {
        return events_->receive_for(within);
    }

    // A missing event or one of another type records a failure and gives a default T, so the test
    // runs on to its remaining checks. The event is taken from the channel either way.
    template <class T>
    T next(std::chrono::milliseconds within = 10s) {
        auto event = next_event(within);
        EXPECT_TRUE(event.has_value()) << "no event";
        if (!event) {
            return T{};
        }
        EXPECT_TRUE(std::holds_alternative<T>(*event)) << "event " << event->index();
        return std::holds_alternative<T>(*event) ? std::move(std::get<T>(*event)) : T{};
    }

    // The refusal drain ends when its 2-second watchdog fires.
    void expect_closed_after_drain(int peer, std::size_t armed) {
        // `armed` is the total since the clock was made, not the number still pending. Advancing
        // before the drain's alarm exists would put its deadline 2 s after the new time, where
        // this single step would not reach it.
        ASSERT_TRUE(clock_->wait_armed(armed));
        clock_->advance(2s);
        auto end = read_server_message(peer);
        ASSERT_FALSE(end.has_value());
        EXPECT_EQ(end.error().kind, WireError::Kind::Closed);
    }

    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    // Optional because the channel is made in the constructor's body, when the members already
    // exist.
    std::optional<Receiver<Event>> events_;
    std::shared_ptr<Endpoint> endpoint_;
    std::vector<platform::UniqueFd> peers_;
};

TEST_F(EndpointTest, ServesCallsThroughTheSession) {
    const int peer = connect();
    // The space, tab and control byte around the name must be gone from the event, while the name
    // itself stays as sent.
    ASSERT_TRUE(send_client_message(peer, hello(SECRET, 1, " \tClaude\x01 ")));
    EXPECT_EQ(read_server_message(peer), welcome());
    const auto connected = next<event::Connected>();
    EXPECT_EQ(connected.client, "Claude");

    // The id is 2^64 - 1, the largest that fits. A detour through a double would round it to 2^64,
    // so the comparisons below also show that ids survive the JSON in both directions.
    ASSERT_TRUE(send_client_message(
        peer, call(18446744073709551615u, "get_state", Value::parse(R"({"a":1})"))));
    auto first = next<event::Call>();
    EXPECT_EQ(first.connection, connected.connection);
    EXPECT_EQ(first.id, 18446744073709551615u);
    EXPECT_EQ(first.tool, "get_state");
    EXPECT_EQ(base::json::to_text(first.args), R"({"a":1})");
    EXPECT_EQ(first.client, "Claude");
    first.reply.send(ToolOutput{.text = "State."});
    EXPECT_EQ(read_server_message(peer),
              reply(18446744073709551615u, ToolOutput{.text = "State."}));

    // A call without arguments arrives with null; a dropped slot is cancelled.
    ASSERT_TRUE(send_client_message(peer, call(2, "apply")));
    {
        // The inner block ends the life of the event together with its unused reply slot, and that
        // is what produces the answer read below. Were the event still alive, that read would run
        // into the socket's deadline.
        auto second = next<event::Call>();
        EXPECT_TRUE(second.args.is_null());
    }
    EXPECT_EQ(read_server_message(peer),
              reply(2, failure(ToolErrorCode::Cancelled, answer::CANCELLED)));

    // Closing the bridge's end must give exactly one Disconnected with the connection number from
    // the greeting, and then silence.
    peers_.clear();
    EXPECT_EQ(next<event::Disconnected>().connection, connected.connection);
    EXPECT_FALSE(next_event(50ms).has_value());
}

// One bad greeting and its two outcomes. They are kept apart because the text sent to the peer and
// the reason given to the session differ in every case.
struct GreetingFault {
    std::string_view name;
    std::string bytes;             // what the bridge sends first
    std::string_view peer_sees;    // the refusal
    std::string_view session_log;  // empty: no event
};

TEST_F(EndpointTest, BadGreetingsAreRefused) {
    // The limit plus one is 262145, or 0x00040001, which goes out as the big-endian length bytes
    // 0, 4, 0, 1. No body follows, so the frame has to be refused on its length alone.
    const auto over = static_cast<std::uint32_t>(MAX_CLIENT_FRAME + 1);
    // The last case keeps 20 bytes of a good frame: the 4 length bytes and 16 bytes of the body.
    // The length then promises more than arrives before the end of file.
    const std::vector<GreetingFault> faults = {
        {"a call first", frame_of(encode(call(1, "get_state"))), refusal::RESTARTED,
         refusal::NO_GREETING},
        {"a wrong secret", frame_of(encode(hello(std::string(64, 'b')))), refusal::RESTARTED,
         refusal::NO_GREETING},
        {"a shorter secret", frame_of(encode(hello(std::string(63, 'a')))), refusal::RESTARTED,
         refusal::NO_GREETING},
        {"another version", frame_of(encode(hello(SECRET, 2))), refusal::OTHER_VERSION, ""},
        {"a malformed body", frame_of(R"({"type":"hello"})"), refusal::RESTARTED,
         "malformed frame: missing field `version`"},
        {"an oversized frame",
         std::string{static_cast<char>(over >> 24), static_cast<char>(over >> 16),
                     static_cast<char>(over >> 8), static_cast<char>(over)},
         refusal::RESTARTED, "frame of 262145 bytes is over the limit"},
        {"a frame cut short", frame_of(encode(hello())).substr(0, 20), refusal::RESTARTED,
         "unexpected end of file"},
    };
    // The cases share one clock whose count of armed alarms does not start again, so the expected
    // total grows by two each round, up to 14 after the seventh case.
    std::size_t armed = 0;
    for (const auto& [name, bytes, peer_sees, session_log] : faults) {
        SCOPED_TRACE(name);
        const int peer = connect();
        // Only the writing side is shut down after this. The endpoint sees the end of the input,
        // which the cut frame depends on, while the refusal can still be read here.
        send_raw(peer, bytes);
        ::shutdown(peer, SHUT_WR);
        EXPECT_EQ(read_server_message(peer), refused(peer_sees));
        armed += 2;  // the greeting's deadline and the drain's
        expect_closed_after_drain(peer, armed);
        // A version mismatch is answered to the peer but must not reach the session, so this case
        // waits briefly to see that no event comes.
        if (session_log.empty()) {
            EXPECT_FALSE(next_event(50ms).has_value());
        } else {
            EXPECT_EQ(next<event::Refused>().reason, session_log);
        }
    }
}

TEST_F(EndpointTest, AnEmptySessionSecretNeverMatches) {
    auto [sender, receiver] = channel<Event>();
    // This endpoint is separate from the fixture's, and the fixture's destructor does not know it.
    // The test therefore has to close the peer and join the threads itself.
    auto endpoint = Endpoint::detached(settings(std::move(sender), ""));
    auto pair = platform::socket_pair();
    ASSERT_TRUE(pair.has_value());
    endpoint->take_connection(std::move(pair->second));
    ASSERT_TRUE(send_client_message(pair->first.get(), hello("")));
    EXPECT_EQ(read_server_message(pair->first.get()), refused(refusal::RESTARTED));
    // Closing the peer lets the endpoint finish with the connection, so the join returns without a
    // step of the fake clock.
    pair->first = platform::UniqueFd();
    endpoint->join_threads();
    // The event was queued before the join returned and is still in the channel, so it can be read
    // after the threads have ended.
    auto event = receiver.receive_for(1s);
    ASSERT_TRUE(event && std::holds_alternative<event::Refused>(*event));
}

TEST_F(EndpointTest, TheGreetingMustArriveWithinFiveSeconds) {
    const int peer = connect();
    // The alarm must be armed before time moves, otherwise its deadline would be counted from the
    // later time. After that 4999 ms leave it pending, and one more millisecond reaches the
    // deadline exactly, which is enough for the clock to fire it.
    ASSERT_TRUE(clock_->wait_armed(1));
    clock_->advance(4999ms);
    EXPECT_FALSE(next_event(50ms).has_value());
    clock_->advance(1ms);
    EXPECT_EQ(next<event::Refused>().reason, "Connection timed out");
    // The watchdog cut the connection, so the refusal cannot reach the peer.
    auto end = read_server_message(peer);
    ASSERT_FALSE(end.has_value());
    EXPECT_EQ(end.error().kind, WireError::Kind::Closed);
}

TEST_F(EndpointTest, AFifthServedAssistantIsTurnedAway) {
    // Stays open without a greeting until the four places are taken.
    const int greeting = connect();  // does not count while it greets
    for (int i = 0; i < 3; ++i) {
        served();
    }
    served();
    EXPECT_EQ(endpoint_->served_count(), 4u);
    // The refusal comes without a greeting from this peer, so the limit is applied as a connection
    // arrives. The one that was already greeting is past that point: it is still welcomed below
    // and brings the count to five.
    const int fifth = connect();
    EXPECT_EQ(read_server_message(fifth), refused(refusal::TOO_MANY));
    ASSERT_TRUE(send_client_message(greeting, hello()));
    EXPECT_EQ(read_server_message(greeting), welcome());
    EXPECT_EQ(endpoint_->served_count(), 5u);
}

TEST_F(EndpointTest, RateLimitAllowsBurstsOfTwenty) {
    const int peer = served();
    // An unknown tool is answered by the endpoint itself, so the session need not take part, yet
    // the call still uses up allowance. A failed ASSERT leaves only this lambda, not the test.
    auto expect_code = [&](std::uint64_t id, ToolErrorCode code) {
        ASSERT_TRUE(send_client_message(peer, call(id, "no_such_tool")));
        auto answer = read_server_message(peer);
        ASSERT_TRUE(answer.has_value());
        const auto& result = std::get<ServerMessage::Reply>(answer->message).result;
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().code, code) << id;
    };
    // The clock stands still during the burst, so nothing refills: calls 1 to 20 pass the limiter
    // and call 21 does not. At two a second, 500 ms then earn one token, which call 22 spends,
    // leaving none for call 23.
    for (std::uint64_t id = 1; id <= 20; ++id) {
        expect_code(id, ToolErrorCode::UnknownTool);
    }
    expect_code(21, ToolErrorCode::RateLimited);
    clock_->advance(500ms);
    expect_code(22, ToolErrorCode::UnknownTool);
    expect_code(23, ToolErrorCode::RateLimited);
}

TEST(RateLimiter, RefillsTwoASecondUpToTwenty) {
    RateLimiter limiter;
    // The limiter takes the time as an argument, so the test needs no clock and can start from any
    // point.
    const Clock::TimePoint start{};
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(limiter.admit(start));
    }
    EXPECT_FALSE(limiter.admit(start));
    EXPECT_FALSE(limiter.admit(start + 250ms));  // half a token, and a refused call costs none
    // The half token earned by 250 ms must survive the refusal and grow to a whole one here. A
    // limiter that restarted its count on a refused call would fail at this line.
    EXPECT_TRUE(limiter.admit(start + 500ms));
    // An hour at two a second would earn over 7,000 tokens, but the store is capped, so exactly 20
    // calls pass again.
    const auto later = start + 1h;
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(limiter.admit(later));
    }
    EXPECT_FALSE(limiter.admit(later));
}

TEST_F(EndpointTest, CallChecksBeforeTheSession) {
    const int peer = served();
    // The wrapping `{"k":""}` takes 8 bytes, so a value of MAX_ARGUMENTS - 8 letters gives a text
    // of exactly the limit. The ASSERT below checks this, as the cases at the limit and one byte
    // over it would otherwise prove nothing.
    const std::string key_and_quotes = R"({"k":""})";
    const Value at_limit = Value{{"k", std::string(MAX_ARGUMENTS - key_and_quotes.size(), 'x')}};
    ASSERT_EQ(base::json::to_text(at_limit).size(), MAX_ARGUMENTS);
    Value over_limit = at_limit;
    over_limit["k"] = over_limit["k"].get<std::string>() + "x";

    // `args` is used twice: as what the peer sends and, when the call passes, as what the session
    // must receive.
    struct Case {
        std::string tool;
        Value args;
        std::optional<ToolErrorCode> refused;  // none: reaches the session
    };
    // Ten calls on one connection stay within the burst of 20, so the rate limit cannot hide the
    // code under test. A case added beyond 20 would need a step of the clock. The second tool
    // differs from a listed one only in its capital letter, so names must match exactly.
    const std::vector<Case> cases = {
        {LONG_TOOL, Value::object(), ToolErrorCode::UnknownTool},
        {"Get_state", Value::object(), ToolErrorCode::UnknownTool},
        {"get_state", Value::array(), ToolErrorCode::InvalidArguments},
        {"get_state", "text", ToolErrorCode::InvalidArguments},
        {"get_state", 5, ToolErrorCode::InvalidArguments},
        {"get_state", true, ToolErrorCode::InvalidArguments},
        {"get_state", over_limit, ToolErrorCode::TooLarge},
        {"get_state", Value::object(), std::nullopt},
        {"get_state", Value(), std::nullopt},
        {"get_state", at_limit, std::nullopt},
    };
    std::uint64_t id = 0;
    for (const auto& [tool, args, code] : cases) {
        // Cut to 20 characters because the largest arguments would flood the failure message.
        SCOPED_TRACE(base::json::to_text(args).substr(0, 20));
        ASSERT_TRUE(send_client_message(peer, call(++id, tool, args)));
        if (code) {
            auto answer = read_server_message(peer);
            ASSERT_TRUE(answer.has_value());
            const auto& result = std::get<ServerMessage::Reply>(answer->message).result;
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().code, *code);
        } else {
            auto passed = next<event::Call>();
            // The arguments must arrive unchanged, so null stays null and does not become an empty
            // object.
            EXPECT_EQ(passed.args, args);
            passed.reply.send(ToolOutput{.text = "ok"});
            EXPECT_EQ(read_server_message(peer), reply(id, ToolOutput{.text = "ok"}));
        }
    }
}

TEST_F(EndpointTest, AnAnswerOverTheFrameLimitIsReplacedByTooLarge) {
    const int peer = served();
    ASSERT_TRUE(send_client_message(peer, call(9, "get_state")));
    // The text alone fills the frame limit, and the JSON around it takes the reply over. The peer
    // must still get an answer under its own id 9. The temporary event lives to the end of the
    // statement, so its slot is still there when the reply is sent.
    next<event::Call>().reply.send(ToolOutput{.text = std::string(MAX_SERVER_FRAME, 'x')});
    EXPECT_EQ(read_server_message(peer),
              reply(9, failure(ToolErrorCode::TooLarge, answer::ANSWER_TOO_LARGE)));
}

TEST_F(EndpointTest, ASecondGreetingEndsTheConnectionWithoutAReply) {
    const int peer = served();
    // The greeting is valid in itself and wrong only because one was already accepted. The next
    // event must be Disconnected, so the session gets no Refused for it, unlike for a malformed
    // frame.
    ASSERT_TRUE(send_client_message(peer, hello()));
    auto end = read_server_message(peer);
    ASSERT_FALSE(end.has_value());
    EXPECT_EQ(end.error().kind, WireError::Kind::Closed);
    next<event::Disconnected>();
}

TEST_F(EndpointTest, ABadFrameWhileServingDropsTheConnection) {
    const int peer = served();
    // The frame's length is right and only the body lacks a field. The session hears the reason
    // first and the disconnection second, and the peer gets no reply.
    send_raw(peer, frame_of(R"({"type":"call","id":1})"));
    EXPECT_EQ(next<event::Refused>().reason,
              "dropped a connection: malformed frame: missing field `tool`");
    next<event::Disconnected>();
    auto end = read_server_message(peer);
    ASSERT_FALSE(end.has_value());
    EXPECT_EQ(end.error().kind, WireError::Kind::Closed);
}

TEST_F(EndpointTest, StopCutsServedConnectionsOnce) {
    const int idle = served();
    const int waiting = served();
    ASSERT_TRUE(send_client_message(waiting, call(1, "apply")));
    // Receiving the call shows that it reached the session before the stop. Holding the event
    // keeps its reply slot open, so that connection is still waiting for an answer when it is cut.
    auto pending = next<event::Call>();
    endpoint_->stop();
    // Stopping again must change nothing, and the fixture's destructor will stop and join once
    // more after this test.
    endpoint_->stop();
    EXPECT_TRUE(endpoint_->stopped());
    auto end = read_server_message(idle);
    ASSERT_FALSE(end.has_value());
    EXPECT_EQ(end.error().kind, WireError::Kind::Closed);
    // The session answers after the stop; the write fails and the thread ends.
    pending.reply.send(ToolOutput{.text = "late"});
    // One event for each of the two connections. Their order depends on the threads, so the
    // numbers are not compared.
    next<event::Disconnected>();
    next<event::Disconnected>();
    endpoint_->join_threads();
    EXPECT_EQ(endpoint_->served_count(), 0u);
}

// --- the socket ------------------------------------------------------------

class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp writes the chosen name over the six X's, so it needs a string it can change. It
        // creates the folder with mode 0700.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantro-ai-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Gives the command's standard output without one trailing newline. The exit status is dropped,
// and a pipe that cannot be opened gives an empty string, so callers have to compare the text.
std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    char piece[256];
    while (pipe != nullptr && std::fgets(piece, sizeof piece, pipe) != nullptr) {
        output += piece;
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    if (output.ends_with('\n')) {
        output.pop_back();
    }
    return output;
}

class SocketTest : public ::testing::Test {
protected:
    SocketTest() {
        // The mode is set explicitly because the endpoint refuses a runtime folder that others can
        // enter.
        std::filesystem::create_directory(runtime(), folder_.path());
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
        location_ = endpoint_location_in(folder_.path() / "data", runtime(), "zz.zelm.sound",
                                         current_user_text());
    }
    // Tests where the start failed leave `endpoint_` empty and have nothing to end. Otherwise the
    // receiver goes before the join, since a thread could still wait for the reply to a queued
    // call.
    ~SocketTest() override {
        if (endpoint_) {
            endpoint_->stop();
            events_.reset();
            endpoint_->join_threads();
        }
    }
    std::filesystem::path runtime() const { return folder_.path() / "run"; }

    // Each start makes a new channel and replaces the receiver. The caller stores the endpoint in
    // `endpoint_`, so that the destructor ends its threads.
    std::expected<std::shared_ptr<Endpoint>, base::IoError> start() {
        auto [sender, receiver] = channel<Event>();
        events_.emplace(std::move(receiver));
        // No fake clock is given here, so tests built on this fixture cannot move the deadlines.
        return Endpoint::start(EndpointSettings{.location = location_,
                                                .secret = SECRET,
                                                .own_path = own_image_path().value_or(""),
                                                .app_name = "Vantro",
                                                .app_version = "1.2.1",
                                                .tools = {"get_state"},
                                                .events = std::move(sender),
                                                .clock = nullptr});
    }

    template <class T>
    T next() {
        auto event = events_->receive_for(10s);
        EXPECT_TRUE(event && std::holds_alternative<T>(*event));
        return event && std::holds_alternative<T>(*event) ? std::move(std::get<T>(*event)) : T{};
    }

    TemporaryFolder folder_;
    EndpointLocation location_;
    std::optional<Receiver<Event>> events_;
    std::shared_ptr<Endpoint> endpoint_;
};

TEST_F(SocketTest, EndpointAndLinkTalkEndToEnd) {
    auto started = start();
    ASSERT_TRUE(started.has_value()) << started.error().message();
    endpoint_ = *started;
    struct stat status{};
    ASSERT_EQ(::stat(location_.secret_file.c_str(), &status), 0);
    // The mask removes the file type from the mode and leaves the permission bits: read and write
    // for the owner on the secret, and full access for the owner alone on its folder.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(location_.ai_dir.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Only the location is handed over, so the link has to find both the socket and the secret
    // from it. The newline at the end of the name must not reach the session.
    auto link = connect_to_app(location_, "Codex\n", *own_image_path());
    ASSERT_TRUE(link.has_value()) << link.error().message();
    EXPECT_EQ(next<event::Connected>().client, "Codex");
    ASSERT_TRUE(send_client_message(link->socket(), call(5, "get_state")));
    next<event::Call>().reply.send(ToolOutput{.text = "Here."});
    EXPECT_EQ(read_server_message(link->socket()), reply(5, ToolOutput{.text = "Here."}));

    endpoint_->stop();
    auto end = read_server_message(link->socket());
    ASSERT_FALSE(end.has_value());
    EXPECT_EQ(end.error().kind, WireError::Kind::Closed);
    next<event::Disconnected>();
    // The files are looked for only after the join, when no thread of the endpoint is left that
    // could still be removing them.
    endpoint_->join_threads();
    EXPECT_FALSE(std::filesystem::exists(location_.secret_file));
    EXPECT_FALSE(std::filesystem::exists(location_.socket_path));
    // With both files gone, a new attempt must be reported as an app that is not running and not
    // as a failed check.
    auto after = connect_to_app(location_, "Codex", *own_image_path());
    ASSERT_FALSE(after.has_value());
    EXPECT_EQ(after.error().kind, LinkError::Kind::NotRunning);
}

TEST_F(SocketTest, AStaleSocketIsReplacedButALiveOneIsNot) {
    {
        auto stale = platform::listen_local(location_.socket_path);
        ASSERT_TRUE(stale.has_value());
    }  // closed without removing the file, as a crash leaves it
    ASSERT_TRUE(std::filesystem::exists(location_.socket_path));
    auto started = start();
    ASSERT_TRUE(started.has_value()) << started.error().message();
    endpoint_ = *started;

    // A path with a live listener behind it must be reported as in use. The link made afterwards
    // shows that the failed attempt did not take the socket file away from the running endpoint.
    auto second = platform::listen_local(location_.socket_path);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().code, std::errc::address_in_use);
    EXPECT_TRUE(connect_to_app(location_, "a", *own_image_path()).has_value());
}

TEST_F(SocketTest, ARuntimeFolderOpenToOthersIsRefused) {
    // A single added bit, execute for the group, turns 0700 into 0710 and is enough for the
    // refusal.
    std::filesystem::permissions(runtime(), std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add);
    auto started = start();
    ASSERT_FALSE(started.has_value());
    EXPECT_NE(started.error().message().find("not private"), std::string::npos);
    // The refusal must leave no secret behind in a place that was found not to be private.
    EXPECT_FALSE(std::filesystem::exists(location_.secret_file));
}

TEST_F(SocketTest, APathOverTheSocketLimitIsRefused) {
    // On Linux the address holds 108 bytes, so the file name alone fills it even before the folder
    // is counted.
    location_.socket_path = runtime() / std::string(108, 's');
    auto started = start();
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().code, std::errc::filename_too_long);
}

TEST_F(SocketTest, AnotherProgramIsRefusedByBothEnds) {
    auto started = start();
    ASSERT_TRUE(started.has_value()) << started.error().message();
    endpoint_ = *started;
    // The probe is a separate executable and sends the right secret, so the refusal must come from
    // the check of the program. The quotes keep each path a single word for the shell.
    EXPECT_EQ(
        run(std::string(PEER_PROBE) + " raw '" + location_.socket_path.string() + "' " + SECRET),
        "refused: This program may not use the app.");
    EXPECT_EQ(next<event::Refused>().reason, "the connection comes from another program");
    // Now the probe plays the link, and it is the one that must turn down this test's endpoint.
    EXPECT_EQ(run(std::string(PEER_PROBE) + " link '" + (folder_.path() / "data").string() + "' '" +
                  runtime().string() + "' zz.zelm.sound"),
              "The app could not be verified: the connection comes from another program");
}

// A child of this same program that runs as another user is refused by the
// user check alone. Run as root only, where the child can become "nobody".
TEST(PeerUser, AnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to start a process of another user";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // getpwnam returns storage that a later call may overwrite, so both ids are copied now.
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;

    TemporaryFolder folder;
    // Mode 0711 lets the other user pass through the folder, and the socket is opened to everyone
    // below because connecting needs write permission on it. With file permissions out of the way,
    // only the endpoint's own check can refuse.
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0711));
    const std::filesystem::path path = folder.path() / "s";
    auto listener = platform::listen_local(path);
    ASSERT_TRUE(listener.has_value());
    std::filesystem::permissions(path, std::filesystem::perms(0777));

    auto [sender, receiver] = channel<Event>();
    auto clock = std::make_shared<FakeClock>();
    auto endpoint = Endpoint::detached(EndpointSettings{.location = {},
                                                        .secret = SECRET,
                                                        .own_path = *own_image_path(),
                                                        .app_name = "Vantro",
                                                        .app_version = "1.2.1",
                                                        .tools = {},
                                                        .events = std::move(sender),
                                                        .clock = clock});
    // Made before the fork: the child uses plain system calls only.
    const std::string greeting = frame_of(encode(hello()));
    // The child compares raw bytes, so the full refusal frame, length included, is prepared here.
    const std::string expected = frame_of(encode(refused(refusal::OTHER_PROGRAM)));
    const pid_t child = ::fork();
    if (child == 0) {
        // The group changes first, because after setuid the process may no longer change it. The
        // child leaves through _exit on every path, so it does not run destructors that would
        // delete the folder its parent still uses.
        if (::setgid(gid) != 0 || ::setuid(uid) != 0) {
            ::_exit(3);
        }
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed, so the copied path is already terminated. The one-letter file
        // name helps it stay within the array.
        std::memcpy(address.sun_path, path.c_str(), path.native().size());
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(4);
        }
        // An answer that never comes ends the wait: the parent sees exit code 5.
        const timeval deadline{.tv_sec = testing::SOCKET_DEADLINE.count(), .tv_usec = 0};
        (void)::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &deadline, sizeof deadline);
        (void)::send(socket, greeting.data(), greeting.size(), MSG_NOSIGNAL);
        char answer[256];
        std::size_t filled = 0;
        // A stream may deliver the frame in pieces, so reading goes on until the expected length
        // is there. End of file, an error or the timeout stops it early, and the comparison then
        // fails.
        while (filled < expected.size()) {
            const ssize_t got = ::recv(socket, answer + filled, sizeof answer - filled, 0);
            if (got <= 0) {
                break;
            }
            filled += static_cast<std::size_t>(got);
        }
        ::_exit(std::string_view(answer, filled) == expected ? 0 : 5);
    }
    // A child that left with code 3 or 4 will not connect, and accepting without this bounded wait
    // would hang the test.
    if (!testing::readable_within(listener->get())) {
        (void)testing::wait_for_child(child, 1s);
        FAIL() << "the child did not connect";
    }
    auto accepted = platform::accept_local(listener->get());
    ASSERT_TRUE(accepted.has_value());
    endpoint->take_connection(std::move(*accepted));
    // Twice the socket deadline leaves the child time to run into its own receive timeout and
    // report 5 before the parent gives up.
    const auto status = testing::wait_for_child(child, 2 * testing::SOCKET_DEADLINE);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status));
    // Besides 5, code 3 means that the user could not be changed and 4 that the connection failed.
    EXPECT_EQ(WEXITSTATUS(*status), 0) << "5: the child had no refusal as its answer";
    auto event = receiver.receive_for(10s);
    ASSERT_TRUE(event && std::holds_alternative<event::Refused>(*event));
    EXPECT_EQ(std::get<event::Refused>(*event).reason, "the connection comes from another user");
    // No fixture cleans up here, so the test fires any remaining alarm itself before it joins.
    clock->advance(1h);
    endpoint->join_threads();
}

}  // namespace
}  // namespace assistant
