/*
 * Drives the AI Connect session over its real socket, with assistants played by threads of the
 * test process. A call is sent and its answer read on a worker thread, while the test's own thread
 * runs the app, because the editor works and shows its questions there. Each test therefore turns
 * the session on, connects, starts a call, runs the app until a dialog or an answer appears, and
 * then looks at the undo history, the markers or the session's state. Time limits of the app are
 * passed by advancing its clock, while waits for the socket use real time.
 */
#include "app/shell/ai/session.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include "app/actions/actions.hpp"
#include "app/assistant/bridge.hpp"
#include "app/assistant/link.hpp"
#include "app/assistant/tests/deadlines.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/ai/tests/fixture.hpp"
#include "app/shell/ai/tests/session_window.hpp"
#include "app/shell/menus.hpp"
#include "app/ui/testing/view_harness.hpp"
#include "base/testing/captured_log/captured_log.hpp"
#include "base/tests/scratch_folder.hpp"
#include "framework/pack/root.hpp"

namespace shell::ai {
namespace {

using Json = base::json::Value;
using namespace std::chrono_literals;

// Real time that run_until may spend on one condition, apart from the app's clock that the tests
// advance.
constexpr auto PATIENCE = 10s;

// An assistant over the real socket: each call waits on a thread of its own.
class Assistant {
public:
    // The session must be on before this runs, since turning it on opens the endpoint. A failed
    // connection is reported and leaves connection_ empty, so a test that goes on to call should
    // look at connected() first.
    explicit Assistant(std::string name) {
        auto location = assistant::endpoint_location(assistant::bridge_identity().identity);
        auto connected = assistant::connect_to_app(*location, name, *assistant::own_image_path());
        if (!connected) {
            ADD_FAILURE() << "no connection: " << connected.error().message();
            return;
        }
        connection_.emplace(std::move(*connected));
        // A call the editor never answers fails its test rather than hang
        // it: the thread that waits for the answer is joined at the end.
        assistant::testing::give_deadline(connection_->socket());
    }

    bool connected() const { return connection_.has_value(); }
    int socket() const { return connection_->socket(); }

    // Returns at once; the future holds the answer, or a Failed error when sending or reading
    // fails. The reply is taken to be the next message on the socket and its id is not compared,
    // so a second call on the same Assistant has to wait until the first is answered. Calls that
    // overlap need an Assistant each.
    std::future<assistant::ToolResult> call(std::string tool, Json args) {
        // Taken on the caller's thread, so the worker threads never touch the counter. The first
        // id is 1.
        const std::uint64_t id = ++next_id_;
        const int socket = connection_->socket();
        return std::async(
            std::launch::async,
            [socket, id, tool = std::move(tool),
             args = std::move(args)]() -> assistant::ToolResult {
                assistant::ClientMessage message{assistant::ClientMessage::Call{id, tool, args}};
                if (!assistant::send_client_message(socket, message)) {
                    return std::unexpected(
                        assistant::ToolError{assistant::ToolErrorCode::Failed, "send failed"});
                }
                auto answer = assistant::read_server_message(socket);
                if (!answer) {
                    return std::unexpected(assistant::ToolError{assistant::ToolErrorCode::Failed,
                                                                answer.error().message()});
                }
                // std::get throws if the message is of another kind; the future carries the
                // exception to the test, where get() rethrows it.
                return std::get<assistant::ServerMessage::Reply>(answer->message).result;
            });
    }

private:
    // Empty if connecting failed; socket() and call() need it filled.
    std::optional<assistant::Connection> connection_;
    std::uint64_t next_id_ = 0;
};

struct SessionFixture : testing::SessionWindow {
    SessionFixture() : SessionWindow(PATIENCE) {}

    // The app has to run for a call to be answered, so calling get() directly would block the very
    // thread the answer depends on. A future can be passed here once, because get() leaves it
    // without a state.
    assistant::ToolResult answer(std::future<assistant::ToolResult>& pending) {
        const bool ready =
            run_until([&] { return pending.wait_for(0s) == std::future_status::ready; });
        if (!ready) {
            ADD_FAILURE() << "no answer within the deadline";
            return std::unexpected(assistant::ToolError{});
        }
        return pending.get();
    }

    // Draws first so that find sees the elements of the present state, such as a dialog that has
    // just opened, and then runs the app so that what the click set off is done on return.
    void click(std::string_view id) {
        window.draw();
        window.click(window.find(fw::ElementId(std::string(id))).point(0.5f, 0.5f));
        fx.app.run_until_parked();
    }

