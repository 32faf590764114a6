/*
 * Runs the bridge's serve loop on a pair of pipes and checks, line by line, the JSON-RPC it writes
 * for scripted input. A test sets up a scripted editor, hands its callbacks to a served bridge,
 * sends the initialize request, and then alternates requests with reads of the replies. Tool calls
 * end in the scripted editor, which records them and answers with a function the test may replace.
 * The served bridge must be declared after the editor and any promises its callbacks use, so that
 * it is destroyed first and its thread never outlives them.
 */
#include "app/assistant/bridge.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "app/assistant/tests/deadlines.hpp"
#include "app/assistant/tools.hpp"

namespace {

using base::json::Value;
using namespace std::chrono_literals;

const assistant::Identity IDENTITY{"zelm-sound", "Vantro", "zz.zelm.sound", "1.2.1"};

// The client info is pasted in as raw JSON, so "null" gives a JSON null and "{}" an object without
// a name.
std::string initialize(const std::string& client_info) {
    return R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":)" +
           client_info + "}}";
}

// A bridge served on pipes on a thread of its own, with a scripted editor.
class Served {
public:
    explicit Served(assistant::bridge::Forwarder forwarder,
                    assistant::bridge::ServeOptions options = {}) {
        int in[2];
        int out[2];
        EXPECT_EQ(::pipe(in), 0);
        EXPECT_EQ(::pipe(out), 0);
        to_bridge_ = in[1];
        from_bridge_ = out[0];
        // The arrays and options are captured by copy because the constructor returns while the
        // bridge runs. The lambda is mutable so that the forwarder can be moved on into serve. The
        // task owns in[0] and out[1] and closes them once serve returns, which gives a waiting
        // reader end of file instead of silence.
        status_ = std::async(std::launch::async, [=, f = std::move(forwarder)]() mutable {
            const int status =
                assistant::bridge::serve(in[0], out[1], IDENTITY, std::move(f), options);
            ::close(in[0]);
            ::close(out[1]);
            return status;
        });
    }
    // After this body the future is destroyed, and a future from std::async waits there for its
    // task. The input must be closed first, as its end is what lets serve return.
    ~Served() {
        close_input();
        ::close(from_bridge_);
    }

