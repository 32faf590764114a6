// The bridge's link against the real endpoint on a socket of the test's own.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "app/assistant/bridge.hpp"
#include "app/assistant/endpoint.hpp"
#include "base/testing/environment/environment.hpp"

namespace {

namespace fs = std::filesystem;
using base::json::Value;
using namespace std::chrono_literals;

// Gives each test a temporary folder and an endpoint location of its own, so tests neither meet
// each other nor a running editor. The same location serves every start within a test, which lets
// a link find a restarted editor.
class EditorLinkTest : public ::testing::Test {
protected:
    EditorLinkTest() {
        // mkdtemp replaces the X characters in place, so it needs a writable string rather than a
        // literal.
        std::string pattern = (fs::temp_directory_path() / "vantro-link-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        fs::create_directory(folder_ / "run");
        fs::permissions(folder_ / "run", fs::perms::owner_all);
        location_ = assistant::endpoint_location_in(
            folder_ / "data", folder_ / "run", "zz.zelm.sound", assistant::current_user_text());
    }
    // The editor's threads must be joined before the folder goes, and a std::thread destroyed
    // while still joinable would terminate the program. Stopping is harmless when no editor was
    // started.
    ~EditorLinkTest() override {
        stop_editor();
        fs::remove_all(folder_);
    }

    // An editor that answers each call with its id and client.
    void start_editor() {
        auto [sender, receiver] = assistant::channel<assistant::Event>();
        auto started = assistant::Endpoint::start(
            assistant::EndpointSettings{.location = location_,
                                        .secret = std::string(64, 'b'),
                                        .own_path = assistant::own_image_path().value_or(""),
                                        .app_name = "Vantro",
                                        .app_version = "1.2.1",
                                        .tools = {"list_markers"},
                                        .events = std::move(sender),
                                        .clock = nullptr});
        // A fatal assertion leaves only this helper, not the test that called it. Endpoint and
        // thread then stay empty, which stop_editor accepts.
        ASSERT_TRUE(started.has_value()) << started.error().message();
        endpoint_ = *started;
        // An earlier stop_editor leaves the flag true, and a new thread would then end before
        // answering anything.
        stopping_.store(false);
        // The thread takes over the receiving end of the channel. Assigning to a thread that is
        // still joinable terminates the program, so a second start needs stop_editor first.
        answering_ = std::thread([this, receiver = std::move(receiver)]() mutable {
            while (!stopping_.load()) {
                // The short wait bounds how long a stop can go unnoticed to about 20 ms when no
                // events arrive.
                auto event = receiver.receive_for(20ms);
                if (!event) {
                    continue;
                }
                if (auto* call = std::get_if<assistant::event::Call>(&*event)) {
                    // The reply shows what the endpoint passed on: client "Claude" with call id 1
                    // gives "Claude 1".
                    call->reply.send(assistant::ToolOutput{.text = call->client + " " +
                                                                   std::to_string(call->id)});
                }
            }
        });
    }

    // The answering thread keeps running until the endpoint's threads are joined, so calls already
    // in the channel can still get a reply while the endpoint shuts down.
    void stop_editor() {
        if (endpoint_) {
            endpoint_->stop();
            endpoint_->join_threads();
            endpoint_.reset();
        }
        stopping_.store(true);
        if (answering_.joinable()) {
            answering_.join();
        }
    }

    // Uses the same location and executable path as the endpoint, since the test program plays
    // both sides. With StartEditor::No, a failed connection is reported and no process is
    // launched.
    assistant::bridge::EditorLink link() const {
        return assistant::bridge::EditorLink({.location = location_,
                                              .own_path = assistant::own_image_path().value_or(""),
                                              .display_name = "Vantro",
                                              .start_editor = assistant::bridge::StartEditor::No});
    }

    // Folds success and failure into one string, so a failed call shows its message in the
    // comparison.
    static std::string text_of(const assistant::ToolResult& result) {
        return result ? result->text : result.error().message;
    }

    fs::path folder_;
    assistant::EndpointLocation location_;
    std::shared_ptr<assistant::Endpoint> endpoint_;
    std::thread answering_;
    // Written by the test's thread and read by the answering thread, hence atomic.
    std::atomic<bool> stopping_{false};
};

TEST_F(EditorLinkTest, CallsShareOneConnectionAndCountTheirIds) {
    start_editor();
    auto editor = link();
    assistant::bridge::CallTicket first;
    assistant::bridge::CallTicket second;
    // The id 2 shows that the connection was reused, as a new one would count from 1 again.
    EXPECT_EQ(text_of(editor.call("Claude", "list_markers", Value::object(), first)), "Claude 1");
    // The label of a later call is not sent: the connection keeps the first.
    EXPECT_EQ(text_of(editor.call("Other", "list_markers", Value::object(), second)), "Claude 2");
}

TEST_F(EditorLinkTest, AnEditorRestartedBetweenCallsIsReachedAgainOnce) {
    start_editor();
    auto editor = link();
    assistant::bridge::CallTicket ticket;
    EXPECT_EQ(text_of(editor.call("Claude", "list_markers", Value::object(), ticket)), "Claude 1");
    stop_editor();
    start_editor();
    // The same link object must replace its dead connection within this one call. The id is 1
    // again because the restarted endpoint counts afresh.
    EXPECT_EQ(text_of(editor.call("Claude", "list_markers", Value::object(), ticket)), "Claude 1");
}

TEST_F(EditorLinkTest, WithoutAnEditorTheCallSaysWhatTheUserMustDo) {
    // No editor was started, so nothing listens at the location and the link may not launch one.
    auto editor = link();
    assistant::bridge::CallTicket ticket;
    const auto result = editor.call("Claude", "list_markers", Value::object(), ticket);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, assistant::ToolErrorCode::Off);
    EXPECT_EQ(result.error().message,
              "Vantro is not listening. Ask the user to open Vantro, turn on AI Connect for this "
              "session (AI Connect in the app menu, or Settings, AI Connect), and then try again.");
}

TEST_F(EditorLinkTest, AnExpiredCallIsNeverSent) {
    start_editor();
    auto editor = link();
    assistant::bridge::CallTicket ticket;
    // The ticket is given up before the call, while an editor is running and able to answer, so
    // Expired can only come from the ticket.
    ticket.abandoned.store(true);
    const auto result = editor.call("Claude", "list_markers", Value::object(), ticket);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, assistant::ToolErrorCode::Expired);
}

