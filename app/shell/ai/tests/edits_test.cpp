/*
 * Checks what approved edits do to a document. A call is first dispatched to get a proposal;
 * running the proposal's apply action with a PendingCall then makes the edit, and the answer comes
 * back over a oneshot channel. The tests look at the answer and at the document's history: its
 * step count, newest label and content. The last ones run the loudness edit without a proposal,
 * try a silent mix, and check the answering rules of PendingCall by itself.
 */
#include "app/shell/ai/edits.hpp"

#include <gtest/gtest.h>

#include "app/shell/ai/tests/fixture.hpp"

namespace shell::ai {
namespace {

using Json = base::json::Value;
using testing::EditorWithDocuments;

// Proposes the call, then approves it: runs the apply action and waits for
// its answer.
assistant::ToolResult approve(EditorWithDocuments& fx, std::string_view tool, Json args) {
    // The outcome has to be a Change. A refusal or any other outcome is recorded as a failure with
    // its JSON, and an error is returned so that the caller's own check stops the test.
    CallOutcome outcome = testing::call(fx.app, tool, std::move(args));
    auto* change = std::get_if<Change>(&outcome);
    if (change == nullptr) {
        ADD_FAILURE() << "no proposal: " << testing::as_json(outcome).dump();
        return std::unexpected(assistant::ToolError{});
    }
    auto [sender, receiver] = fw::oneshot<assistant::ToolResult>();
    // The sender moves into the PendingCall, so the apply action is now the one that has to
    // answer. An edit may finish later, which is why the next line blocks on the receiver.
    change->apply(PendingCall(std::move(sender)), fx.app);
    auto result = fx.app.block_on(receiver.recv());
    // An empty result means that the channel closed without an answer, which is different from an
    // answer that holds an error.
    if (!result) {
        return std::unexpected(
            assistant::ToolError{assistant::ToolErrorCode::Cancelled, "no answer"});
    }
    return std::move(*result);
}

std::string last_label(EditorWithDocuments& fx) {
    return std::string(fx.active().history.steps().back().label.text());
}

TEST(Edits, CutModesAreOneStepEach) {
    struct Case {
        const char* mode;
        std::uint64_t frames;  // of the 96,000 after the edit
        const char* label;
    };
    // The range 0.5 s to 1.0 s is 24,000 frames at 48 kHz. Deleting it leaves 96,000 - 24,000 =
    // 72,000, trimming keeps just those 24,000, and silencing keeps the length.
    for (const Case& c : {Case{"delete", 72'000, "Delete (AI)"},
                          Case{"trim", 24'000, "Keep only the selection (AI)"},
                          Case{"silence", 96'000, "Make silent (AI)"}}) {
        EditorWithDocuments fx;
        fx.open(testing::voice_file(), "voice.wav");
        const assistant::ToolResult done =
            approve(fx, "cut_range", Json{{"start", 0.5}, {"end", 1.0}, {"mode", c.mode}});
        ASSERT_TRUE(done) << done.error().message;
        EXPECT_EQ(done->text, "Done.");
        // Opening the file counts as the first step, so two steps mean that the edit added exactly
        // one and a single undo takes it back.
        EXPECT_EQ(fx.active().history.steps().size(), 2u);
        EXPECT_EQ(fx.active().history.length_frames(), c.frames) << c.mode;
        EXPECT_EQ(last_label(fx), c.label);
    }
}

TEST(Edits, AGainOnAFileRunsAsAnEditJob) {
    EditorWithDocuments fx;
    fx.open(testing::voice_file(), "voice.wav");
    const assistant::ToolResult done = approve(
        fx, "apply_effect", Json{{"effect", "gain"}, {"amount", 6}, {"start", 0}, {"end", 1}});
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(done->text, "Applied.");
    EXPECT_EQ(last_label(fx), "Louder or quieter (AI)");
    const auto& channel = fx.active().history.audio_file()->audio->buffer().channel(0);
    // A gain of 6 dB multiplies by 10^(6/20), about 1.995, which takes 0.25 to about 0.499. Frame
    // 1,000 lies inside the first second, which ends at frame 48,000; frame 60,000 lies beyond it.
    EXPECT_NEAR(channel[1'000], 0.25f * std::pow(10.0f, 6.0f / 20.0f), 1e-3);
    EXPECT_NEAR(channel[60'000], 0.25f, 1e-6);  // after the range
}

TEST(Edits, MarkersKeepTheirOrderAndStayInsideTheFile) {
    EditorWithDocuments fx;
    fx.open(testing::voice_file(), "voice.wav");
    ASSERT_TRUE(approve(fx, "add_marker", Json{{"name", "same"}, {"at", 0.5}}));
    // Second 100 is far past the end of this two-second file, so the marker is pulled back to
    // frame 96,000. No room is left after it, and its length of 5 s becomes 0.
    ASSERT_TRUE(approve(fx, "add_marker", Json{{"name", "late"}, {"at", 100}, {"length", 5}}));
    const auto& markers = *fx.active().history.audio_file()->markers;
    ASSERT_EQ(markers.size(), 4u);
    EXPECT_EQ(markers[0]->name, "m");
    EXPECT_EQ(markers[1]->name, "same");  // after the one already at 0.5 s
    EXPECT_EQ(markers[3]->start, 96'000u);
    EXPECT_EQ(markers[3]->length, 0u);
    EXPECT_EQ(last_label(fx), "Marker (AI)");
}

TEST(Edits, SelectRangeMakesNoStep) {
    EditorWithDocuments fx;
    fx.open(testing::voice_file(), "voice.wav");
    // The bounds are given the wrong way round on purpose: the selection must still come out as
    // 24,000 to 48,000, with the playhead at its lower end.
    const assistant::ToolResult done =
        approve(fx, "select_range", Json{{"start", 1.0}, {"end", 0.5}});
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text, "Selected.");
    EXPECT_EQ(fx.active().selection.start, 24'000u);
    EXPECT_EQ(fx.active().selection.end, 48'000u);
    EXPECT_EQ(fx.read().player.playhead, 24'000u);
    // A selection is not an edit, so the history still holds just the step from opening.
    EXPECT_EQ(fx.active().history.steps().size(), 1u);
}

TEST(Edits, AnotherDocumentInViewRefusesTheChange) {
    EditorWithDocuments fx;
    fx.open(testing::voice_file(), "voice.wav");
    CallOutcome outcome = testing::call(fx.app, "cut_range", Json{{"start", 0.5}, {"end", 1.0}});
    // Opening a second file between the proposal and the approval puts it in view. The user
    // approved a change to voice.wav, so applying it must neither touch the new document nor go on
    // quietly in the old one.
    fx.open(testing::voice_file(), "other.wav");
    auto [sender, receiver] = fw::oneshot<assistant::ToolResult>();
    std::get<Change>(outcome).apply(PendingCall(std::move(sender)), fx.app);
    const auto result = fx.app.block_on(receiver.recv());
    // Two layers are checked: the receiver did get an answer, and that answer is an error.
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error().message,
              "The document named in the question is no longer the one in view; nothing was "
              "changed.");
    EXPECT_EQ(fx.read().documents[0].history.steps().size(), 1u);
}

// Runs an apply action directly, without a proposal, so a test can choose the target and the size
// of the change itself.
assistant::ToolResult run(EditorWithDocuments& fx, ApplyAction apply) {
    auto [sender, receiver] = fw::oneshot<assistant::ToolResult>();
    apply(PendingCall(std::move(sender)), fx.app);
    auto result = fx.app.block_on(receiver.recv());
    return result ? std::move(*result) : std::unexpected(assistant::ToolError{});
}

TEST(Edits, TheMasterMovesWithinItsRangeUnderOneLimiter) {
    EditorWithDocuments fx;
    const std::uint32_t id = fx.open(testing::two_track_session(), "episode");
    fx.update([](testing::Editor& e, testing::EditorContext&) {
        // Prepares the session by changing the state taken from the history and committing it as a
        // new step: the master at 20 dB and one limiter already among its inserts.
        auto state = e.active_document()->history.current_state();
        auto& session = std::get<session::Session>(state.content);
        session.master.volume_db = 20.0f;
        session.master_inserts.push_back(session::Insert{
            .effect = session::Effect{session::Limiter{}}, .enabled = true, .automation = {}});
        (void)e.active_document()->commit_owned_label("setup", std::move(state), {}, {});
    });
    const EditTarget target{true, id, fx.editor->downgrade()};
    const LoudnessTarget podcast = *parse_target("podcast");
    // Asks for 9.4 dB from 20 dB. The master stops at 24 dB, so the move is 4.0 dB; the second
    // call then takes it down by 2 dB to the 22 dB expected below.
    const assistant::ToolResult first = run(fx, master_loudness_edit(target, podcast, 9.4f));
    ASSERT_TRUE(first) << first.error().message;
    // The master can rise by 4 dB only, and the answer says so.
    EXPECT_EQ(first->text, "The master moved by 4.0 dB; exports match the target exactly.");
    ASSERT_TRUE(run(fx, master_loudness_edit(target, podcast, -2.0f)));
    const session::Session& session = *fx.active().history.session();
    EXPECT_EQ(session.master.volume_db, 22.0f);
    // Two edits on a master that already had a limiter must leave one: it is adjusted in place,
    // since adding one per edit would stack them.
    ASSERT_EQ(session.master_inserts.size(), 1u);
    const auto& limiter = std::get<session::Limiter>(session.master_inserts[0].effect.settings);
    // The limiter's ceiling sits 0.3 dB below the target's -1.0, which gives -1.3.
    EXPECT_FLOAT_EQ(limiter.ceiling_db, -1.3f);
    EXPECT_EQ(session.loudness_target, (session::LoudnessTarget{-16.0, -1.0}));
    EXPECT_EQ(last_label(fx), "Match the loudness (AI)");
}

TEST(Edits, ASilentMixIsTooQuietToMatch) {
    EditorWithDocuments fx;
    fx.open(testing::two_track_session(), "episode");
    CallOutcome outcome =
        testing::eventually(fx.app, dispatch(ToolCall{Json{{"target", "podcast"}}, "Claude",
                                                      assistant::find_tool("match_loudness")},
                                             fx.app));
    // Matching needs a measured loudness to work out the gain from, and a silent mix gives none,
    // so the call is refused. Measuring the same mix, below, still succeeds.
    EXPECT_EQ(testing::as_json(outcome), (Json{{"error", "invalid_arguments"},
                                               {"message", "The mix is too quiet to measure."}}));
    CallOutcome measured = testing::eventually(
        fx.app,
        dispatch(ToolCall{Json::object(), "Claude", assistant::find_tool("get_loudness")}, fx.app));
    const Json answer = testing::as_json(measured);
    EXPECT_EQ(answer.value("text", ""), "Measured the whole mix.") << answer.dump();
}

TEST(Edits, PendingCallAnswersOnceAndCancelsWhenDropped) {
    fw::testing::TestApp app;
    auto [sender, receiver] = fw::oneshot<assistant::ToolResult>();
    {
        // The inner scope ends both copies before the receiver is read. They share one answer: the
        // first reply wins, the second is ignored, and dropping them afterwards does not turn it
        // into a cancellation.
        PendingCall pending(std::move(sender));
        PendingCall copy = pending;
        copy.reply(assistant::ToolOutput{.text = "first"});
        pending.reply(assistant::ToolOutput{.text = "second"});
    }
    EXPECT_EQ(app.block_on(receiver.recv())->value().text, "first");

    auto [dropped, waiting] = fw::oneshot<assistant::ToolResult>();
    {
        // Dropped without a reply, the call answers for itself with Cancelled, so whoever waits on
        // the receiver is not left hanging.
        PendingCall unanswered(std::move(dropped));
    }
    const auto cancelled = app.block_on(waiting.recv());
    ASSERT_TRUE(cancelled && !*cancelled);
    EXPECT_EQ(cancelled->error(), (assistant::ToolError{assistant::ToolErrorCode::Cancelled,
                                                        "The user closed it without finishing."}));
}

}  // namespace
}  // namespace shell::ai
