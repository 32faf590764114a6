/*
 * Runs the edit helpers for files and sessions through a fixture editor and checks the reported
 * result, the history, the selection and the toasts. The callback given to a helper changes the
 * state it is handed and then returns a selection, plain success or an error text. An unchanged
 * state adds no step, a changed one adds a step or joins the current one, and an error leaves the
 * document as it was. Tests that read the captured log start capturing before they build the
 * fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/editor/commands/frame.hpp"
#include "app/editor/commands/tests/command_fixture.hpp"
#include "base/testing/captured_log/captured_log.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;
using testing::counting;
using testing::Log;
using testing::range;

// The starting NoDocument means that a test expecting another result also proves that the update
// ran and assigned it.
struct Ran {
    Edited edited = Edited::NoDocument;
    int side_effects = 0;
};

// The side-effect callback holds a reference to the local ran, so it has to run before this
// function returns in order to be counted.
Ran file_edit(CommandFixture& fixture, FileEdit edit) {
    Ran ran;
    fixture.update([&](Editor& editor, EditorContext& cx) {
        ran.edited = edit_active_file(editor, cx, "Test edit", std::move(edit),
                                      [&ran](Editor&, EditorContext&) { ++ran.side_effects; });
    });
    return ran;
}

TEST(Frame, WithoutADocumentNothingHappens) {
    base::testing_support::start_capturing_log();
    CommandFixture fixture;
    // The fixture's log and the captured program log are separate records. This clears only the
    // first, so a line logged while the fixture is built would also fail the last check.
    fixture.log->clear();
    bool edited = false;
    const Ran ran =
        file_edit(fixture, [&](session::document::File&, const Selection& s) -> EditOutcome {
            edited = true;
            return s;
        });
    EXPECT_EQ(ran.edited, Edited::NoDocument);
    EXPECT_FALSE(edited);
    EXPECT_TRUE(fixture.log->empty());
    EXPECT_TRUE(base::testing_support::take_captured_log().empty());
}

TEST(Frame, AnUnchangedStateWithTheSameSelectionAddsNothingAndRunsNoSideEffects) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 10));
    fixture.select(range(1, 2));
    const Ran ran = file_edit(
        fixture, [](session::document::File&, const Selection& s) -> EditOutcome { return s; });
    EXPECT_EQ(ran.edited, Edited::Unchanged);
    EXPECT_EQ(ran.side_effects, 0);
    // The one step is the state the document was opened with.
    EXPECT_EQ(fixture.steps(), 1u);
}

TEST(Frame, AnUnchangedStateWithANewSelectionStoresOnlyTheSelection) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 10));
    // Both counters are read after opening, so the checks are relative: storing a selection raises
    // revision by exactly one and leaves generation alone.
    const std::uint64_t revision = fixture.document().revision;
    const std::uint64_t generation = fixture.document().generation;
    const Ran ran = file_edit(
        fixture,
        [](session::document::File&, const Selection&) -> EditOutcome { return range(3, 4); });
    EXPECT_EQ(ran.edited, Edited::Unchanged);
    EXPECT_EQ(ran.side_effects, 0);
    EXPECT_EQ(fixture.document().selection, range(3, 4));
    EXPECT_EQ(fixture.document().revision, revision + 1);
    EXPECT_EQ(fixture.document().generation, generation);
}

TEST(Frame, AnEditThatShortensTheFileHoldsTheSelectionWithinIt) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 10));
    const Ran ran =
        file_edit(fixture, [](session::document::File& file, const Selection&) -> EditOutcome {
            file.audio = *session::document::AudioData::create(48000, counting(1, 4));
            // The file now has 4 frames, so both ends of 6 to 9 lie past its end. Each is held at
            // 4, which gives the empty selection 4 to 4 instead of a refusal.
            return range(6, 9);
        });
    EXPECT_EQ(ran.edited, Edited::Added);
    EXPECT_EQ(ran.side_effects, 1);
    EXPECT_EQ(fixture.document().selection, range(4, 4));
    EXPECT_EQ(fixture.history().current_step().label.text(), "Test edit");
}

TEST(Frame, ARefusedEditLogsAndShowsItsReasonAndChangesNothing) {
    base::testing_support::start_capturing_log();
    CommandFixture fixture;
    fixture.open_file(counting(1, 10));
    fixture.select(range(1, 2));
    // Both logs are emptied after the setup, so the single record expected below can come only
    // from the refused edit.
    fixture.log->clear();
    (void)base::testing_support::take_captured_log();
    const Ran ran =
        file_edit(fixture, [](session::document::File& file, const Selection&) -> EditOutcome {
            // The audio is replaced before the refusal on purpose: the 10 samples found afterwards
            // show that changes to the handed file are dropped when the callback returns an error.
            file.audio = *session::document::AudioData::create(48000, counting(1, 4));
            return std::unexpected("over a limit");
        });
    EXPECT_EQ(ran.edited, Edited::Refused);
    EXPECT_EQ(ran.side_effects, 0);
    EXPECT_EQ(fixture.steps(), 1u);
    EXPECT_EQ(fixture.samples()[0].size(), 10u);
    EXPECT_EQ(fixture.document().selection, range(1, 2));
    EXPECT_TRUE(fixture.toasted("over a limit"));
    const auto records = base::testing_support::take_captured_log();
    // This must stop the test on a mismatch, because the checks below index the first record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, base::log::Level::Info);
    EXPECT_EQ(records[0].target, "sound_app::editor");
    EXPECT_EQ(records[0].message, "an edit was refused: over a limit");
}

TEST(Frame, AFileEditOnASessionIsRefusedWithThatDidNotWork) {
    CommandFixture fixture;
    fixture.open_session(editor::testing::session_of({{{0, 100}}}));
    // The callback would succeed, so the refusal comes from the document being a session, and the
    // toast is the general text.
    const Ran ran = file_edit(
        fixture, [](session::document::File&, const Selection& s) -> EditOutcome { return s; });
    EXPECT_EQ(ran.edited, Edited::Refused);
    EXPECT_TRUE(fixture.toasted("That did not work."));
}

TEST(Frame, ASessionEditTakesItsSelectionAsItIs) {
    CommandFixture fixture;
    fixture.open_session(editor::testing::session_of({{{0, 100}}}));
    Edited edited = Edited::NoDocument;
    fixture.update([&](Editor& editor, EditorContext& cx) {
        edited = edit_active_session(
            editor, cx, "Rename", [](session::Session& session, const Selection&) -> EditOutcome {
                session::Track::make_mut(session.tracks_mut()[0]).name = "Voice";
                // This lies far beyond the 100 the session was built with and is kept as given,
                // whereas a file edit holds its selection to the file's length.
                return range(900000, 900001);
            });
    });
    EXPECT_EQ(edited, Edited::Added);
    EXPECT_EQ((*fixture.history().session()->tracks)[0]->name, "Voice");
    EXPECT_EQ(fixture.document().selection, range(900000, 900001));
}

// Sets the first track's name through the coalescing session edit.
Edited rename(CommandFixture& fixture, CoalesceKey key, std::string name) {
    // The coalescing callback returns only success or an error text, so this edit hands back no
    // selection.
    Edited edited = Edited::NoDocument;
    fixture.update([&](Editor& editor, EditorContext& cx) {
        edited = edit_active_session_coalescing(
            editor, cx, key, "Rename",
            [&](session::Session& session) -> std::expected<void, std::string> {
                session::Track::make_mut(session.tracks_mut()[0]).name = name;
                return {};
            });
    });
    return edited;
}

TEST(Frame, ContinuousEditsWithinSixHundredMillisecondsMakeOneStep) {
    using std::chrono::milliseconds;
    CommandFixture fixture;
    fixture.open_session(editor::testing::session_of({{{0, 100}}, {{0, 100}}}));
    // The keys are 257 and 513: the same low byte with different upper bits. Edits join only when
    // their keys are equal.
    const CoalesceKey volume_of_1 = (1u << 8) | 1u;
    const CoalesceKey volume_of_2 = (2u << 8) | 1u;
    rename(fixture, volume_of_1, "a");
    // After 599 ms "b" joins the step of "a", so the opening state and one edit make 2 steps.
    fixture.app.advance_clock(milliseconds(599));
    rename(fixture, volume_of_1, "b");
    EXPECT_EQ(fixture.steps(), 2u);
    // With a gap of 600 ms "c" no longer joins and becomes the third step.
    fixture.app.advance_clock(milliseconds(600));
    rename(fixture, volume_of_1, "c");
    EXPECT_EQ(fixture.steps(), 3u);
    // The clock has not moved since "c", so the key alone keeps this edit apart.
    rename(fixture, volume_of_2, "d");  // another control
    EXPECT_EQ(fixture.steps(), 4u);
    // Undo moves from index 3 back to 2. The next edit has the key of "d" and no time has passed,
    // yet it does not join: it replaces the undone step at index 3, so the count stays at 4.
    // Joining would have left the current index at 2.
    fixture.act(sound::Undo{});
    rename(fixture, volume_of_2, "e");  // after an undo
    EXPECT_EQ(fixture.steps(), 4u);
    EXPECT_EQ(fixture.history().current(), 3u);
    EXPECT_EQ((*fixture.history().session()->tracks)[0]->name, "e");
}

TEST(Frame, ARefusedContinuousEditShowsItsTextWithoutALogLine) {
    base::testing_support::start_capturing_log();
    CommandFixture fixture;
    fixture.open_file(counting(1, 10));
    (void)base::testing_support::take_captured_log();
    // The open document is a file, so the session edit is refused. The user still gets the toast,
    // but no record is logged.
    EXPECT_EQ(rename(fixture, 7, "x"), Edited::Refused);
    EXPECT_TRUE(fixture.toasted("That did not work."));
    EXPECT_TRUE(base::testing_support::take_captured_log().empty());
    EXPECT_EQ(fixture.steps(), 1u);
}

}  // namespace
}  // namespace sound_app::editor::commands