// An editor that ends as soon as it starts (here a program that does only
// that) ends the wait for it, well before the time allowed for a start.
TEST_F(EditorLinkTest, AStartedEditorThatEndsAtOnceEndsTheWaitForIt) {
    base::testing_support::EnvironmentChanges environment;
    environment.set("QT_QPA_PLATFORM", "offscreen");  // a display to start it on
    const auto allowed = std::chrono::minutes(5);
    // The program /bin/false exits at once with a failure status and never listens at the
    // location. The link looks again every 20 ms, so it can notice the exit early.
    assistant::bridge::EditorLink editor({.location = location_,
                                          .own_path = "/bin/false",
                                          .display_name = "Vantro",
                                          .start_editor = assistant::bridge::StartEditor::Yes,
                                          .start_wait = allowed,
                                          .poll = 20ms});
    assistant::bridge::CallTicket ticket;
    const auto began = std::chrono::steady_clock::now();
    const auto result = editor.call("Claude", "list_markers", Value::object(), ticket);
    ASSERT_FALSE(result);
    EXPECT_TRUE(text_of(result).starts_with("Vantro is not listening.")) << text_of(result);
    // Waiting out the whole allowance would take 300 s, while the limit here is 150 s. That tells
    // the two outcomes apart even on a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - began, allowed / 2);
}

}  // namespace
