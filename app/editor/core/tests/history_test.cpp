/*
 * Tests the undo history of an open document: when a commit adds a step, replaces the current one
 * or changes only the selection, and what undo, saving and the size budget do to the steps. A
 * table of short operation sequences runs through one parameterized test that checks the step
 * count, the current and the saved step and both counters at the end. The tests after it look at
 * what a step stores: labels, selections, times and sizes. Time is passed in as a value, so
 * nothing waits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/editor/core/open_document.hpp"
#include "app/editor/core/tests/fixtures.hpp"

namespace sound_app::editor {
namespace {

using namespace std::chrono_literals;
using testing::file_with_markers;
using testing::steady_audio;

// A state is named by `value` (the start of its one marker); the fake size
// measure reads the step's size from the marker's length, so a test can
// reach the 2 GiB budget without allocating anything.
struct Commit {
    // The defaults describe the opening state, so Commit{0, 1, 0} repeats it exactly. As the size
    // is the marker's length, a different size also makes a different state.
    std::uint64_t value = 0;
    std::uint64_t size = 1;
    std::uint64_t cursor = 0;
};
struct Coalesce {
    CoalesceKey key = 0;
    // Counted from the start of the sequence and not from the operation before.
    int at_ms = 0;
    std::uint64_t value = 0;
};
struct Undo {};
struct Redo {};
struct Save {};
using Op = std::variant<Commit, Coalesce, Undo, Redo, Save>;

// The defaults are a freshly opened document: one step, which counts as saved. `revision` moves
// with each visible change, selections included, `generation` only when the state changes.
struct Expected {
    std::size_t steps = 1;
    std::size_t current = 0;
    std::optional<std::size_t> saved_at = 0;
    std::uint64_t revision = 1;
    std::uint64_t generation = 1;
};

struct Case {
    const char* name = "";
    std::vector<Op> ops;
    Expected expected;
};

// Same object, different kind of change: the two keys must differ, or a volume change would be
// merged into a marker move.
constexpr CoalesceKey MARKER_9 = coalesce_key(9, CoalesceKind::MarkerMove);
constexpr CoalesceKey VOLUME_9 = coalesce_key(9, CoalesceKind::TrackVolume);
constexpr std::uint64_t GIB = std::uint64_t{1} << 30;

// The opening step adds nothing to the total. With sizes 1 and 2^31 - 1 the sum is therefore
// exactly 2^31 and every step stays. With 2 in place of 1 it is one byte over: dropping the
// opening step frees nothing, so the next one goes too. In the case after that, the sum 1 + 1 +
// 2^31 - 1 is also one over; two steps go, and the save marker moves from 2 to 0.
const Case CASES[] = {
    {"an equal state with an equal selection changes nothing", {Commit{0, 1, 0}}, {}},
    {"an equal state with a new selection moves only the revision",
     {Commit{0, 1, 5}},
     {.revision = 2}},
    {"a new state adds a step", {Commit{1}}, {2, 1, 0, 2, 2}},
    {"undo returns to the saved step", {Commit{1}, Undo{}}, {2, 0, 0, 3, 3}},
    {"redo moves forward again", {Commit{1}, Undo{}, Redo{}}, {2, 1, 0, 4, 4}},
    {"undo at the first step and redo at the last do nothing", {Undo{}, Redo{}}, {}},
    {"a coalescing commit right after opening pushes", {Coalesce{MARKER_9, 0, 1}}, {2, 1, 0, 2, 2}},
    {"coalescing 599 ms apart makes one step",
     {Coalesce{MARKER_9, 0, 1}, Coalesce{MARKER_9, 599, 2}},
     {2, 1, 0, 3, 3}},
    {"coalescing 600 ms apart makes two steps",
     {Coalesce{MARKER_9, 0, 1}, Coalesce{MARKER_9, 600, 2}},
     {3, 2, 0, 3, 3}},
    {"the window counts from the latest commit of the run",
     {Coalesce{MARKER_9, 0, 1}, Coalesce{MARKER_9, 599, 2}, Coalesce{MARKER_9, 1198, 3}},
     {2, 1, 0, 4, 4}},
    {"another key ends the run",
     {Coalesce{MARKER_9, 0, 1}, Coalesce{VOLUME_9, 100, 2}, Coalesce{MARKER_9, 200, 3}},
     {4, 3, 0, 4, 4}},
    {"an ordinary commit ends the run",
     {Coalesce{MARKER_9, 0, 1}, Commit{2}, Coalesce{MARKER_9, 100, 3}},
     {4, 3, 0, 4, 4}},
    {"undo and redo end the run",
     {Coalesce{MARKER_9, 0, 1}, Coalesce{MARKER_9, 100, 2}, Undo{}, Redo{},
      Coalesce{MARKER_9, 200, 3}},
     {3, 2, 0, 6, 6}},
    {"a selection-only commit keeps the run open",
     {Coalesce{MARKER_9, 0, 1}, Coalesce{MARKER_9, 100, 2}, Commit{2, 1, 7},
      Coalesce{MARKER_9, 200, 3}},
     {2, 1, 0, 5, 4}},
    {"a coalescing commit with redo steps pushes and drops them",
     {Commit{1}, Commit{2}, Undo{}, Coalesce{MARKER_9, 0, 3}},
     {3, 2, 0, 5, 5}},
    {"replacing the saved step makes the document unsaved even at the saved value",
     {Coalesce{MARKER_9, 0, 1}, Save{}, Coalesce{MARKER_9, 100, 0}},
     {2, 1, std::nullopt, 3, 3}},
    {"a push after undo drops a save point among the redo steps",
     {Commit{1}, Save{}, Undo{}, Commit{2}},
     {2, 1, std::nullopt, 4, 4}},
    {"a total of exactly 2^31 bytes keeps every step",
     {Commit{1, 1}, Commit{2, 2 * GIB - 1}},
     {3, 2, 0, 3, 3}},
    {"one byte more drops the oldest steps until the total fits",
     {Commit{1, 2}, Commit{2, 2 * GIB - 1}},
     {1, 0, std::nullopt, 3, 3}},
    {"the save marker moves down with dropped steps",
     {Commit{1, 1}, Commit{2, 1}, Save{}, Commit{3, 2 * GIB - 1}},
     {2, 1, 0, 4, 4}},
    {"the current step is never dropped, even over the budget",
     {Commit{1, 2 * GIB + 5}},
     {1, 0, std::nullopt, 2, 2}},
};

// One buffer serves all states, so they differ in their marker alone.
session::document::SharedAudio shared_audio() {
    static const session::document::SharedAudio AUDIO = steady_audio(1, 64);
    return AUDIO;
}

session::document::Document state(std::uint64_t value, std::uint64_t size) {
    return file_with_markers(shared_audio(), {value}, size);
}

// Stands in for the real size measure. It reads the first marker, so a state without markers must
// not be given to it; the previous state, which the real one compares with, is ignored.
std::uint64_t marker_length(const session::document::Document& state,
                            const session::document::Document*) {
    return std::get<session::document::File>(state.content).markers.get().front()->length;
}

OpenDocument opened() {
    return OpenDocument(state(0, 1), std::nullopt, "a", marker_length);
}

class HistorySequence : public ::testing::TestWithParam<Case> {};

TEST_P(HistorySequence, EndsWithTheExpectedStepsAndCounters) {
    OpenDocument doc = opened();
    const Instant origin{};
    Instant clock = origin;
    for (const Op& op : GetParam().ops) {
        if (const auto* commit = std::get_if<Commit>(&op)) {
            Selection selection{.start = commit->cursor, .end = commit->cursor};
            // Moves the clock on by more than the merging window of 600 ms, while a coalescing
            // operation below sets it to an absolute time. A later one can therefore turn it back:
            // after a commit at 1100 ms, the run in the selection-only case goes on at 200 ms.
            clock += 1s;
            // The assertion asks only whether the commit was accepted. The value inside, which
            // tells whether a step was added, may be false here.
            ASSERT_TRUE(doc.commit("Move", state(commit->value, commit->size), selection, clock));
        } else if (const auto* coalesce = std::get_if<Coalesce>(&op)) {
            clock = origin + std::chrono::milliseconds(coalesce->at_ms);
            ASSERT_TRUE(doc.commit_coalescing(coalesce->key, "Move marker",
                                              state(coalesce->value, 1), clock));
        } else if (std::holds_alternative<Undo>(op)) {
            doc.step(OpenDocument::Direction::Back, clock);
        } else if (std::holds_alternative<Redo>(op)) {
            doc.step(OpenDocument::Direction::Forward, clock);
        } else {
            doc.history.mark_saved();
        }
    }
    const Expected& want = GetParam().expected;
    EXPECT_EQ(doc.history.steps().size(), want.steps);
    EXPECT_EQ(doc.history.current(), want.current);
    EXPECT_EQ(doc.history.saved_at(), want.saved_at);
    EXPECT_EQ(doc.revision, want.revision);
    EXPECT_EQ(doc.generation, want.generation);
    // The current state is also reachable through the step list, and the two must agree after any
    // sequence.
    EXPECT_EQ(doc.history.current_state(), doc.history.steps()[doc.history.current()].state());
}

INSTANTIATE_TEST_SUITE_P(Table, HistorySequence, ::testing::ValuesIn(CASES), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) {
        // Test names may hold only letters, digits and underscores, so spaces and commas are
        // replaced. The cast is needed because isalnum is undefined for negative char values.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

TEST(History, UndoAfterASelectionOnlyCommitRestoresTheStepsOpeningSelection) {
    OpenDocument doc = opened();
    const Selection first{.start = 3, .end = 4};
    const Selection later{.start = 10, .end = 20};
    ASSERT_TRUE(doc.commit("Move", state(1, 1), first, Instant{}));
    // Accepted, but false: no step was added. The document takes the new selection, while the step
    // keeps the one it was made with, so redo below brings back `first` and not `later`.
    ASSERT_EQ(doc.commit("Select", state(1, 1), later, Instant{}), false);
    EXPECT_EQ(doc.selection, later);
    doc.step(OpenDocument::Direction::Back, Instant{});
    EXPECT_EQ(doc.selection, Selection{});
    doc.step(OpenDocument::Direction::Forward, Instant{});
    EXPECT_EQ(doc.selection, first);
}

TEST(History, ACoalescedStepKeepsItsFirstLabelAndSelection) {
    OpenDocument doc = opened();
    doc.set_selection({.start = 5, .end = 6});
    ASSERT_TRUE(doc.commit_coalescing(MARKER_9, "Move marker", state(1, 1), Instant{}));
    doc.set_selection({.start = 7, .end = 8});
    // 10 ms later with the same key, so this replaces the step. Its label and the selection before
    // it stay those of the first commit; the state and the selection after it are the latest.
    ASSERT_TRUE(doc.commit_coalescing(MARKER_9, "Other", state(2, 1), Instant{} + 10ms));
    const history::Step& step = doc.history.current_step();
    EXPECT_EQ(step.label.text(), "Move marker");
    EXPECT_EQ(step.selection_before(), (Selection{.start = 5, .end = 6}));
    EXPECT_EQ(step.selection_after(), (Selection{.start = 7, .end = 8}));
}

TEST(History, ChangesStampTheFirstUnjournaledTimeOnceAndTheLastEditEachTime) {
    OpenDocument doc = opened();
    const Instant first = Instant{} + 1s;
    const Instant second = Instant{} + 5s;
    ASSERT_TRUE(doc.commit("Move", state(1, 1), {}, first));
    ASSERT_TRUE(doc.commit("Move", state(2, 1), {}, second));
    // The first time tells how long changes have waited for the journal, so a later edit must not
    // push it forward.
    EXPECT_EQ(doc.journal.unjournaled_since, first);
    EXPECT_EQ(doc.last_edit, second);
}

TEST(History, ARefusedStateLeavesEverythingAlone) {
    OpenDocument doc = opened();
    std::vector<std::uint64_t> too_many(20001, 0);
    const auto result =
        doc.commit("Add", file_with_markers(shared_audio(), too_many), {.start = 1}, Instant{});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              "That would be more than one project can hold, so nothing was changed.");
    EXPECT_EQ(doc.history.steps().size(), 1u);
    EXPECT_EQ(doc.revision, 1u);
    EXPECT_EQ(doc.selection, Selection{});
    EXPECT_FALSE(doc.journal.unjournaled_since);
}

TEST(History, StandardSizesCountSharedAudioOnce) {
    const auto audio = steady_audio(2, 1000);
    OpenDocument doc(file_with_markers(audio, {}), std::nullopt, "a",
                     OpenDocument::standard_size_of());
    ASSERT_TRUE(doc.commit("Marker", file_with_markers(audio, {1, 2, 3}), {}, Instant{}));
    // A fixed 4096 bytes and 64 for each of the three new markers. The audio is the same object as
    // in the step before and adds nothing.
    EXPECT_EQ(doc.history.current_step().size, 4096u + 64 * 3);
    ASSERT_TRUE(doc.commit("Gain", file_with_markers(steady_audio(2, 1000, 0.5f), {1, 2, 3}), {},
                           Instant{}));
    // New samples count 4 bytes each: 2 channels * 1000 frames. The markers equal those of the
    // previous step and are not counted again.
    EXPECT_EQ(doc.history.current_step().size, 4096u + 4 * 2 * 1000);
    EXPECT_EQ(doc.history.total_size(), 4096u + 64 * 3 + 4096u + 4 * 2 * 1000);
}

TEST(History, AnEqualStateWithNewAudioSamplesIsNoStep) {
    // The samples are compared by value, not by the object holding them.
    OpenDocument doc = opened();
    EXPECT_EQ(doc.commit("Same", file_with_markers(steady_audio(1, 64), {0}, 1), {}, Instant{}),
              false);
}

TEST(History, DeclinedChangesCountAsSavedUntilTheNextChange) {
    OpenDocument doc = opened();
    ASSERT_TRUE(doc.commit("Move", state(1, 1), {}, Instant{}));
    EXPECT_TRUE(doc.has_unsaved_changes());
    // Ties the user's refusal to this exact generation; the next change raises the counter and the
    // document is unsaved again.
    doc.declined_generation = doc.generation;
    EXPECT_FALSE(doc.has_unsaved_changes());
    ASSERT_TRUE(doc.commit("Move", state(2, 1), {}, Instant{}));
    EXPECT_TRUE(doc.has_unsaved_changes());
    doc.step(OpenDocument::Direction::Back, Instant{});
    doc.step(OpenDocument::Direction::Back, Instant{});
    // Two steps back is the opening step, which is the saved one, so this holds although the
    // generation has moved on.
    EXPECT_FALSE(doc.has_unsaved_changes());
}

TEST(History, PunchPrerollStartsTwoSecondsEarlyButNeverBeforeZero) {
    const OpenDocument doc = opened();
    using P = OpenDocument::Punch;
    // At 48000 Hz two seconds are 96000 frames. 72000 - 96000 would be below zero and gives 0;
    // 240000 - 96000 gives 144000. With punch off, the third argument comes back unchanged.
    EXPECT_EQ(OpenDocument::punch_preroll_start(P::On, 72000, 9, doc.history), 0u);
    EXPECT_EQ(OpenDocument::punch_preroll_start(P::On, 240000, 9, doc.history), 144000u);
    EXPECT_EQ(OpenDocument::punch_preroll_start(P::Off, 240000, 9, doc.history), 9u);
}

}  // namespace
}  // namespace sound_app::editor
