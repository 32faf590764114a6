// What the transport bar and the tool strip read of a real editor, with
// the engine run by the editor's tick and no device, and the tool commands
// the editor core runs by itself: the channel switches and the repair's
// before/after comparison, which undo and redo through the history.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/editor/core/play/tests/play_fixture.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/editor/texts/app_texts.hpp"
#include "app/editor/view/tools/tool_strip.hpp"
#include "app/editor/view/transport/transport_bar.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace sound_app::editor::view::tools {
namespace {

using namespace std::chrono_literals;
using play::testing::PlayFixture;

// Drives a real editor through PlayFixture and reads it back through the same state functions the
// views use. Each test opens a document, runs commands or moves the fixture's clock, and then
// compares a fresh transport() or strip() with what is expected. SetUp builds the fixture anew for
// each test, so no document, history or tool carries over. Tests of the tool commands also open a
// small empty window, because those commands take one as an argument.
class EditorState : public ::testing::Test {
protected:
    // The variable is set before the fixture is built, and TearDown unsets it only after the
    // fixture is gone, so the fixture's whole life lies within it.
    void SetUp() override {
        ::setenv("SOUND_NO_AUDIO", "", 1);
        fixture.emplace();
        // The tool commands are given a window and the app but no editor, so the app's global is
        // what leads to it. The handle is weak and leaves the fixture as the owner.
        fixture->app.set_global(EditorGlobal{.editor = fixture->editor->downgrade()});
    }
    void TearDown() override {
        fixture.reset();
        ::unsetenv("SOUND_NO_AUDIO");
    }
    // Computed afresh on each call. A test that needs several values from one moment keeps the
    // result, as `playing` below does.
    transport::TransportState transport() {
        return transport::transport_state(fixture->read(), fixture->app);
    }
    ToolStripState strip() { return tool_strip_state(fixture->read(), fixture->app); }

