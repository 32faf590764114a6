/*
 * Checks prompts from both ends: a command that awaits an answer, and the test that plays the
 * user. A command is spawned and run until it waits; the test then fetches the pending prompt from
 * app.prompts(), checks what was asked and answers, cancels or fails it. Answering also runs the
 * waiting command on, so results are read right afterwards without another run. The cases in
 * between cover a window or a task that goes away while its question is open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/testing/test_app.hpp"

namespace fw_tests {
namespace {

using fw::AnyWindowHandle;
using fw::App;
using fw::AsyncApp;
using fw::Context;
using fw::Task;
using fw::Window;
using fw::testing::builds_root;
using fw::testing::TestApp;
using Log = std::vector<std::string>;
using Paths = std::vector<std::filesystem::path>;

struct Editor {
    // Filled by the command's second window update, so it shows whether that update ran.
    std::vector<std::string> saved;
};

// The shape of a command that asks in its window: show the question from a
// window update, await it without holding anything, then finish in the
// window if it is still open.
Task<> ask_to_save(AsyncApp cx, fw::WindowHandle<Editor> window, Log* log) {
    auto question = window.update(cx, [](Editor&, Window& w, Context<Editor>&) {
        return w.prompt(fw::PromptLevel::Warning, "Save the changes to “take 1”?", "",
                        {"Save", "Don’t save", "Cancel"},
                        {.default_answer = 0, .cancel_answer = 2});
    });
    if (!question) {
        co_return;
    }
    // Empty when the question ended without a choice, either dismissed or closed along with its
    // window; otherwise the index into the answers above.
    std::optional<std::size_t> answer = co_await *question;
    if (!answer) {
        log->push_back("dismissed");
        co_return;
    }
    log->push_back("answer " + std::to_string(*answer));
    // The window may have closed during the wait, so it is entered afresh through its handle; a
    // failure is logged, not ignored.
    auto saved = window.update(
        cx, [&](Editor& editor, Window&, Context<Editor>&) { editor.saved.push_back("take 1"); });
    if (!saved) {
        log->push_back(std::string(saved.error().message()));
    }
}

// Detached because the command has to outlive this call; a task that is dropped takes its command
// with it. On return the question is pending. The command writes through the log's address, so the
// log must live until the command has ended.
void start_asking(TestApp& app, fw::WindowHandle<Editor> window, Log& log) {
    app.spawn([window, &log](AsyncApp cx) { return ask_to_save(cx, window, &log); }).detach();
    app.run_until_parked();
}

TEST(Prompts, AQuestionWaitsForTheTestsAnswer) {
    TestApp app;
    Log log;
    auto window = app.open_window({800, 600}, builds_root<Editor>());
    start_asking(app, window.handle(), log);
    EXPECT_TRUE(log.empty());
    fw::testing::QuestionPrompt& question = app.prompts().expect_question();
    EXPECT_EQ(question.window(), window.id());
    EXPECT_EQ(question.question().level, fw::PromptLevel::Warning);
    EXPECT_EQ(question.question().message, "Save the changes to “take 1”?");
    EXPECT_EQ(question.question().answers,
              (std::vector<std::string>{"Save", "Don’t save", "Cancel"}));
    EXPECT_EQ(question.question().keys.cancel_answer, 2U);
    // Index 0 is "Save"; the log and the editor change before this call returns.
    question.answer(0);
    EXPECT_EQ(log, (Log{"answer 0"}));
    EXPECT_EQ(window.handle().root_view(app)->read(app).saved,
              (std::vector<std::string>{"take 1"}));
    EXPECT_EQ(app.prompts().pending(), 0U);

    start_asking(app, window.handle(), log);
    app.prompts().expect_question().dismiss();
    EXPECT_EQ(log, (Log{"answer 0", "dismissed"}));
}

TEST(Prompts, AnAnswerGivenAfterTheWindowClosedIsDroppedQuietly) {
    TestApp app;
    Log log;
    auto window = app.open_window({800, 600}, builds_root<Editor>());
    start_asking(app, window.handle(), log);
    fw::testing::QuestionPrompt& question = app.prompts().expect_question();
    EXPECT_TRUE(question.window_open());
    EXPECT_TRUE(window.request_close());
    EXPECT_FALSE(question.window_open());
    EXPECT_EQ(log, (Log{"dismissed"}));  // the prompt went with its window
    // The command has already ended with "dismissed", so this late answer marks the prompt as
    // answered and reaches nobody.
    question.answer(0);
    EXPECT_TRUE(question.answered());
    EXPECT_EQ(log, (Log{"dismissed"}));
    EXPECT_EQ(app.prompts().pending(), 0U);
}

TEST(Prompts, AnAnswerOutlivingItsWindowTaskIsDroppedQuietly) {
    TestApp app;
    Log log;
    auto window = app.open_window({800, 600}, builds_root<Editor>());
    {
        // Kept in a local instead of detached, so that the end of the block drops the command
        // while the window stays open.
        Task<> asking = app.spawn([handle = window.handle(), &log](AsyncApp cx) {
            return ask_to_save(cx, handle, &log);
        });
        app.run_until_parked();
    }  // the command's task is dropped while its question is open
    app.prompts().expect_question().answer(1);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(window.handle().root_view(app)->read(app).saved.empty());
}

struct PathCase {
    const char* script;  // what the test does with the dialog
    fw::PathsAnswer expected;
};

TEST(Prompts, PathPromptsGivePathsNothingOrTheDialogsError) {
    std::vector<PathCase> cases = {
        {"choose", Paths{"/music/a.wav", "/music/b.flac"}},
        {"cancel", std::nullopt},
        {"fail", std::unexpected(fw::Error::platform("the portal did not answer"))},
    };
    for (const PathCase& c : cases) {
        TestApp app;
        // The outer optional tells "no answer yet" from a cancelled dialog, whose answer is itself
        // empty.
        std::optional<fw::PathsAnswer> got;
        fw::PathPrompt request;
        request.multiple = true;
        request.directories = true;
        auto task = app.spawn(
            [&](AsyncApp cx) -> Task<> { got = co_await cx.app().prompt_for_paths(request); });
        app.run_until_parked();
        fw::testing::OpenPathsPrompt& dialog = app.prompts().expect_open_paths();
        EXPECT_TRUE(dialog.request().multiple);
        EXPECT_TRUE(dialog.request().directories);
        std::string script = c.script;
        if (script == "choose") {
            dialog.choose({"/music/a.wav", "/music/b.flac"});
        } else if (script == "cancel") {
            dialog.cancel();
        } else {
            // Must be the same text as in the table, because the errors are compared as part of
            // the answer.
            dialog.fail("the portal did not answer");
        }
        ASSERT_TRUE(got) << script;
        EXPECT_EQ(*got, c.expected) << script;
    }
}

TEST(Prompts, ASavePathPromptStartsWhereItWasAsked) {
    TestApp app;
    std::optional<fw::NewPathAnswer> got;
    auto task = app.spawn([&](AsyncApp cx) -> Task<> {
        got = co_await cx.app().prompt_for_new_path({"/home/ana/Music", "take 1.wav"});
    });
    app.run_until_parked();
    fw::testing::SavePathPrompt& dialog = app.prompts().expect_save_path();
    EXPECT_EQ(dialog.request().folder, "/home/ana/Music");
    EXPECT_EQ(dialog.request().suggested_name, "take 1.wav");
    dialog.choose("/home/ana/Music/take 1.wav");
    // Three layers are opened in turn: an answer arrived, it is not an error, and a path was
    // chosen rather than the dialog cancelled.
    ASSERT_TRUE(got && *got && **got);
    EXPECT_EQ(***got, "/home/ana/Music/take 1.wav");
}

// A missing prompt ends the process with a message, which is why the other tests use the returned
// reference without checking it.
TEST(PromptsDeathTest, ExpectingAPromptThatIsNotPendingFails) {
    TestApp app;
    EXPECT_DEATH(app.prompts().expect_question(), "expected a question, but none is pending");
}

}  // namespace
}  // namespace fw_tests
