/*
 * Drives the editing commands through CommandFixture::act and checks the samples, the selection,
 * the markers, the clipboard and the history they leave. Files are mostly filled by counting(), so
 * the expected values show directly which frames were removed, moved or mixed. Edits common to
 * files run from a table and are undone and redone; special cases, sessions and refusals have
 * tests of their own. Tests that care about the guide must call start_guide before the command,
 * because the names are collected in the app's global state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/commands/tests/command_fixture.hpp"
#include "app/editor/core/guide_state.hpp"
#include "base/testing/captured_log/captured_log.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;
using testing::counting;
using testing::Log;
using testing::range;
using testing::Samples;

// A guide that notes every action the editor reports.
void start_guide(fw::App& app) {
    // Replaces the whole global state, so the guide starts with no action performed.
    app.set_global(guides::GuideState{
        .active = guides::ActiveGuide{std::make_shared<const std::string>("sound-edit"), {}}});
}
// The guide must still be active, as its state is read without a check. The set is returned as a
// copy, in which repeated reports of one action show once.
std::set<std::string, std::less<>> guide_heard(fw::App& app) {
    return app.global<guides::GuideState>().active->performed;
}

struct FileEditCase {
    const char* name;
    // Boxed, so that actions of different types fit in one table.
    fw::BoxedAction action;
    Selection before;
    std::string_view label;
    // Frames of channel 0 afterwards (the file is 10 frames, 0..9).
    std::vector<float> left;
    // The selection expected after the edit, in frames of the edited file.
    std::uint64_t start_after;
    std::uint64_t end_after;
};

// All rows edit frames 2, 3 and 4. Cut and Delete close the gap and leave a cursor at 2. Crop
// keeps just these frames, which are then numbered from 0, so its selection is 0 to 3. Silence
// alone keeps the length and the selection.
const FileEditCase FILE_EDITS[] = {
    {"cut", sound::Cut{}, range(2, 5), "Cut", {0, 1, 5, 6, 7, 8, 9}, 2, 2},
    {"delete", sound::Delete{}, range(2, 5), "Delete", {0, 1, 5, 6, 7, 8, 9}, 2, 2},
    {"crop", sound::Crop{}, range(2, 5), "Keep only the selection", {2, 3, 4}, 0, 3},
    {"silence", sound::Silence{}, range(2, 5), "Make silent", {0, 1, 0, 0, 0, 5, 6, 7, 8, 9}, 2, 5},
};

class FileEdits : public ::testing::TestWithParam<FileEditCase> {};

// Runs each row through edit, undo and redo on a fresh editor.
TEST_P(FileEdits, EditAsOneStepThatUndoesToTheIdenticalState) {
    const FileEditCase& edit = GetParam();
    CommandFixture fixture;
    fixture.open_file(counting(2, 10));
    // Holds on to the shared audio itself, so that the check after the undo can compare pointers.
    const auto original = fixture.history().audio_file()->audio;
    Selection before = edit.before;
    // Selects the first channel only; the comparison after the undo covers this mask along with
    // the range.
    before.channels = 1;
    fixture.select(before);

    ASSERT_TRUE(fixture.act(*edit.action));
    // One step for the opened file and exactly one for the edit.
    ASSERT_EQ(fixture.steps(), 2u);
    EXPECT_EQ(fixture.history().current_step().label.text(), edit.label);
    EXPECT_EQ(fixture.samples()[0], edit.left);
    EXPECT_EQ(fixture.document().selection.start, edit.start_after);
    EXPECT_EQ(fixture.document().selection.end, edit.end_after);

    ASSERT_TRUE(fixture.act(sound::Undo{}));
    // The very state of before: the same shared audio, not an equal copy.
    EXPECT_EQ(fixture.history().audio_file()->audio, original);
    EXPECT_EQ(fixture.document().selection, before);
    ASSERT_TRUE(fixture.act(sound::Redo{}));
    EXPECT_EQ(fixture.samples()[0], edit.left);
}

// The row's name becomes the end of the test's name, so a new row needs a unique name of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, FileEdits, ::testing::ValuesIn(FILE_EDITS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileEdits, SilenceKeepsTheChannelsOutsideTheMask) {
    CommandFixture fixture;
    fixture.open_file(counting(2, 10));
    Selection only_right = range(0, 10);
    // The mask has one bit per channel: 2 is the second channel alone, so the first must come
    // through unchanged.
    only_right.channels = 2;
    fixture.select(only_right);
    fixture.act(sound::Silence{});
    EXPECT_EQ(fixture.samples()[0], counting(2, 10)[0]);
    EXPECT_EQ(fixture.samples()[1], std::vector<float>(10, 0.0f));
}

TEST(FileEdits, CursorCommandsDoNothing) {
    for (const fw::BoxedAction& action :
         {fw::BoxedAction(sound::Cut{}), fw::BoxedAction(sound::Copy{}),
          fw::BoxedAction(sound::Delete{}), fw::BoxedAction(sound::Crop{}),
          fw::BoxedAction(sound::Silence{})}) {
        // A new fixture for each action, so that a clipboard or step left by one can't hide or
        // cause the failure of another.
        CommandFixture fixture;
        fixture.open_file(counting(1, 10));
        // Start and end are equal, so nothing is selected. These commands then neither add a step
        // nor show a toast nor touch the clipboard.
        fixture.select(range(4, 4));
        fixture.act(*action);
        EXPECT_EQ(fixture.steps(), 1u) << action->name();
        EXPECT_TRUE(fixture.log->empty()) << action->name();
        EXPECT_EQ(fixture.read().clipboard.audio, nullptr) << action->name();
    }
}

TEST(Cut, FillsTheClipboardOnlyWhenAStepWasAddedAndTellsTheGuide) {
    CommandFixture fixture;
    start_guide(fixture.app);
    fixture.open_file(counting(2, 10));
    fixture.select(range(3, 6));
    fixture.act(sound::Cut{});
    const auto& clip = fixture.read().clipboard.audio;
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels()[0], (std::vector<float>{3, 4, 5}));
    EXPECT_EQ(clip->channels()[1], (std::vector<float>{1003, 1004, 1005}));
    // Cut fills the clipboard like Copy but without Copy's toast, and the guide hears only "cut".
    EXPECT_FALSE(fixture.toasted("Copied."));
    EXPECT_EQ(guide_heard(fixture.app), (std::set<std::string, std::less<>>{"cut"}));

    // Cut then paste at the start puts the frames back in front.
    fixture.select(range(0, 0));
    // The cut left 0, 1, 2, 6, 7, 8, 9, and the three frames of the clipboard go in before frame
    // 0.
    fixture.act(sound::Paste{});
    EXPECT_EQ(fixture.samples()[0], (std::vector<float>{3, 4, 5, 0, 1, 2, 6, 7, 8, 9}));
    EXPECT_EQ(fixture.history().current_step().label.text(), "Paste");
}

TEST(Cut, InASessionDeletesTheSelectedClipsAndKeepsTheClipboard) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 10));
    fixture.select(range(0, 2));
    // Fills the clipboard from a file first; with an empty one the test could not tell whether the
    // cut in the session left it alone.
    fixture.act(sound::Copy{});
    const auto clip = fixture.read().clipboard.audio;
    fixture.open_session(editor::testing::session_of({{{0, 100}, {200, 100}}}));
    Selection both;
    // Clips are selected by id, so the ids are collected from the first track before the cut.
    for (const auto& c : *(*fixture.history().session()->tracks)[0]->clips) {
        both.clips.push_back(c->id);
    }
    fixture.select(both);
    fixture.act(sound::Cut{});
    EXPECT_EQ(fixture.history().current_step().label.text(), "Delete clip");
    EXPECT_TRUE((*fixture.history().session()->tracks)[0]->clips->empty());
    // The same pointer as before, so the clipboard was not even replaced by an equal copy.
    EXPECT_EQ(fixture.read().clipboard.audio, clip);
}

TEST(Crop, KeepsTheSelectionAndMovesTheMarkersWithIt) {
    CommandFixture fixture;
    start_guide(fixture.app);
    // 10 s at 8000 Hz; markers at 2 s and 5 s; 1 s to 3 s kept.
    fixture.open_file(counting(1, 80000), 8000, {16000, 40000});
    // Frames 8000 to 24000 are kept. The marker at 16000 moves to 16000 - 8000 = 8000, and the one
    // at 40000 lies outside and is dropped.
    fixture.select(range(8000, 24000));
    fixture.act(sound::Crop{});
    const auto& file = *fixture.history().audio_file();
    EXPECT_EQ(file.audio->frames(), 16000u);
    ASSERT_EQ(file.markers->size(), 1u);
    EXPECT_EQ((*file.markers)[0]->start, 8000u);
    EXPECT_EQ(fixture.document().selection, range(0, 16000));
    // One crop is reported under two names, so a guide waiting for either of them moves on.
    EXPECT_EQ(guide_heard(fixture.app), (std::set<std::string, std::less<>>{"crop", "trim"}));
}

TEST(InsertSilence, InsertsOneSecondAtTheCursorAndSelectsIt) {
    CommandFixture fixture;
    fixture.open_file(counting(2, 10), 44100, {5});
    fixture.select(range(3, 3));
    fixture.act(sound::InsertSilence{});
    const auto& file = *fixture.history().audio_file();
    // One second is as many frames as the file's rate: 44100 more than the 10 it had.
    EXPECT_EQ(file.audio->frames(), 44110u);
    EXPECT_EQ(fixture.samples()[1][2], 1002.0f);
    EXPECT_EQ(fixture.samples()[1][3], 0.0f);
    // The silence fills frames 3 to 44102. Frame 44103 holds the old frame 3, which is 1003 in the
    // second channel.
    EXPECT_EQ(fixture.samples()[1][44102], 0.0f);
    EXPECT_EQ(fixture.samples()[1][44103], 1003.0f);
    // The marker stood after the cursor, so it moves along with the audio it marks.
    EXPECT_EQ((*file.markers)[0]->start, 5u + 44100u);
    EXPECT_EQ(fixture.document().selection, range(3, 44103));
    EXPECT_EQ(fixture.history().current_step().label.text(), "Insert silence");
}

TEST(Paste, WithAnEmptyClipboardSaysSoEvenWithoutADocument) {
    for (const fw::BoxedAction& action :
         {fw::BoxedAction(sound::Paste{}), fw::BoxedAction(sound::MixPaste{})}) {
        CommandFixture fixture;
        // No document is open here, so the message about the clipboard has to come before any need
        // for one.
        fixture.act(*action);
        EXPECT_TRUE(fixture.toasted("Nothing has been copied yet.")) << action->name();
    }
}

TEST(Paste, OverNearTheEndLengthensTheFile) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 10));
    fixture.select(range(0, 4));
    fixture.act(sound::Copy{});
    EXPECT_TRUE(fixture.toasted("Copied."));
    fixture.select(range(8, 8));
    fixture.act(sound::MixPaste{});
    // The clip 0, 1, 2, 3 goes in at frame 8: 8 + 0 = 8 and 9 + 1 = 10 are mixed, and 2 and 3 land
    // past the old end, so 10 frames become 12.
    EXPECT_EQ(fixture.samples()[0], (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 2, 3}));
    EXPECT_EQ(fixture.history().current_step().label.text(), "Paste over");
}

TEST(Paste, OfAStereoClipIntoAFileOfFourChannelsIsRefusedWithItsReason) {
    base::testing_support::start_capturing_log();
    CommandFixture fixture;
    fixture.open_file(counting(2, 10));
    fixture.select(range(0, 4));
    fixture.act(sound::Copy{});
    // The clipboard belongs to the editor and not to the document, so the stereo clip is still
    // there when the second file becomes active.
    fixture.open_file(counting(4, 10));
    fixture.log->clear();
    (void)base::testing_support::take_captured_log();
    fixture.act(sound::Paste{});
    EXPECT_EQ(fixture.steps(), 1u);
    EXPECT_TRUE(fixture.toasted("invalid request: mono or stereo only"));
    auto records = base::testing_support::take_captured_log();
    // Other parts of the program may log as well, so only the editor's records are counted.
    std::erase_if(records, [](const auto& r) { return r.target != "sound_app::editor"; });
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].target, "sound_app::editor");
    // The log carries the same reason as the toast, after a fixed beginning.
    EXPECT_EQ(records[0].message, "an edit was refused: invalid request: mono or stereo only");
}

TEST(SelectAll, SelectsTheWholeFileKeepingItsMask) {
    CommandFixture fixture;
    fixture.open_file(counting(2, 10));
    Selection before = range(2, 3);
    before.channels = 2;
    // The band is expected to go while the channel mask stays: the selection compared below has a
    // mask but no band.
    before.band = Band{100.0f, 200.0f};
    fixture.select(before);
    fixture.act(sound::SelectAll{});
    Selection expected = range(0, 10);
    expected.channels = 2;
    EXPECT_EQ(fixture.document().selection, expected);
    // Selecting is no edit, so the history still has just the opened state.
    EXPECT_EQ(fixture.steps(), 1u);
}

TEST(SelectAll, SelectsEveryClipOfASessionInTrackOrder) {
    CommandFixture fixture;
    fixture.open_session(editor::testing::session_of({{{0, 100}}, {{50, 100}, {300, 10}}}));
    fixture.act(sound::SelectAll{});
    std::vector<std::uint64_t> expected;
    // Walks the tracks from first to last and the clips within each, which is the order the
    // selection must have.
    for (const auto& track : *fixture.history().session()->tracks) {
        for (const auto& clip : *track->clips) {
            expected.push_back(clip->id);
        }
    }
    EXPECT_EQ(fixture.document().selection.clips, expected);
    // Makes sure that the comparison above was not between two empty lists.
    EXPECT_EQ(expected.size(), 3u);
}

TEST(Split, WithNoClipUnderThePlayheadSaysSo) {
    CommandFixture fixture;
    fixture.open_session(editor::testing::session_of({{{0, 100}}}));
    // The clip covers frames 0 to 100, so 500 is past its end and 40, used below, is inside.
    fixture.set_playhead(500);
    fixture.act(sound::Split{});
    EXPECT_TRUE(fixture.toasted("No clip under the playhead to split."));
    fixture.set_playhead(40);
    fixture.act(sound::Split{});
    EXPECT_EQ(fixture.history().current_step().label.text(), "Split");
    EXPECT_EQ((*fixture.history().session()->tracks)[0]->clips->size(), 2u);
    fixture.act(sound::Undo{});
    EXPECT_EQ((*fixture.history().session()->tracks)[0]->clips->size(), 1u);
}

TEST(Undo, DoesNothingWhileAGestureIsInProgress) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 10));
    fixture.select(range(2, 5));
    fixture.act(sound::Delete{});
    // Any value in drag stands for a gesture under way; what it holds does not matter here.
    fixture.update([](Editor& editor, EditorContext&) { editor.drag.emplace(); });
    fixture.act(sound::Undo{});
    // Steps are counted from 0, so 1 is the Delete, which has not been undone.
    EXPECT_EQ(fixture.history().current(), 1u);
}

// Each Cancel deals with one thing only, in the order preview, guide, selection, so three are
// needed to get through all of them.
TEST(Cancel, StopsAPreviewFirstThenEndsTheGuideThenDeselects) {
    CommandFixture fixture;
    start_guide(fixture.app);
    fixture.open_file(counting(1, 10));
    fixture.select(range(2, 5));
    fixture.update([](Editor& editor, EditorContext&) { editor.player.preview_playing = true; });

    fixture.act(sound::Cancel{});
    // The whole log is compared, so stopping the preview must be the only thing noted.
    EXPECT_EQ(*fixture.log, (Log{"stop preview"}));
    EXPECT_EQ(fixture.document().selection, range(2, 5));
    EXPECT_TRUE(fixture.app.global<guides::GuideState>().active.has_value());

    fixture.act(sound::Cancel{});
    EXPECT_FALSE(fixture.app.global<guides::GuideState>().active.has_value());
    EXPECT_EQ(fixture.document().selection, range(2, 5));

    fixture.act(sound::Cancel{});
    // Deselecting leaves a cursor at the old start instead of moving to frame 0.
    EXPECT_EQ(fixture.document().selection, range(2, 2));
}

}  // namespace
}  // namespace sound_app::editor::commands