    void send(const std::string& line) {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(to_bridge_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // The next line the bridge writes; a bridge silent for the socket
    // deadline fails the test.
    Value receive() {
        std::string line;
        char c = 0;
        while (true) {
            if (!assistant::testing::readable_within(from_bridge_)) {
                ADD_FAILURE() << "the bridge wrote no line within "
                              << assistant::testing::SOCKET_DEADLINE.count() << " s";
                return Value{};
            }
            // Reading one byte at a time leaves the following line in the pipe, where a later poll
            // can still see it. End of file or a read error also ends the line, and whatever was
            // gathered goes to the parser.
            if (::read(from_bridge_, &c, 1) != 1 || c == '\n') {
                break;
            }
            line += c;
        }
        auto value = base::json::parse(line);
        EXPECT_TRUE(value.has_value()) << line;
        return value.value_or(Value{});
    }

    // Whether the bridge writes anything within `limit`.
    bool writes_within(std::chrono::milliseconds limit) {
        pollfd entry{.fd = from_bridge_, .events = POLLIN, .revents = 0};
        // A time-out gives 0 and a failure -1, so both count as silence. A closed write end also
        // makes poll return 1, so a bridge that has quit does not pass for a silent one.
        return ::poll(&entry, 1, static_cast<int>(limit.count())) == 1;
    }

    void close_input() {
        if (to_bridge_ >= 0) {
            ::close(to_bridge_);
            // Tests, status() and the destructor may each close the input. The -1 keeps a second
            // close from hitting a descriptor number that has been reused since.
            to_bridge_ = -1;
        }
    }

    // Ends the input and waits for serve's return value. Call it at most once, because get()
    // leaves the future without a state.
    int status() {
        close_input();
        return status_.get();
    }

private:
    int to_bridge_ = -1;
    int from_bridge_ = -1;
    std::future<int> status_;
};

struct Scripted {
    // Guards seen and cancels, which the callbacks change on threads other than the test's. The
    // answer function is not guarded, so a test sets it before the bridge starts.
    std::mutex lock;
    std::vector<std::string> seen;
    int cancels = 0;
    std::function<assistant::ToolResult(assistant::bridge::CallTicket&)> answer =
        [](assistant::bridge::CallTicket&) {
            return assistant::ToolResult(assistant::ToolOutput{.text = "done"});
        };

    assistant::bridge::Forwarder forwarder() {
        return {[this](const std::string& client, std::string_view tool, const Value& args,
                       assistant::bridge::CallTicket& ticket) {
                    {
                        // The guard ends before answer runs. An answer may block until the test
                        // releases it, and the cancel callback needs the same lock meanwhile.
                        const std::scoped_lock guard(lock);
                        seen.push_back(client + " " + std::string(tool) + " " +
                                       base::json::to_text(args));
                    }
                    return answer(ticket);
                },
                [this](const assistant::bridge::CallTicket&) {
                    const std::scoped_lock guard(lock);
                    ++cancels;
                }};
    }
};

// The params must be valid JSON, since the parse result is dereferenced unchecked.
Value call(int id, std::string_view params) {
    return *base::json::parse(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                              R"(,"method":"tools/call","params":)" + std::string(params) + "}");
}

TEST(BridgeServer, TheHandshakeNamesTheServerAndTheClientLabelComesFromItsInfo) {
    struct Case {
        std::string client_info;
        std::string label;
    };
    // The title wins over the name, the name serves when there is no title, and null info gives
    // "AI".
    const std::vector<Case> cases{
        {R"({"name":"claude-ai","title":"Claude","version":"1"})", "Claude"},
        {R"({"name":"codex","version":"1"})", "codex"},
        {R"(null)", "AI"},
    };
    for (const Case& c : cases) {
        Scripted editor;
        Served served(editor.forwarder());
        served.send(initialize(c.client_info));
        const Value info = served.receive();
        EXPECT_EQ(info["result"], assistant::bridge::server_info(IDENTITY, "2025-06-18"));
        served.send(base::json::to_text(call(1, R"({"name":"app_status"})")));
        EXPECT_EQ(served.receive()["result"]["isError"], false);
        EXPECT_EQ(served.status(), 0);
        ASSERT_EQ(editor.seen.size(), 1U);
        // The request carried no arguments, yet the forwarder receives an empty object: the first
        // case records "Claude app_status {}".
        EXPECT_EQ(editor.seen[0], c.label + " app_status {}");
    }
}

TEST(BridgeServer, AnUnknownProtocolVersionIsAnsweredWithTheNewest) {
    Scripted editor;
    Served served(editor.forwarder());
    served.send(
        R"({"jsonrpc":"2.0","id":"a","method":"initialize","params":{"protocolVersion":"1999-01-01"}})");
    EXPECT_EQ(served.receive()["result"]["protocolVersion"], "2025-11-25");
}

TEST(BridgeServer, ListingIgnoresTheCursorAndOtherRequestsGetTheStandardAnswers) {
    Scripted editor;
    Served served(editor.forwarder());
    served.send(initialize("{}"));
    served.receive();
    // A notification has no id and gets no reply, so the next line read must be the tool list.
    served.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    served.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"cursor":"x"}})");
    const Value list = served.receive();
    EXPECT_EQ(list["result"], assistant::bridge::tool_list());
    EXPECT_FALSE(list["result"].contains("nextCursor"));
    served.send(R"({"jsonrpc":"2.0","id":2,"method":"ping"})");
    EXPECT_EQ(served.receive()["result"], Value::object());
    served.send(R"({"jsonrpc":"2.0","id":3,"method":"resources/list"})");
    EXPECT_EQ(served.receive()["error"]["code"], -32601);
    served.send("{not json");
    EXPECT_EQ(served.receive()["error"]["code"], -32700);
    // The call names no tool, so it is refused as invalid params and, as the last check shows,
    // never reaches the editor.
    served.send(R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"arguments":{}}})");
    EXPECT_EQ(served.receive()["error"]["code"], -32602);
    EXPECT_EQ(served.status(), 0);
    EXPECT_TRUE(editor.seen.empty());
}