    const Session& state() { return session->read(fx.app); }
    std::size_t steps() { return fx.active().history.steps().size(); }
};

// Whether a record since the last look holds exactly `message`.
bool logged(std::string_view message) {
    // The look takes every captured record, also those after a match, so two messages of the same
    // batch can't be found by two looks.
    for (const auto& record : base::testing_support::take_captured_log()) {
        if (record.message == message) {
            return true;
        }
    }
    return false;
}

// A success gives a default error, which lets a test print the message without first asking which
// of the two it holds.
assistant::ToolError error_of(const assistant::ToolResult& result) {
    return result ? assistant::ToolError{} : result.error();
}

TEST(Session, OffAtStartOnWithASecretOffWithout) {
    SessionFixture s;
    EXPECT_TRUE(Session::exists(s.fx.app));
    EXPECT_FALSE(Session::is_on(s.fx.app));
    Session::set_on(true, s.fx.app);
    ASSERT_TRUE(Session::is_on(s.fx.app));
    const auto location = *assistant::endpoint_location(assistant::bridge_identity().identity);
    std::ifstream in(location.secret_file);
    std::string secret((std::istreambuf_iterator<char>(in)), {});
    // 64 hex digits of 4 bits each make a secret of 256 bits.
    EXPECT_EQ(secret.size(), 64u);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Compared for equality, so a single permission for the group or for others fails the test, as
    // does a missing one for the owner.
    EXPECT_EQ(std::filesystem::status(location.secret_file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    Session::set_on(true, s.fx.app);  // already on: the same endpoint
    Session::set_on(false, s.fx.app);
    EXPECT_FALSE(Session::is_on(s.fx.app));
    EXPECT_FALSE(std::filesystem::exists(location.secret_file));
}

TEST(Session, TheMenuActionTogglesAndQuittingTurnsOff) {
    SessionFixture s;
    // The menu's view of the switch goes through this hook; after the action it must agree with
    // Session::is_on.
    ASSERT_NE(s.fx.app.try_global<shell::menus::AiConnectHook>(), nullptr);
    EXPECT_TRUE(s.fx.app.dispatch_action(shell::ToggleAiConnect{}));
    EXPECT_TRUE(Session::is_on(s.fx.app));
    EXPECT_TRUE(s.fx.app.global<shell::menus::AiConnectHook>().is_on(s.fx.app));
    const auto secret =
        assistant::endpoint_location(assistant::bridge_identity().identity)->secret_file;
    EXPECT_TRUE(std::filesystem::exists(secret));
    // Quitting has to remove the secret as well as switch off, or the file would stay behind with
    // no endpoint to serve it. The app is run once more so that work queued by the quit is done
    // before the checks.
    s.fx.app.quit();
    s.fx.app.run_until_parked();
    EXPECT_FALSE(Session::is_on(s.fx.app));
    EXPECT_FALSE(std::filesystem::exists(secret));
}

TEST(Session, ReadsAnswerWithoutAsking) {
    SessionFixture s;
    // Capturing starts before the call, since the record looked for below is written while the
    // call is handled.
    base::testing_support::start_capturing_log();
    Session::set_on(true, s.fx.app);
    Assistant claude("Claude");
    ASSERT_TRUE(claude.connected());
    auto status = claude.call("app_status", Json::object());
    const assistant::ToolResult result = s.answer(status);
    ASSERT_TRUE(result) << error_of(result).message;
    EXPECT_EQ(result->text, "1 documents open.");
    EXPECT_EQ((*result->data)["current"]["tracks"], 2);
    // Null arguments must do as well as an empty object for a tool that needs none.
    auto tracks = claude.call("list_tracks", nullptr);
    EXPECT_EQ(s.answer(tracks)->text, "2 tracks.");
    EXPECT_TRUE(logged("AI Connect: Claude ran app_status"));
    EXPECT_FALSE(s.dialog_open());
}

TEST(Session, AnApprovedGainChangeIsOneUndoStep) {
    SessionFixture s;
    Session::set_on(true, s.fx.app);
    Assistant claude("Claude");
    const std::size_t before = s.steps();
    auto gain = claude.call("apply_effect", Json{{"effect", "gain"}, {"amount", 4}, {"track", 1}});
    ASSERT_TRUE(s.run_until([&] { return s.dialog_open(); }));
    EXPECT_EQ(s.steps(), before);  // nothing changes before the answer
    EXPECT_TRUE(s.window.try_find({"ai-allow-session"}));
    s.click("ai-allow-once");
    const assistant::ToolResult result = s.answer(gain);
    ASSERT_TRUE(result) << error_of(result).message;
    EXPECT_EQ(result->text, "The effect is on the track.");
    ASSERT_EQ(s.steps(), before + 1);
    EXPECT_EQ(s.fx.active().history.steps().back().label.text(), "Louder or quieter (AI)");
    // The call named track 1 and the insert is on the front track, so tools count tracks from 1
    // and not from 0.
    EXPECT_EQ(s.fx.active().history.session()->tracks->front()->inserts.size(), 1u);
}

TEST(Session, DeniedAndUnansweredCallsChangeNothing) {
    SessionFixture s;
    base::testing_support::start_capturing_log();
    Session::set_on(true, s.fx.app);
    Assistant claude("Claude");
    const std::size_t before = s.steps();

    auto denied = claude.call("add_marker", Json{{"name", "Outro"}, {"at", 2}});
    ASSERT_TRUE(s.run_until([&] { return s.dialog_open(); }));
    s.click("ai-deny");
    EXPECT_EQ(error_of(s.answer(denied)), (assistant::ToolError{assistant::ToolErrorCode::Denied,
                                                                "The user did not allow this."}));
    EXPECT_TRUE(logged("AI Connect: Claude asked for add_marker: Denied"));

    auto unanswered = claude.call("add_marker", Json{{"name", "Outro"}, {"at", 2}});
    ASSERT_TRUE(s.run_until([&] { return s.dialog_open(); }));
    // The question lasts 120 s on the app's clock. One second before that it must still be open;
    // the next step of 1 s reaches the limit, closes the dialog and answers the call with Expired.
    s.fx.app.advance_clock(119s);
    EXPECT_TRUE(s.dialog_open());
    s.fx.app.advance_clock(1s);
    EXPECT_EQ(error_of(s.answer(unanswered)).code, assistant::ToolErrorCode::Expired);
    EXPECT_FALSE(s.dialog_open());
    // Covers both calls: neither the denied one nor the expired one left an undo step.
    EXPECT_EQ(s.steps(), before);
}

TEST(Session, AllowForThisSessionCoversEditsUntilTurnedOff) {
    SessionFixture s;
    Session::set_on(true, s.fx.app);
    Assistant claude("Claude");
    auto first = claude.call("add_marker", Json{{"name", "A"}, {"at", 0.1}});
    ASSERT_TRUE(s.run_until([&] { return s.dialog_open(); }));
    s.click("ai-allow-session");
    ASSERT_TRUE(s.answer(first));
    EXPECT_TRUE(s.state().allowed_for_session);

    auto second = claude.call("add_marker", Json{{"name", "B"}, {"at", 0.2}});
    // Nobody clicks here. If the second edit asked again, no answer would come and this would fail
    // once the patience ran out.
    const assistant::ToolResult result = s.answer(second);
    ASSERT_TRUE(result) << error_of(result).message;
    EXPECT_EQ(result->text, "Marker added.");
    // Two markers come with the fixture's session, and A and B make four.
    EXPECT_EQ(s.fx.active().history.session()->markers->size(), 4u);

    // An export writes a file outside the document: it asks each time.
    s.fx.app.advance_clock(1s);  // the first question's dialog has gone
    auto exported = claude.call("export_audio", Json::object());
    ASSERT_TRUE(s.run_until([&] { return s.dialog_open(); })) << "the export did not ask";
    s.click("ai-deny");
    EXPECT_EQ(error_of(s.answer(exported)).code, assistant::ToolErrorCode::Denied);
    EXPECT_TRUE(s.state().allowed_for_session) << "denying an export keeps the edits allowed";

    // The permission ends with the switch, so turning the session on again starts without it.
    Session::set_on(false, s.fx.app);
    EXPECT_FALSE(s.state().allowed_for_session);
}

TEST(Session, ChangesAreRefusedWhileADialogIsOpen) {
    SessionFixture s;
    Session::set_on(true, s.fx.app);
    Assistant claude("Claude");
    // A dialog of the app's own, not a question of the session. A change can't put its question on
    // top of it and is refused with Busy at once, with no wait in the queue.
    s.window.update([](fw::Window& w, fw::App& a) {
        fw::pack::add_dialog(
            w, a,
            [](fw::Window&, fw::App&) {
                return fw::into_any_element(fw::div().child(fw::text("Effect")));
            },
            300);
    });
    auto change = claude.call("add_marker", Json{{"name", "A"}});
    EXPECT_EQ(error_of(s.answer(change)).code, assistant::ToolErrorCode::Busy);
    auto read = claude.call("list_markers", Json::object());
    EXPECT_TRUE(s.answer(read));  // reads never wait for the user
}

TEST(Session, TurningOffDeniesTheOpenQuestionAndAnswersTheQueue) {
    SessionFixture s;
    Session::set_on(true, s.fx.app);
    Assistant claude("Claude");
    Assistant codex("Codex");
    auto asking = claude.call("add_marker", Json{{"name", "A"}});
    ASSERT_TRUE(s.run_until([&] { return s.dialog_open(); }));
    // The order matters: the question must already be open, so that this read from another
    // assistant is held in waiting behind it. Sent earlier, it could be answered at once and the
    // queue would stay empty.
    auto queued = codex.call("list_markers", Json::object());
    ASSERT_TRUE(s.run_until([&] { return s.state().waiting.size() == 1; }));
    Session::set_on(false, s.fx.app);
    s.fx.app.run_until_parked();
    EXPECT_FALSE(s.dialog_open());
    // The connections are cut with the endpoint: both calls end unanswered
    // or with the refusals, and nothing changed.
    (void)s.answer(asking);
    (void)s.answer(queued);
    // The two markers of the fixture; the one asked for was not added.
    EXPECT_EQ(s.fx.active().history.session()->markers->size(), 2u);
}

// Four assistants send 250 calls each without waiting for an answer: the
// endpoint's rate limit answers most of them at once, every call gets one
// answer, and the editor keeps answering meanwhile.
TEST(Session, AFloodOfCallsIsRateLimitedAndEveryCallAnswered) {
    SessionFixture s;
    Session::set_on(true, s.fx.app);
    constexpr int ASSISTANTS = 4;
    constexpr int CALLS = 250;
    std::vector<std::unique_ptr<Assistant>> assistants;
    for (int a = 0; a < ASSISTANTS; ++a) {
        assistants.push_back(std::make_unique<Assistant>("Flood " + std::to_string(a)));
        ASSERT_TRUE(assistants.back()->connected());
    }
    // Atomic because four reader threads add to them while the test's thread polls the total.
    std::atomic<int> answered{0};
    std::atomic<int> limited{0};
    std::vector<std::thread> threads;
    for (const auto& assistant : assistants) {
        // The threads hold the bare socket number, so the assistants must stay alive until all
        // threads are joined; they are cleared after that.
        const int socket = assistant->socket();
        // Sending and reading have a thread each. If one thread sent all 250 calls before reading,
        // unread answers could fill the socket's buffers and stall both ends.
        threads.emplace_back([socket] {
            for (int i = 1; i <= CALLS; ++i) {
                assistant::ClientMessage message{assistant::ClientMessage::Call{
                    static_cast<std::uint64_t>(i), "app_status", nullptr}};
                if (!assistant::send_client_message(socket, message)) {
                    return;
                }
            }
        });
        // Counts answers without matching ids; a failed read, such as one past the deadline, ends
        // the thread early and leaves the total short.
        threads.emplace_back([socket, &answered, &limited] {
            for (int i = 0; i < CALLS; ++i) {
                auto reply = assistant::read_server_message(socket);
                if (!reply) {
                    return;
                }
                const auto& result =
                    std::get<assistant::ServerMessage::Reply>(reply->message).result;
                if (!result && result.error().code == assistant::ToolErrorCode::RateLimited) {
                    ++limited;
                }
                ++answered;
            }
        });
    }
    // 4 assistants with 250 calls each make 1000 answers. The app runs on this thread meanwhile.
    const bool all = s.run_until([&] { return answered.load() == ASSISTANTS * CALLS; });
    // The result is checked after the joins because a failed ASSERT returns from the test, and
    // destroying a std::thread that is still joinable ends the whole program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(all) << answered.load() << " answered";
    // More than 500 of the 1000 must be refused by the limit.
    EXPECT_GT(limited.load(), ASSISTANTS * CALLS / 2);
    EXPECT_TRUE(s.state().waiting.empty());
    // Dropping the connections must empty the session's list of clients. The newcomer below then
    // shows that the flood did not use up anything a later assistant needs.
    assistants.clear();
    ASSERT_TRUE(s.run_until([&] { return s.state().clients.empty(); }));
    Assistant late("Late");
    auto status = late.call("app_status", Json::object());
    EXPECT_TRUE(s.answer(status));
}

}  // namespace
}  // namespace shell::ai
