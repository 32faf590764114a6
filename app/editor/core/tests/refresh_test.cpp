/*
 * Checks what an Editor does to the selection, the view, the meters and the background jobs when a
 * document is opened, edited, undone or closed. A test drives its Fixture through update(), which
 * hands a lambda the editor and its context, then reads the active document back or looks into the
 * log that the faked services write. A job only shows up there as a request, so a test plays its
 * completion itself by calling a store or report method with the document's id. Until that call is
 * made the job counts as running, which decides whether a later refresh may ask for another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/core/tests/fixtures.hpp"

namespace sound_app::editor {
namespace {

using testing::EditorFixture;
using testing::file_with_markers;
using testing::Log;
using testing::steady_audio;

struct Fixture : EditorFixture {
    // Opens a one-channel file of `frames` frames.
    void open_file(std::uint64_t frames) {
        update([&](Editor& editor, EditorContext& cx) {
            editor.push_document(cx,
                                 OpenDocument(file_with_markers(steady_audio(1, frames), {}),
                                              std::nullopt, "a", OpenDocument::standard_size_of()),
                                 OpenDocument::NO_TASK);
        });
    }
    // Opens a session saved at "/music/show.zsound" whose media 1..count
    // no clip uses yet.
    void open_session(std::uint64_t count) {
        // The session gets media but no clips or tracks, so what the tests see comes from loading
        // and peaks alone.
        session::Session session(48000);
        std::vector<session::MediaRef> media;
        // Ids are set by hand and start at 1, so a test can name a medium by a literal id.
        for (std::uint64_t id = 1; id <= count; ++id) {
            session::MediaRef ref;
            ref.id = id;
            ref.path = "/music/" + std::to_string(id) + ".wav";
            media.push_back(std::move(ref));
        }
        session.media = session::into_shared(std::move(media));
        update([&](Editor& editor, EditorContext& cx) {
            editor.push_document(
                cx,
                OpenDocument(session::document::Document(std::move(session)), "/music/show.zsound",
                             "show", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
        });
    }
    const OpenDocument& active() const { return *read().active_document(); }
    // Records `state` as one history step with the selection kept, then runs the refresh whose
    // effects the tests look at. A refused commit fails the assertion, which leaves only the
    // lambda: the refresh is skipped while the calling test runs on.
    void commit_state(session::document::Document state) {
        update([&](Editor& editor, EditorContext& cx) {
            ASSERT_TRUE(editor.active_document()->commit(
                "Edit", std::move(state), editor.active_document()->selection, app.now()));
            editor.refresh_after_edit(cx);
        });
    }
    void undo() {
        update([](Editor& editor, EditorContext& cx) {
            editor.step_history(cx, Editor::HistoryMove::Undo);
        });
    }
    // Matches by prefix, so "file peaks" counts the requests for any audio, while a longer prefix
    // narrows it to one document or text.
    std::size_t count(const std::string& prefix) const {
        return static_cast<std::size_t>(std::ranges::count_if(
            *log, [&](const std::string& line) { return line.starts_with(prefix); }));
    }
};

// `start` and `end` are what the test passes to select(); the `stored_` pair is what the document
// must hold afterwards.
struct SelectCase {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t stored_start = 0;
    std::uint64_t stored_end = 0;
};

TEST(Select, ASingleFileSelectionIsClampedToTheFile) {
    // The file has 1000 frames. 100..50 has its end raised to the start and becomes the empty
    // 100..100, 2000..3000 collapses to 1000..1000, and 900..1500 loses only the part past the
    // end. A new fixture per case keeps one selection from influencing the next.
    for (const SelectCase c : {SelectCase{100, 50, 100, 100}, SelectCase{2000, 3000, 1000, 1000},
                               SelectCase{10, 20, 10, 20}, SelectCase{900, 1500, 900, 1000}}) {
        Fixture fx;
        fx.open_file(1000);
        fx.update([&](Editor& editor, EditorContext& cx) {
            editor.select(cx, {.start = c.start, .end = c.end, .channels = 1});
        });
        EXPECT_EQ(fx.active().selection.start, c.stored_start) << c.start << ".." << c.end;
        EXPECT_EQ(fx.active().selection.end, c.stored_end) << c.start << ".." << c.end;
        EXPECT_EQ(fx.active().selection.channels, 1);
    }
}

// A session is not a limit for its selection: this one holds no clips and was given no track 4,
// yet both the span and the track id must come back as passed.
TEST(Select, ASessionSelectionPastItsEndIsStoredUnchanged) {
    Fixture fx;
    fx.open_session(0);
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.select(cx, {.track = 4, .start = 5000, .end = 9000});
    });
    EXPECT_EQ(fx.active().selection, (Selection{.track = 4, .start = 5000, .end = 9000}));
}

TEST(Select, SelectingTheSameSelectionAgainKeepsTheRevision) {
    Fixture fx;
    fx.open_file(1000);
    // Returns the revision as it stands after the call, so equal results mean that the second call
    // was recognised as no change.
    const auto select = [&] {
        fx.update(
            [](Editor& editor, EditorContext& cx) { editor.select(cx, {.start = 1, .end = 2}); });
        return fx.active().revision;
    };
    const auto first = select();
    EXPECT_EQ(select(), first);
    // Selecting leaves the content alone, so the generation stays at its opening value.
    EXPECT_EQ(fx.active().generation, 1u);
}

// The scroll is the frame at the left edge, and its limit is the file's length less half the view.
// The first commit gives 500000 - 102400 = 397600; the second would give 50000 - 102400, which is
// negative, so the scroll stops at 0.
TEST(Refresh, AShorterFileBringsTheScrollBackSoItsEndIsAtMostMidView) {
    Fixture fx;
    fx.open_file(1'000'000);
    fx.update(
        [](Editor& editor, EditorContext&) { editor.active_document()->view.scroll = 900'000; });
    // 800 px at 256 frames per pixel show 204800 frames; half is 102400.
    fx.commit_state(file_with_markers(steady_audio(1, 500'000, 0.5f), {}));
    EXPECT_EQ(fx.active().view.scroll, 500'000.0 - 102'400.0);
    fx.commit_state(file_with_markers(steady_audio(1, 50'000, 0.5f), {}));
    EXPECT_EQ(fx.active().view.scroll, 0.0);
    EXPECT_FALSE(fx.active().journal.kept_safe);
}

// The meters belong to the editor and not to a document, so opening another document has to clear
// them; otherwise the old readings would stand beside content they were not measured on.
TEST(Refresh, AnotherDocumentDoesNotShowTheLiveLoudnessOfWhatPlayedBefore) {
    Fixture fx;
    fx.open_file(48'000);
    fx.update([](Editor& editor, EditorContext&) {
        editor.meters.momentary = -13.1;
        editor.meters.short_term = -13.4;
        editor.meters.integrated = -13.6;
    });
    fx.open_session(0);
    EXPECT_FALSE(fx.read().meters.momentary);
    EXPECT_FALSE(fx.read().meters.short_term);
    EXPECT_FALSE(fx.read().meters.integrated);
}

struct EdgeCase {
    ViewEdge edge = ViewEdge::None;
    double scroll_after = 0.0;
};

TEST(Refresh, ADragAtAnEdgeScrollsByFourPercentOfTheSpanThatWay) {
    // span 204800 frames; 4 % of it is 8192.
    for (const EdgeCase c :
         {EdgeCase{ViewEdge::None, 100'000.0}, EdgeCase{ViewEdge::Right, 108'192.0},
          EdgeCase{ViewEdge::Left, 91'808.0}}) {
        Fixture fx;
        // The file is long enough to leave room on both sides of frame 100000, so no clamp hides
        // the size of the step.
        fx.open_file(10'000'000);
        fx.update([&](Editor& editor, EditorContext& cx) {
            editor.active_document()->view.scroll = 100'000;
            editor.scroll_at_edge(cx, c.edge);
        });
        EXPECT_EQ(fx.active().view.scroll, c.scroll_after) << static_cast<int>(c.edge);
    }
}

// The frame at the fraction goes to the middle, so half a view is taken off to get the left edge:
// 0.5 of 10000000 gives 5000000 - 102400 = 4897600.
TEST(Refresh, ScrollToFractionCentresTheFrameAtTheSameFraction) {
    Fixture fx;
    fx.open_file(10'000'000);
    fx.update([](Editor& editor, EditorContext& cx) { editor.scroll_to_fraction(cx, 0.5); });
    EXPECT_EQ(fx.active().view.scroll, 5'000'000.0 - 102'400.0);
    fx.update([](Editor& editor, EditorContext& cx) { editor.scroll_to_fraction(cx, 1.0); });
    EXPECT_EQ(fx.active().view.scroll, 10'000'000.0 - 102'400.0);  // the clamp's limit
}

TEST(Peaks, AMarkerUndoKeepsTheAudioSoNoPeaksJobStarts) {
    Fixture fx;
    fx.open_file(1000);
    EXPECT_EQ(*fx.log, (Log{"file peaks 1 of 1000"}));
    // Keeps the very audio object the document opened with, not an equal copy, because the marker
    // edit below has to reuse it. std::get throws if the content is not a single file.
    const auto opened =
        std::get<session::document::File>(fx.active().history.current_state().content).audio;
    fx.update([&](Editor& editor, EditorContext& cx) {
        // Ends the job that opening started. Without this the running job alone would hold back a
        // second one, and the count at the end would prove nothing about shared audio.
        editor.store_file_peaks(cx, 1, opened, nullptr);
    });
    fx.commit_state(file_with_markers(opened, {5}));
    fx.undo();
    EXPECT_EQ(fx.count("file peaks"), 1u);
}

// Opening asks for the first job, the edit to 800 frames for the second, and the undo for the
// third, since the audio it brings back is no longer the one whose peaks were stored last. Each
// job is completed before the next change so that it cannot block the next request.
TEST(Peaks, UndoingAnAudioEditBringsBackAudioThatNeedsOneJob) {
    Fixture fx;
    fx.open_file(1000);
    const auto opened =
        std::get<session::document::File>(fx.active().history.current_state().content).audio;
    const auto louder = steady_audio(1, 800, 0.5f);
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.store_file_peaks(cx, 1, opened, nullptr);
    });
    fx.commit_state(file_with_markers(louder, {}));
    EXPECT_EQ(fx.log->back(), "graph");
    EXPECT_EQ(fx.count("file peaks"), 2u);  // the new audio's
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.store_file_peaks(cx, 1, louder, nullptr);  // its completion asks again: nothing
    });
    EXPECT_EQ(fx.count("file peaks"), 2u);
    fx.undo();
    EXPECT_EQ(fx.count("file peaks"), 3u);
    // The peaks request stands just before the last entry because the refresh asks for the graph
    // after the peaks.
    EXPECT_EQ(fx.log->at(fx.log->size() - 2), "file peaks 1 of 1000");
}

// The job from opening is left uncompleted. The edit brings new audio, but the refresh sees the
// pending flag and does not start a job beside the running one.
TEST(Peaks, WhileAJobRunsNoSecondOneStarts) {
    Fixture fx;
    fx.open_file(1000);
    fx.commit_state(file_with_markers(steady_audio(1, 800, 0.5f), {}));
    EXPECT_EQ(fx.count("file peaks"), 1u);
    EXPECT_TRUE(fx.active().caches.peaks_pending);
}

TEST(SessionMedia, MissingFilesAreReportedOnceAndNotLoadedAgain) {
    Fixture fx;
    fx.open_session(2);
    EXPECT_EQ(*fx.log, (Log{"load media 1 in /music"}));
    fx.update(
        [](Editor& editor, EditorContext& cx) { editor.report_missing_files(cx, 1, {2}, {1}); });
    EXPECT_EQ(fx.count("sticky toast Some audio files were not found."), 1u);
    // Ids from both lists count as failed, in the order of the arguments; that record keeps the
    // next refresh from loading them again.
    EXPECT_EQ(fx.active().caches.failed_media, (std::vector<std::uint64_t>{2, 1}));
    fx.update([](Editor& editor, EditorContext& cx) { editor.refresh_after_edit(cx); });
    EXPECT_EQ(fx.count("load media"), 1u);  // every media is either failed or loaded
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.report_missing_files(cx, 1, {2}, {});  // a later load: no second toast
    });
    EXPECT_EQ(fx.count("sticky toast"), 1u);
}

TEST(SessionMedia, DecodedMediaWithoutPeaksGetOneJobInMediaOrder) {
    Fixture fx;
    fx.open_session(3);
    fx.update([&](Editor& editor, EditorContext& cx) {
        auto& render_state = *editor.active_document()->caches.render_state;
        // Inserted as 3 before 1 to show that the job's order follows the session's media list and
        // not the order of decoding.
        for (const std::uint64_t id : {3, 1}) {
            render_state.cache.insert(id, steady_audio(1, 10)->shared_buffer());
        }
        // Reporting the failure of medium 2 also schedules the peaks, which leaves 2 out and asks
        // for 1 and 3 together.
        editor.report_missing_files(cx, 1, {2}, {});
    });
    EXPECT_EQ(fx.count("media peaks 1: 1 3"), 1u);
    fx.update([](Editor& editor, EditorContext& cx) {
        // Null peaks still count as an answer, so scheduling again finds nothing to ask for.
        editor.store_media_peaks(cx, 1, {{1, nullptr}, {3, nullptr}});
        editor.schedule_peaks(cx);
    });
    EXPECT_EQ(fx.count("media peaks"), 1u);
}

// close_document takes a position in the list, while the completions name a document id. Both
// completions arrive after id 1 is gone, so they have to return without a toast and without
// touching a document.
TEST(SessionMedia, ACompletionForAClosedDocumentIsDropped) {
    Fixture fx;
    fx.open_session(1);
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.close_document(cx, 0);
        editor.report_missing_files(cx, 1, {1}, {});
        editor.store_file_peaks(cx, 1, nullptr, nullptr);
    });
    EXPECT_EQ(fx.count("sticky toast"), 0u);
}

}  // namespace
}  // namespace sound_app::editor