TEST(BridgeServer, ResultsBecomeContentItemsAndErrorsOnlyTheirSentence) {
    const assistant::ToolResult output = assistant::ToolOutput{
        .text = "peaks", .data = Value{{"a", 1}}, .image = assistant::Image{"image/png", "AAAA"}};
    // Comparing the serialised text also pins the order of keys and items: text before image, then
    // the data as structuredContent.
    EXPECT_EQ(
        base::json::to_text(assistant::bridge::to_call_result(output)),
        R"({"content":[{"type":"text","text":"peaks"},{"type":"image","data":"AAAA","mimeType":"image/png"}],)"
        R"("structuredContent":{"a":1},"isError":false})");
    const assistant::ToolResult error =
        std::unexpected(assistant::ToolError{assistant::ToolErrorCode::Busy, "The app is busy."});
    EXPECT_EQ(base::json::to_text(assistant::bridge::to_call_result(error)),
              R"({"content":[{"type":"text","text":"The app is busy."}],"isError":true})");
}

TEST(BridgeServer, ACallPastItsDeadlineExpiresAndCancelsItsTransfer) {
    Scripted editor;
    std::promise<void> release;
    // A std::function needs a callable that can be copied, and a plain future cannot be, hence the
    // shared one.
    auto released = release.get_future().share();
    editor.answer = [released](assistant::bridge::CallTicket& ticket) {
        released.wait();
        // Holds because the worker is released only after the test has read the expiry answer,
        // when the bridge has already given the call up.
        EXPECT_TRUE(ticket.abandoned.load());
        return assistant::ToolResult(assistant::ToolOutput{.text = "too late"});
    };
    Served served(editor.forwarder(), {.call_deadline = 50ms});
    served.send(initialize("{}"));
    served.receive();
    served.send(base::json::to_text(call(7, R"({"name":"get_loudness","arguments":{"start":1}})")));
    // The worker is still blocked here, so this line can only come from the 50 ms deadline.
    const Value answer = served.receive();
    EXPECT_EQ(answer["id"], 7);
    EXPECT_EQ(answer["result"]["content"][0]["text"],
              "The app did not answer in time. Ask the user to check the app.");
    EXPECT_EQ(answer["result"]["isError"], true);
    served.close_input();
    release.set_value();
    EXPECT_EQ(served.status(), 0);
    EXPECT_EQ(editor.cancels, 1);
}

TEST(BridgeServer, AWorkerThatThrowsFailsInsideTheBridge) {
    Scripted editor;
    editor.answer = [](assistant::bridge::CallTicket&) -> assistant::ToolResult {
        throw std::runtime_error("x");
    };
    Served served(editor.forwarder());
    served.send(initialize("{}"));
    served.receive();
    served.send(base::json::to_text(call(1, R"({"name":"list_tracks"})")));
    // The exception's own text "x" must not show; the client gets a fixed sentence as an ordinary
    // tool result.
    EXPECT_EQ(served.receive()["result"]["content"][0]["text"],
              "The request failed inside the bridge.");
}

TEST(BridgeServer, ACallTheAssistantCancelledIsNotAnswered) {
    Scripted editor;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> worker_end;
    editor.answer = [released, &worker_end](assistant::bridge::CallTicket&) {
        released.wait();
        worker_end.set_value();
        return assistant::ToolResult(assistant::ToolOutput{.text = "late"});
    };
    Served served(editor.forwarder());
    served.send(initialize("{}"));
    served.receive();
    served.send(base::json::to_text(call(5, R"({"name":"list_clips"})")));
    served.send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":5}})");
    // Gives the bridge time to read the cancellation. If the worker were released at once, it
    // could finish first and its answer would be legitimate.
    std::this_thread::sleep_for(20ms);
    release.set_value();
    // The silence is measured only from the worker's end; before that it would prove nothing.
    ASSERT_EQ(worker_end.get_future().wait_for(assistant::testing::SOCKET_DEADLINE),
              std::future_status::ready);
    // A late answer would follow the worker's end at once.
    EXPECT_FALSE(served.writes_within(500ms)) << served.receive();
    // The bridge must still serve after a cancellation, and the next line must carry id 6, not the
    // cancelled 5.
    served.send(R"({"jsonrpc":"2.0","id":6,"method":"ping"})");
    EXPECT_EQ(served.receive()["id"], 6);
    EXPECT_EQ(served.status(), 0);
}

}  // namespace