    // Optional so that its construction can wait for SetUp and its destruction can happen inside
    // TearDown, both at a chosen point relative to the environment variable.
    std::optional<PlayFixture> fixture;
};

// Goes from the empty editor, which reports 48000 and no length, to a file whose own rate of 44100
// must take over, and then plays it. The three seconds of audio outlast the one second played, so
// playback cannot have run out when the state is read.
TEST_F(EditorState, TheTransportFollowsTheDocumentAndThePlayer) {
    EXPECT_EQ(transport().rate, 48000u);
    EXPECT_EQ(transport().length, 0u);
    EXPECT_FALSE(transport().loudness);  // no player yet
    fixture->open(play::testing::file_document(
        *session::document::AudioData::create(44100, {std::vector<float>(44100 * 3, 0.25f)})));
    EXPECT_EQ(transport().rate, 44100u);
    EXPECT_EQ(transport().length, 44100u * 3);
    EXPECT_FALSE(transport().session);
    fixture->update([](Editor& e, EditorContext& cx) { play::play_pause(e, cx); });
    // Lets the work started by play_pause settle before the clock moves, so that the second that
    // follows is spent playing.
    fixture->app.run_until_parked();
    fixture->app.advance_clock(1s);
    const transport::TransportState playing = transport();
    EXPECT_TRUE(playing.playing);
    EXPECT_FALSE(playing.recording());
    ASSERT_TRUE(playing.loudness);
    EXPECT_TRUE(playing.loudness->integrated);
    EXPECT_GT(playing.output_left, 0.0f);
    // Half a second's worth of frames after one second of clock: a loose bound that proves
    // movement without fixing the exact position.
    EXPECT_GT(playing.playhead, 44100u / 2);
    fixture->update([](Editor& e, EditorContext& cx) { e.stop(cx); });
    EXPECT_FALSE(transport().playing);
}

TEST_F(EditorState, ARecordingShowsHowLongItRuns) {
    fixture->open(play::testing::session_document({session::TrackKind::Dialogue}));
    EXPECT_TRUE(transport().session);
    fixture->update([](Editor& e, EditorContext& cx) {
        // The selection is copied, changed and handed back through select. It names the session's
        // only track before start_recording is called in the same update.
        Selection selection = e.active_document()->selection;
        selection.track = (*e.active_document()->history.session()->tracks)[0]->id;
        e.select(cx, selection);
        play::start_recording(e, cx);
    });
    fixture->app.run_until_parked();
    // Stops the test here if no recording began, since the reads below depend on one; the last log
    // entry is printed to tell why.
    ASSERT_TRUE(fixture->playback->recording) << fixture->log->back();
    fixture->app.advance_clock(2500ms);
    ASSERT_TRUE(transport().recording());
    // Whole seconds, rounded down: after 2500 ms the state says 2 s, where rounding to the nearest
    // could give 3.
    EXPECT_EQ(*transport().recording_for, 2s);
    fixture->update([](Editor& e, EditorContext& cx) { play::finish_take(e, cx); });
    fixture->app.run_until_parked();
    EXPECT_FALSE(transport().recording());
}

TEST_F(EditorState, TheStripReadsTheFileAndTheSession) {
    EXPECT_FALSE(strip().file);
    EXPECT_FALSE(strip().session);
    fixture->open(play::testing::file_document(editor::testing::steady_audio(2, 4800)));
    ASSERT_TRUE(strip().file);
    EXPECT_EQ(strip().file->channels, 2u);
    EXPECT_EQ(strip().file->frames, 4800u);
    EXPECT_EQ(strip().file->tool, SpectralTool::Box);  // a new editor's
    // 4800 frames at 48 kHz last 0.1 s, which the summary shows as 0:00.
    EXPECT_EQ(summary_line(strip()), "Stereo, 48 kHz, 0:00");
    fixture->open(play::testing::session_document(
        {session::TrackKind::Dialogue, session::TrackKind::Music, session::TrackKind::Effects}));
    ASSERT_TRUE(strip().session);
    EXPECT_EQ(summary_line(strip()), "3 tracks, 48 kHz");
}

TEST_F(EditorState, TheSpectralToolIsKeptByTheEditor) {
    fixture->open(play::testing::file_document(editor::testing::steady_audio(1, 4800)));
    ui::testing::ViewHarness harness(fixture->app);
    auto window = harness.open({100, 100}, [](fw::Window&, fw::App&) { return fw::div(); });
    const SharedToolCommands commands = editor_tool_commands();
    // Starts with a tool other than Box, the one a new editor has, and comes back to Box last, so
    // each step is a real change.
    for (const SpectralTool tool :
         {SpectralTool::Outline, SpectralTool::Paint, SpectralTool::Box}) {
        commands->set_spectral_tool(tool, window.window(), fixture->app);
        EXPECT_EQ(fixture->read().spectral_tool, tool);
        EXPECT_EQ(strip().file->tool, tool);
    }
}

TEST_F(EditorState, TheChannelSwitchesChangeTheSelectionsMask) {
    fixture->open(play::testing::file_document(editor::testing::steady_audio(2, 4800)));
    ui::testing::ViewHarness harness(fixture->app);
    auto window = harness.open({100, 100}, [](fw::Window&, fw::App&) { return fw::div(); });
    const SharedToolCommands commands = editor_tool_commands();
    // Reads the mask anew on each call, as the clicks in between change the selection.
    auto mask = [&] { return fixture->read().active_document()->selection.channels; };
    commands->channel_click(0, window.window(), fixture->app);
    // Bit 0 is the left channel and bit 1 the right, so 2 leaves only the right on. Both on is
    // stored as 0 and not as 3, which is why the second click gives 0. From there a click on the
    // right leaves the left, 1.
    EXPECT_EQ(mask(), 2);  // left off: only the right on
    commands->channel_click(0, window.window(), fixture->app);
    EXPECT_EQ(mask(), 0);  // both on again
    commands->channel_click(1, window.window(), fixture->app);
    EXPECT_EQ(mask(), 1);
}

TEST_F(EditorState, TheComparisonUndoesAndRedoesTheRepair) {
    const session::document::SharedAudio audio = editor::testing::steady_audio(1, 4800, 0.5f);
    fixture->open(play::testing::file_document(audio));
    fixture->update([&](Editor& e, EditorContext&) {
        OpenDocument& document = *e.active_document();
        // Adds a second step holding the same audio, so the two sides differ in their place in the
        // history and not in their samples. Step 0 is the opened file and step 1 the repair.
        document.history.push(history::Label::fixed(app_texts::AppTexts::current().fix_recording),
                              session::document::Document(session::document::File{audio, {}}), {},
                              {});
    });
    ui::testing::ViewHarness harness(fixture->app);
    auto window = harness.open({100, 100}, [](fw::Window&, fw::App&) { return fw::div(); });
    const SharedToolCommands commands = editor_tool_commands();
    auto side = [&] { return fix_step_state(fixture->read().active_document()->history); };
    auto current = [&] { return fixture->read().active_document()->history.current(); };
    EXPECT_EQ(side(), FixStep::After);
    commands->jump_to_history_step(FixStep::After, window.window(), fixture->app);
    EXPECT_EQ(current(), 1u);  // already there: nothing
    commands->jump_to_history_step(FixStep::Before, window.window(), fixture->app);
    EXPECT_EQ(current(), 0u);
    EXPECT_EQ(side(), FixStep::Before);
    // Asking again for the side already shown must not undo any further; the same is checked for
    // After above.
    commands->jump_to_history_step(FixStep::Before, window.window(), fixture->app);
    EXPECT_EQ(current(), 0u);
    commands->jump_to_history_step(FixStep::After, window.window(), fixture->app);
    EXPECT_EQ(current(), 1u);
    EXPECT_EQ(side(), FixStep::After);
}

}  // namespace
}  // namespace sound_app::editor::view::tools
