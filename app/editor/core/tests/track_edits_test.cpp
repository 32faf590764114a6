/*
 * Checks the timeline edits: moving, trimming, fading, splitting and deleting clips, track
 * volumes, new tracks, recorded takes and automation points. Most tests open a small session in a
 * SessionFixture, run Editor commands inside update() and compare the clips, the history and the
 * service log with worked-out values. Clips are addressed by id, read before the edit, because an
 * edit can change their position in the list. The number of history steps shows which edits were
 * merged, and undo shows the state each step holds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/editor/core/tests/session_fixture.hpp"
#include "sound/document/session_edits.hpp"

namespace sound_app::editor {
namespace {

using namespace std::chrono_literals;
using testing::ClipSpec;
using testing::session_of;
using testing::SessionFixture;

// The labels and the name pattern the commands hand these edits.
constexpr std::string_view VOLUME = "Volume";
constexpr std::string_view ADD_TRACK = "Add track";
constexpr std::string_view NEW_TRACK_NAME = "Track {n}";

// The part of a clip that a move may change. Length and offset are left out, and the defaulted
// comparison lets whole nested lists be compared in one expectation.
struct Placed {
    std::size_t track;
    std::uint64_t start;
    std::uint64_t fade_in;
    std::uint64_t fade_out;
    friend bool operator==(const Placed&, const Placed&) = default;
};

// Every clip of the session by track, in list order.
std::vector<std::vector<Placed>> placement(const session::Session& session) {
    std::vector<std::vector<Placed>> result;
    for (std::size_t t = 0; t < session.tracks->size(); ++t) {
        // A track without clips still gets its row, so the row's index stays the track's index.
        auto& row = result.emplace_back();
        for (const auto& clip : *(*session.tracks)[t]->clips) {
            row.push_back({t, clip->start, clip->fade_in.length, clip->fade_out.length});
        }
    }
    return result;
}

// `expected` covers all tracks, so a move that disturbs a bystander fails too. A crossfade is as
// long as the overlap: moved to 4600, the clip ends at 5600 and overlaps its neighbour at 5000 by
// 600, which becomes the fade-out of the earlier clip and the fade-in of the later one. On track 1
// the clip at 2000 ends at 3000, so a clip put at 2800 gives 200.
struct MoveCase {
    const char* name;
    std::size_t target_track;
    std::uint64_t new_start;
    std::vector<std::vector<Placed>> expected;
};

// Track 0: clips at 0 (1000 long) and 5000 (1000 long); track 1: one clip at
// 2000 (1000 long). The first clip of track 0 is moved.
const MoveCase MOVE_CASES[] = {
    {"along_its_track", 0, 3000, {{{0, 3000, 0, 0}, {0, 5000, 0, 0}}, {{1, 2000, 0, 0}}}},
    {"past_a_neighbour_the_list_is_sorted_again",
     0,
     7000,
     {{{0, 5000, 0, 0}, {0, 7000, 0, 0}}, {{1, 2000, 0, 0}}}},
    {"over_a_neighbour_crossfades_the_overlap",
     0,
     4600,
     {{{0, 4600, 0, 600}, {0, 5000, 600, 0}}, {{1, 2000, 0, 0}}}},
    {"to_another_track_crossfades_there",
     1,
     2800,
     {{{0, 5000, 0, 0}}, {{1, 2000, 0, 200}, {1, 2800, 200, 0}}}},
};

class ClipMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ClipMoves, PlaceTheClipAndUndoToTheSameSharedState) {
    const MoveCase& c = GetParam();
    SessionFixture fx(session_of({{{0, 1000}, {5000, 1000}}, {{2000, 1000}}}));
    // Holds on to the state before the move, so the sharing checks below have the original track
    // objects to compare with.
    const session::document::Document before = fx.document().history.current_state();
    const std::uint64_t moved = fx.clip_id(0, 0);
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.move_clip(cx, texts::MOVE_CLIP, moved, c.target_track, c.new_start);
    });
    EXPECT_EQ(placement(fx.session()), c.expected);
    EXPECT_EQ(fx.last_label(), texts::MOVE_CLIP);
    const auto& tracks = fx.session().tracks;
    const auto& old_tracks = std::get<session::Session>(before.content).tracks;
    // Picks a track that is neither source nor target. A move within track 0 leaves track 1; a
    // move to track 1 leaves none of the two, so the index becomes 2 and the size check skips the
    // comparison.
    const std::size_t untouched = c.target_track == 0 ? 1 : 2;
    if (untouched < tracks->size()) {
        // Sharing is stricter than equality: the edit may copy only the tracks it changes, and a
        // full copy with equal contents would fail here.
        EXPECT_TRUE((*tracks)[untouched].shares_with((*old_tracks)[untouched]));
    }
    fx.undo();
    EXPECT_EQ(fx.document().history.current_state(), before);
    // Undo has to bring back the same stored list, not rebuild an equal one.
    EXPECT_TRUE(fx.session().tracks.shares_with(old_tracks));
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique,
// which is why the cases are named in that form.
INSTANTIATE_TEST_SUITE_P(SessionEdits, ClipMoves, ::testing::ValuesIn(MOVE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SessionEdits, ADragOfManyMovesIsOneStepAndTheNextDragAnother) {
    SessionFixture fx(session_of({{{0, 1000}}}));
    const std::size_t opened = fx.steps();
    const std::uint64_t id = fx.clip_id(0, 0);
    fx.update([&](Editor& editor, EditorContext& cx) {
        // An active gesture for this clip stands for the held mouse button; the moves made under
        // it go into one step.
        editor.drag = Gesture{.kind = GestureKind::MoveClip, .clip_id = id};
        for (std::uint64_t step = 1; step <= 50; ++step) {
            editor.move_clip(cx, texts::MOVE_CLIP, id, 0, step * 10);
        }
        // Ending the gesture closes the step. The move to 9000 has the same label and clip, yet it
        // has to open a second step, so the first undo lands on the drag's last position, 50 * 10
        // = 500, and the next on 0.
        editor.end_gesture(cx);
        editor.move_clip(cx, texts::MOVE_CLIP, id, 0, 9000);
    });
    EXPECT_EQ(fx.steps(), opened + 2);
    fx.undo();
    EXPECT_EQ(fx.clip(0, 0).start, 500u);
    fx.undo();
    EXPECT_EQ(fx.clip(0, 0).start, 0u);
}

// Volume changes merge without a gesture as long as they follow each other on the same track: ten
// calls make one step that keeps the last value, -9. A change on track 2 ends that run, and going
// back to track 1 starts a further step instead of joining the old one, hence three in all.
TEST(SessionEdits, VolumeDragsOfOneTrackCoalesceAndTwoTracksNever) {
    SessionFixture fx(session_of({{}, {}}));
    const std::size_t opened = fx.steps();
    fx.update([](Editor& editor, EditorContext& cx) {
        for (int i = 0; i < 10; ++i) {
            editor.set_track_volume(cx, 1, -static_cast<float>(i), VOLUME);
        }
    });
    EXPECT_EQ(fx.steps(), opened + 1);
    EXPECT_EQ(fx.last_label(), VOLUME);
    EXPECT_EQ((*fx.session().tracks)[0]->strip.volume_db, -9.0f);
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.set_track_volume(cx, 2, -3.0f, VOLUME);
        editor.set_track_volume(cx, 1, -4.0f, VOLUME);
    });
    EXPECT_EQ(fx.steps(), opened + 3);
}

TEST(SessionEdits, AVolumeThatChangedTheSessionGoesToThePlayingGraphBeforeTheRefresh) {
    SessionFixture fx(session_of({{}, {}}));
    // Read before the edit, because the live message names both the generation the playing graph
    // has and the one the edit leads to.
    const std::uint64_t generation = fx.document().generation;
    fx.update(
        [](Editor& editor, EditorContext& cx) { editor.set_track_volume(cx, 2, -6.0f, VOLUME); });
    const std::string live = "live volume 2 -6.000000 from " + std::to_string(generation) + " to " +
                             std::to_string(fx.document().generation);
    // Sent first, the volume leaves the playing graph current, so the
    // refresh asks for no new one.
    EXPECT_EQ(*fx.log, (testing::Log{live, "graph"}));

    // The same value again and an unknown track change nothing and send
    // nothing.
    fx.log->clear();
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.set_track_volume(cx, 2, -6.0f, VOLUME);
        editor.set_track_volume(cx, 99, -6.0f, VOLUME);
    });
    // The streamed text is evaluated only when the expectation fails, and then the log has an
    // entry, so front() is not called on an empty log.
    EXPECT_TRUE(fx.log->empty()) << fx.log->front();
}

// `clip` is the start, length and offset before the trim and `frame` the position the edge is
// dragged to; the last three fields are the expected result. Example: a clip at 100000 with offset
// 48000 can uncover 48000 earlier media frames, so a drag to 0 stops at 52000 with length 49000
// and offset 0. An end is held likewise: 480000 media frames less offset 470000 allow a length of
// 10000.
struct TrimCase {
    const char* name;
    ClipSpec clip;
    std::uint64_t media_frames;
    bool start_edge;
    std::uint64_t frame;
    std::uint64_t start;
    std::uint64_t length;
    std::uint64_t offset;
};

const TrimCase TRIM_CASES[] = {
    {"start_cannot_pass_the_media_start", {10000, 1000, 0}, 480000, true, 2000, 10000, 1000, 0},
    {"start_reaches_back_by_the_offset", {100000, 1000, 48000}, 480000, true, 0, 52000, 49000, 0},
    {"start_stops_at_frame_0", {10000, 1000, 48000}, 480000, true, 0, 0, 11000, 38000},
    {"start_moved_right_moves_the_offset", {10000, 1000, 0}, 480000, true, 10400, 10400, 600, 400},
    {"start_keeps_one_frame", {10000, 1000, 0}, 480000, true, 20000, 10999, 1, 999},
    {"end_is_held_by_the_media", {0, 1000, 470000}, 480000, false, 90000, 0, 10000, 470000},
    {"end_keeps_one_frame", {5000, 1000, 0}, 480000, false, 0, 5000, 1, 0},
    {"end_of_missing_media_is_not_held", {0, 1000, 0}, 0, false, 9000000, 0, 9000000, 0},
};

class ClipTrims : public ::testing::TestWithParam<TrimCase> {};

// Media and session both run at 48 kHz, so the offset moves by as many frames as the start. A
// start trim leaves the clip's end where it was: dragged to 20000, a clip that ends at 11000 stops
// at 10999 and keeps one frame.
TEST_P(ClipTrims, KeepTheClipInsideItsMedia) {
    const TrimCase& c = GetParam();
    SessionFixture fx(session_of({{c.clip}}, c.media_frames));
    const std::uint64_t id = fx.clip_id(0, 0);
    fx.update([&](Editor& editor, EditorContext& cx) {
        if (c.start_edge) {
            editor.trim_clip_start(cx, texts::TRIM_CLIP, id, c.frame);
        } else {
            editor.trim_clip_end(cx, texts::TRIM_CLIP, id, c.frame);
        }
    });
    EXPECT_EQ(fx.clip(0, 0).start, c.start);
    EXPECT_EQ(fx.clip(0, 0).length, c.length);
    EXPECT_EQ(fx.clip(0, 0).offset, c.offset);
}

INSTANTIATE_TEST_SUITE_P(SessionEdits, ClipTrims, ::testing::ValuesIn(TRIM_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SessionEdits, FadesAndGainAreHeldToTheClip) {
    SessionFixture fx(session_of({{{0, 1000}}}));
    const std::uint64_t id = fx.clip_id(0, 0);
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.set_clip_fade_out(cx, texts::CLIP_FADE, id, 300);
        // The fade set last wins. 5000 is cut to the clip's 1000 frames, and since the two fades
        // may not overlap, the fade-out of 300 shrinks to 0.
        editor.set_clip_fade_in(cx, texts::CLIP_FADE, id, 5000);
    });
    EXPECT_EQ(fx.clip(0, 0).fade_in.length, 1000u);
    EXPECT_EQ(fx.clip(0, 0).fade_out.length, 0u);
    fx.update([&](Editor& editor, EditorContext& cx) {
        // 30 dB is above the limit and is stored as 24.
        editor.set_clip_gain(cx, texts::CLIP_VOLUME, id, 30.0f);
    });
    EXPECT_EQ(fx.clip(0, 0).gain_db, 24.0f);
    fx.update([&](Editor& editor, EditorContext& cx) {
        // Gains are kept in steps of a tenth of a decibel, so -7.26 becomes -7.3.
        editor.set_clip_gain(cx, texts::CLIP_VOLUME, id, -7.26f);
    });
    EXPECT_FLOAT_EQ(fx.clip(0, 0).gain_db, -7.3f);
    fx.update([&](Editor& editor, EditorContext& cx) {
        // NaN compares false with both limits, so a plain clamp would let it through; the edit has
        // to turn it away on its own.
        editor.set_clip_gain(cx, texts::CLIP_VOLUME, id, std::nanf(""));
    });
    EXPECT_FLOAT_EQ(fx.clip(0, 0).gain_db, -7.3f) << "a value that is not a number changes nothing";
    EXPECT_EQ(fx.steps(), 2u) << "one coalesced step for the clip edits";
}

TEST(SessionEdits, SplitGivesTwoPiecesWithTheMediaPositionUnderTheCut) {
    // Media at 96 kHz in a 48 kHz session: two media frames per session frame.
    session::Session session = session_of({{{1000, 100, 500}}}, 480000, 96000);
    const std::uint64_t id = (*(*session.tracks)[0]->clips)[0]->id;
    auto& clip = session::Track::make_mut(session.tracks_mut()[0]).clips_mut()[0].make_mut();
    clip.fade_in.length = 10;
    clip.fade_out.length = 20;
    // Read before the split, because the right piece takes the next free id while the left one
    // keeps the clip's own.
    const std::uint64_t next = session.next_id;
    // The cut lies 40 session frames into the clip, which is 80 media frames, so the right piece
    // starts at media offset 500 + 80 = 580. The outer fades stay with their edges and both sides
    // of the cut get none.
    const auto result = session::split_clip(session, id, 1040);
    ASSERT_TRUE(result.split);
    EXPECT_EQ(result.right_id, next);
    const auto& clips = *(*session.tracks)[0]->clips;
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0]->id, id);
    EXPECT_EQ(clips[0]->length, 40u);
    EXPECT_EQ(clips[0]->fade_in.length, 10u);
    EXPECT_EQ(clips[0]->fade_out.length, 0u);
    EXPECT_EQ(clips[1]->start, 1040u);
    EXPECT_EQ(clips[1]->length, 60u);
    EXPECT_EQ(clips[1]->offset, 580u);
    EXPECT_EQ(clips[1]->fade_in.length, 0u);
    EXPECT_EQ(clips[1]->fade_out.length, 20u);
    // The id now names the left piece, 1000..1040. A cut on either of its edges would leave a
    // piece without frames, so both are refused.
    EXPECT_FALSE(session::split_clip(session, id, 1000).split) << "at the start";
    EXPECT_FALSE(session::split_clip(session, id, 1040).split) << "at the end";
}

TEST(SessionEdits, DeletingClipsClosesTheGapsOnlyWithRipple) {
    const auto later_starts = [](bool ripple) {
        SessionFixture fx(session_of({{{0, 100}, {200, 50}, {1000, 10}}, {{500, 10}}}));
        // The ids are collected before the delete, because afterwards index 0 names the clip that
        // is left.
        const std::vector<std::uint64_t> doomed{fx.clip_id(0, 0), fx.clip_id(0, 1)};
        fx.update([&](Editor& editor, EditorContext& cx) {
            editor.edit_preferences.ripple = ripple;
            Selection selection;
            selection.clips = doomed;
            // delete_selection works on what is selected, so the clips go through select() first.
            // Afterwards the selection must not hold ids of deleted clips.
            editor.select(cx, selection);
            editor.delete_selection(cx);
        });
        EXPECT_EQ(fx.last_label(), texts::DELETE_CLIP);
        EXPECT_TRUE(fx.document().selection.clips.empty());
        EXPECT_EQ(fx.session().media->size(), 2u) << "the media no clip plays went";
        return std::pair{fx.clip(0, 0).start, fx.clip(1, 0).start};
    };
    // Ripple moves the later clip left by the deleted length, 100 + 50 = 150, so 1000 becomes 850;
    // the space that was empty before stays. The clip at 500 on the other track does not move.
    EXPECT_EQ(later_starts(true), (std::pair<std::uint64_t, std::uint64_t>{850, 500}));
    EXPECT_EQ(later_starts(false), (std::pair<std::uint64_t, std::uint64_t>{1000, 500}));
}

TEST(SessionEdits, AddTrackGoesAfterTheSelectedTrackAndIsSelected) {
    SessionFixture fx(session_of({{}, {}, {}}));
    fx.update([](Editor& editor, EditorContext& cx) {
        Selection selection;
        selection.track = 2;
        selection.start = 300;
        // The end lies before the start on purpose: select() raises it to 300, and adding the
        // track keeps that span while the selection moves to the new track.
        selection.end = 100;
        editor.select(cx, selection);
        editor.add_track(cx, ADD_TRACK, NEW_TRACK_NAME);
    });
    const auto& tracks = *fx.session().tracks;
    ASSERT_EQ(tracks.size(), 4u);
    // Track id 2 is at index 1, so the new track lands at index 2. The {n} in the pattern becomes
    // 4 in a session that had three tracks.
    EXPECT_EQ(tracks[2]->name, "Track 4");
    EXPECT_EQ(tracks[2]->kind, session::TrackKind::Other);
    EXPECT_EQ(fx.document().selection.track, tracks[2]->id);
    EXPECT_EQ(fx.document().selection.end, 300u);
    EXPECT_EQ(fx.last_label(), ADD_TRACK);
}

TEST(SessionEdits, TrackEditsOfASingleFileAddNothingOrAreRefused) {
    testing::EditorFixture fx;
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.push_document(
            cx,
            OpenDocument(testing::file_with_markers(testing::steady_audio(1, 48), {}), std::nullopt,
                         "file", OpenDocument::standard_size_of()),
            OpenDocument::NO_TASK);
    });
    // Cleared after opening, so the toast found below can only come from the two edits. The
    // history keeps its single opening step.
    fx.log->clear();
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.set_track_volume(cx, 1, -6.0f, VOLUME);
        editor.add_track(cx, ADD_TRACK, NEW_TRACK_NAME);
    });
    EXPECT_EQ(fx.read().active_document()->history.steps().size(), 1u);
    EXPECT_NE(std::ranges::find(*fx.log, "toast That did not work."), fx.log->end());
}

// The take covers 4000..6000 of a clip that spans 0..10000. That clip is cut into 0..4000 and
// 6000..10000, and the take lies between them without overlap, so no crossfade is involved.
TEST(SessionEdits, APunchTakeClearsItsSpanAndBecomesTheSelectedClip) {
    SessionFixture fx(session_of({{{0, 10000}}}));
    Take take;
    take.punch = true;
    take.media.sample_rate = 48000;
    take.media.frames = 2000;
    take.name = "Take 1";
    take.track_id = 1;
    take.start = 4000;
    take.length = 2000;
    fx.update([&](Editor& editor, EditorContext& cx) { editor.place_take(cx, "Record", take); });
    const auto& clips = *(*fx.session().tracks)[0]->clips;
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0]->start, 0u);
    EXPECT_EQ(clips[0]->length, 4000u);
    EXPECT_EQ(clips[1]->name, "Take 1");
    EXPECT_EQ(clips[1]->start, 4000u);
    EXPECT_EQ(clips[1]->length, 2000u);
    EXPECT_EQ(clips[2]->start, 6000u);
    EXPECT_EQ(clips[2]->length, 4000u);
    // The new clip and its track replace the selection, so a following command acts on the take.
    EXPECT_EQ(fx.document().selection.clips, (std::vector<std::uint64_t>{clips[1]->id}));
    EXPECT_EQ(fx.document().selection.track, 1u);
    EXPECT_EQ(fx.last_label(), "Record");
}

TEST(SessionEdits, ATakeForAMissingTrackIsRefusedAndAPlainOneSharesKnownMedia) {
    SessionFixture fx(session_of({{{0, 100}}}));
    Take take;
    take.media = (*fx.session().media)[0].get();
    // A different fingerprint makes this count as other media than the entry it was copied from,
    // so the first placed take has to add an entry.
    take.media.fingerprint.size = 4;
    take.name = "Take 2";
    // No track has the id 77. The take is refused with a toast before anything changes, so the
    // history still has one step.
    take.track_id = 77;
    take.start = 500;
    take.length = 0;
    fx.update([&](Editor& editor, EditorContext& cx) { editor.place_take(cx, "Record", take); });
    EXPECT_EQ(fx.steps(), 1u);
    EXPECT_NE(std::ranges::find(*fx.log, "toast That did not work."), fx.log->end());

    // The same media twice: the second take plays the entry the first added.
    take.track_id = 1;
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.place_take(cx, "Record", take);
        // `take` is captured by reference, so the second call places the same media at 900. The
        // session ends with two entries: the original and the one both takes share.
        take.start = 900;
        editor.place_take(cx, "Record", take);
    });
    const auto& clips = *(*fx.session().tracks)[0]->clips;
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[1]->length, 1u) << "a take is at least one frame long";
    EXPECT_EQ(clips[1]->media, clips[2]->media);
    EXPECT_EQ(fx.session().media->size(), 2u);
}

TEST(SessionEdits, AutomationPointsStayBetweenTheirNeighboursAndInTheirRange) {
    session::Session session = session_of({{}});
    auto& lane = session::Track::make_mut(session.tracks_mut()[0]).strip.volume_automation;
    lane.points = {{100, 0.0f, session::Curve::Linear},
                   {200, 0.0f, session::Curve::Hold},
                   {300, 0.0f, session::Curve::Linear}};
    // The points are written into the session before the fixture takes it over; from here on,
    // changes go through the editor and its history.
    SessionFixture fx(std::move(session));
    // A default target means the track's volume, as the reads of volume_automation below show.
    const session::automation::Target volume{};
    fx.update([&](Editor& editor, EditorContext& cx) {
        // A point has to stay at least one frame away from its neighbours, so 5000 is held to 299,
        // just before the point at 300. The value 20 is held to 12, and the curve stays as it was.
        editor.move_automation_point(cx, texts::VOLUME_POINT, volume, 1, 1, 5000, 20.0f);
    });
    const auto& points = (*fx.session().tracks)[0]->strip.volume_automation.points;
    EXPECT_EQ(points[1].at, 299u);
    EXPECT_EQ(points[1].value, 12.0f);
    EXPECT_EQ(points[1].curve, session::Curve::Hold);
    fx.update([&](Editor& editor, EditorContext& cx) {
        // The other direction: 0 is held to 101, just after the point at 100, and -100 to -60.
        editor.move_automation_point(cx, texts::VOLUME_POINT, volume, 1, 1, 0, -100.0f);
    });
    // Fetched again, because the second move made a new state and the earlier reference belongs to
    // the one before it.
    const auto& moved = (*fx.session().tracks)[0]->strip.volume_automation.points;
    EXPECT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[1].at, 101u);
    EXPECT_EQ(moved[1].value, -60.0f);
}

}  // namespace
}  // namespace sound_app::editor
