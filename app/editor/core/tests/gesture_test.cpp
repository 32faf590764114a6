/*
 * Tests what a pointer drag does to the document. Most tests put a Gesture into the editor, as a
 * button press would, send pointer positions through drag_gesture and read the document back; some
 * finish with end_gesture, which closes the undo step and tells the guide. Positions are window
 * pixels, so the expected numbers depend on the canvas and zoom that the fixtures set up. Snapping
 * and the stacking of lanes are also tested directly, without an editor. The first part works on
 * sessions with tracks, the second on single audio files.
 */
#include "app/editor/core/gesture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/guide_state.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/editor/core/tests/session_fixture.hpp"

namespace sound_app::editor {
namespace {

using testing::session_of;
using testing::SessionFixture;

// The fixture's timeline shows 100 frames per pixel from frame 0, its lanes
// starting at x = 232 and y = 44.
float x_of(std::uint64_t frame) {
    // Frame 20000, for example, lies at 232 + 200 = 432.
    return timeline::TRACK_HEADER + static_cast<float>(frame) / 100.0f;
}

// Track 0: the dragged clip at 10000 (1000 long); track 1: a clip at 30000
// (1000 long); a marker at 50000; the playhead far away.
session::Session snapping_session() {
    // The gaps between these places are far wider than the snapping distance, so a dragged edge
    // has one candidate at a time.
    session::Session session = session_of({{{10000, 1000}}, {{30000, 1000}}});
    session.markers = session::into_shared(std::vector<session::Marker>{{"m", 50000, 0, ""}});
    return session;
}

// One drag of the 1000-frame clip. `pointer_frame` is where its start would land without snapping,
// and a 0 stands for a pointer left of the timeline.
struct SnapCase {
    const char* name;
    std::uint64_t pointer_frame;
    bool snap_preference;
    DragFreely freely;
    std::uint64_t expected_start;
};

// The distances of 700 and 900 frames, 7 and 9 pixels at this zoom, lie on either side of the
// snapping limit. In the third case the start has nothing near it, but the end would fall on
// 29995, so the clip moves by 5 frames to bring the end to 30000 and the start to 29000.
const SnapCase SNAP_CASES[] = {
    {"start_700_frames_from_a_marker_snaps", 50700, true, DragFreely::No, 50000},
    {"start_900_frames_away_does_not", 50900, true, DragFreely::No, 50900},
    {"end_5_frames_before_a_clip_start_snaps_by_the_end", 28995, true, DragFreely::No, 29000},
    {"start_near_a_clip_end_snaps_to_it", 31300, true, DragFreely::No, 31000},
    {"ctrl_drags_freely", 50700, true, DragFreely::Yes, 50700},
    {"snap_preference_off_never_snaps", 50700, false, DragFreely::No, 50700},
    {"left_of_the_timeline_stops_at_0", 0, true, DragFreely::Yes, 0},
};

class ClipDragSnapping : public ::testing::TestWithParam<SnapCase> {};

TEST_P(ClipDragSnapping, MovesTheClipToTheSnappedOrTheFreeFrame) {
    const SnapCase& c = GetParam();
    SessionFixture fx(snapping_session());
    const std::uint64_t id = fx.clip_id(0, 0);
    fx.update([&](Editor& editor, EditorContext& cx) {
        // The playhead attracts clips too, so it is parked out of reach of every case.
        editor.player.playhead = 900000;
        editor.edit_preferences.snap = c.snap_preference;
        editor.drag = Gesture{.kind = GestureKind::MoveClip, .clip_id = id};
        // x = 10 is inside the track header, 222 pixels left of frame 0. The position would be
        // negative and has to be held at 0 rather than wrap round in the unsigned frame count.
        const float x = c.pointer_frame == 0 ? 10.0f : x_of(c.pointer_frame);
        editor.drag_gesture(cx, {.x = x, .y = 60.0f, .freely = c.freely});
    });
    EXPECT_EQ(fx.clip(0, 0).start, c.expected_start);
}

// The case names become test names, so they have to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Gestures, ClipDragSnapping, ::testing::ValuesIn(SNAP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Gestures, SeekingMovesThePlayheadWithinTheDocumentAndLocatesTheEngine) {
    SessionFixture session(snapping_session());  // clips end at 31000
    session.update([](Editor& editor, EditorContext& cx) {
        editor.drag = Gesture{.kind = GestureKind::Seek};
        editor.drag_gesture(cx, {.x = x_of(20000), .y = 20.0f});
        // Frame 40000 is past the last clip's end, so the playhead stops at 31000. The marker at
        // 50000 does not make the document longer.
        editor.drag_gesture(cx, {.x = x_of(40000), .y = 20.0f});
    });
    EXPECT_EQ(*session.log, (testing::Log{"playhead 20000 locate", "playhead 31000 locate"}));
    EXPECT_EQ(session.read().player.playhead, 31000u);
}

TEST(Gestures, SnappingPrefersTheNearestThenTheEarlierAndZeroOverThePlayhead) {
    session::Session session = snapping_session();
    // With the playhead at 300, both 0 and 300 are candidates near the start, and 150 is equally
    // far from each.
    SnapContext context{.on = true, .session = &session, .tolerance = 800, .playhead = 300};
    EXPECT_EQ(snap_position(context, 300, std::nullopt), 300u);
    EXPECT_EQ(snap_position(context, 150, std::nullopt), 0u) << "a tie: 0 wins over the playhead";
    EXPECT_EQ(snap_position(context, 10500, std::nullopt), 10000u) << "start before end on a tie";
    EXPECT_EQ(snap_position(context, 10700, std::nullopt), 11000u);
    const std::uint64_t dragged = (*(*session.tracks)[0]->clips)[0]->id;
    // Without the skip, a clip would be held by its own old edges and could not be moved by a
    // small distance. The next candidate, 30000, is far outside the tolerance of 800, so the
    // position stays as it is.
    EXPECT_EQ(snap_position(context, 10700, dragged), 10700u) << "the dragged clip is skipped";
    context.on = false;
    EXPECT_EQ(snap_position(context, 150, std::nullopt), 150u);
}

TEST(Gestures, AClipDraggedToAnotherLaneMovesThereAndBelowTheLanesGoesBack) {
    SessionFixture fx(snapping_session());
    const std::uint64_t id = fx.clip_id(0, 0);
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.drag = Gesture{.kind = GestureKind::MoveClip, .clip_id = id, .start_track_index = 0};
        // Lanes are 100 pixels high here, so 150 pixels below the top of the lanes is the middle
        // of the second.
        editor.drag_gesture(cx, {.x = x_of(20000), .y = 44.0f + 150.0f});
    });
    EXPECT_EQ((*fx.session().tracks)[1]->clips->size(), 2u);
    EXPECT_TRUE(fx.read().drag->moved);
    fx.update([&](Editor& editor, EditorContext& cx) {
        // The two lanes end at y = 244. Below them the clip returns to `start_track_index`, the
        // track it came from, while its horizontal position still follows the pointer.
        editor.drag_gesture(cx, {.x = x_of(20000), .y = 600.0f});
    });
    EXPECT_EQ((*fx.session().tracks)[0]->clips->size(), 1u);
    EXPECT_EQ(fx.clip(0, 0).start, 20000u);
    // The opening state and one more: the change of lane and the way back are merged, which is why
    // a single undo restores 10000.
    EXPECT_EQ(fx.steps(), 2u) << "one step for the whole drag";
    fx.update([](Editor& editor, EditorContext& cx) { editor.end_gesture(cx); });
    EXPECT_FALSE(fx.read().drag);
    fx.undo();
    EXPECT_EQ(fx.clip(0, 0).start, 10000u);
}

TEST(Gestures, MovingAClipOnAMusicTrackTellsTheGuideAtTheRelease) {
    session::Session session = snapping_session();
    // make_mut gives a writable track behind the shared pointer; the kind is set before the
    // fixture takes the session, so it is part of the opening state and adds no step.
    session::Track::make_mut(session.tracks_mut()[0]).kind = session::TrackKind::Music;
    SessionFixture fx(std::move(session));
    fx.app.set_global(learn::GuideState{
        .active = learn::ActiveGuide{std::make_shared<const std::string>("sound-music"), {}}});
    const std::uint64_t id = fx.clip_id(0, 0);
    fx.update([&](Editor& editor, EditorContext& cx) {
        Selection selection;
        selection.clips = {id};
        editor.select(cx, selection);
        editor.drag = Gesture{.kind = GestureKind::MoveClip, .clip_id = id};
        editor.drag_gesture(cx, {.x = x_of(20000), .y = 60.0f});
        editor.end_gesture(cx);
    });
    EXPECT_TRUE(fx.app.global<learn::GuideState>().active->contains("music"));
    // The release also closes the run of merged commits, so that another drag straight afterwards
    // gets an undo step of its own.
    EXPECT_FALSE(fx.document().history.coalesce_time);
}

// Each of the three calls lacks one condition: first the gesture, then the left button, then a
// known canvas. All the rest is in order, so each check is tested by itself.
TEST(Gestures, OnlyALeftButtonDragWithAGestureAndKnownCanvasDoesAnything) {
    SessionFixture fx(snapping_session());
    const std::uint64_t id = fx.clip_id(0, 0);
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.drag_gesture(cx, {.x = x_of(20000), .y = 60.0f});
        editor.drag = Gesture{.kind = GestureKind::MoveClip, .clip_id = id};
        editor.drag_gesture(cx, {.x = x_of(20000), .y = 60.0f, .pressed = PointerButton::Right});
        editor.canvas.known = false;
        editor.drag_gesture(cx, {.x = x_of(20000), .y = 60.0f});
    });
    EXPECT_EQ(fx.clip(0, 0).start, 10000u);
    EXPECT_EQ(fx.steps(), 1u);
}

TEST(Gestures, ClipGainFollowsTheVerticalDragWithinItsLimits) {
    SessionFixture fx(snapping_session());
    const std::uint64_t id = fx.clip_id(0, 0);
    const auto gain_after = [&](float y) {
        fx.update([&](Editor& editor, EditorContext& cx) {
            // The gesture is set anew for each call with the same start, so the results do not add
            // up.
            editor.drag = Gesture{.kind = GestureKind::ClipGain,
                                  .clip_id = id,
                                  .start_y = 300.0f,
                                  .start_gain_db = 0.0f};
            editor.drag_gesture(cx, {.x = x_of(10500), .y = y});
        });
        return fx.clip(0, 0).gain_db;
    };
    // A pixel is worth 0.1 dB, and up is louder: 25 pixels up give 2.5 dB. The next two would
    // reach 70 and -90 dB and are stopped at the limits.
    EXPECT_FLOAT_EQ(gain_after(275.0f), 2.5f);
    EXPECT_FLOAT_EQ(gain_after(-400.0f), 24.0f);
    EXPECT_FLOAT_EQ(gain_after(300.0f + 900.0f), -60.0f);
}

// The clip runs from 10000 to 11000. A fade-in is measured from its start to the pointer, a
// fade-out from the pointer to its end.
TEST(Gestures, FadeDragsStopAtTheClipsEdges) {
    SessionFixture fx(snapping_session());
    const std::uint64_t id = fx.clip_id(0, 0);
    const auto fade_in_after = [&](std::uint64_t frame) {
        fx.update([&](Editor& editor, EditorContext& cx) {
            editor.drag = Gesture{.kind = GestureKind::ClipFadeIn, .clip_id = id};
            editor.drag_gesture(cx, {.x = x_of(frame), .y = 60.0f});
        });
        return fx.clip(0, 0).fade_in.length;
    };
    EXPECT_EQ(fade_in_after(5000), 0u);
    EXPECT_EQ(fade_in_after(10300), 300u);
    EXPECT_EQ(fade_in_after(20000), 1000u);
    // Brings the fade-in back from the full 1000 frames, which would leave no room for the
    // fade-outs below.
    EXPECT_EQ(fade_in_after(10300), 300u);
    const auto fade_out_after = [&](std::uint64_t frame) {
        fx.update([&](Editor& editor, EditorContext& cx) {
            editor.drag = Gesture{.kind = GestureKind::ClipFadeOut, .clip_id = id};
            editor.drag_gesture(cx, {.x = x_of(frame), .y = 60.0f});
        });
        return fx.clip(0, 0).fade_out.length;
    };
    EXPECT_EQ(fade_out_after(10800), 200u);
    EXPECT_EQ(fade_out_after(20000), 0u);
    // The pointer asks for the whole clip, 1000 frames, but the fade-in holds 300 of them. The
    // fade being dragged gives way, and the other one keeps its length.
    EXPECT_EQ(fade_out_after(5000), 700u) << "what the fade-in leaves";
    EXPECT_EQ(fx.clip(0, 0).fade_in.length, 300u);
}

TEST(Gestures, AnAutomationDragMapsTheValueAreaToTheLanesRange) {
    session::Session session = session_of({{}});
    session::Track::make_mut(session.tracks_mut()[0]).strip.volume_automation.points = {
        {1000, 0.0f, session::Curve::Linear}};
    SessionFixture fx(std::move(session));
    const auto value_at = [&](float y) {
        fx.update([&](Editor& editor, EditorContext& cx) {
            // The vertical position has a meaning only while the lane is expanded. The key is the
            // track's id, 1, and not its index.
            editor.active_document()->view.expanded_lanes = {{1, automation::Target{}}};
            editor.drag = Gesture{.kind = GestureKind::VolumePoint, .track_id = 1};
            editor.drag_gesture(cx, {.x = x_of(2000), .y = y});
        });
        return (*fx.session().tracks)[0]->strip.volume_automation.points[0];
    };
    // The lane's value area runs from y = 44 + 100 + 6 down 44 pixels.
    EXPECT_EQ(value_at(150.0f).value, 12.0f);
    EXPECT_EQ(value_at(150.0f).at, 2000u);
    EXPECT_EQ(value_at(194.0f).value, -60.0f);
    EXPECT_EQ(value_at(100.0f).value, 12.0f);
    EXPECT_EQ(value_at(400.0f).value, -60.0f);
    // Halfway down, (172 - 150) / 44 = 0.5, the value is 12 - 0.5 * 72 = -24.
    EXPECT_FLOAT_EQ(value_at(172.0f).value, -24.0f);
    EXPECT_EQ(fx.last_label(), texts::VOLUME_POINT);
}

// Unlike a clip, a marker is not left out of the snapping candidates while it is dragged. 500
// frames away it is pulled back to 50000; at 2000 frames it comes free.
TEST(Gestures, AMarkerDraggedNearItsOwnPlaceSnapsBackToIt) {
    SessionFixture fx(snapping_session());
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.player.playhead = 900000;
        editor.drag = Gesture{.kind = GestureKind::MoveMarker, .marker_index = 0};
        editor.drag_gesture(cx, {.x = x_of(50500), .y = 20.0f});
    });
    EXPECT_EQ((*fx.session().markers)[0]->start, 50000u);
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.drag_gesture(cx, {.x = x_of(52000), .y = 20.0f});
    });
    EXPECT_EQ((*fx.session().markers)[0]->start, 52000u);
    EXPECT_EQ(fx.last_label(), texts::MOVE_MARKER);
}

// A plain lane takes 100 pixels, one with its automation open 156. Track id 2 is the second track,
// so the third starts at 100 + 156 = 256.
TEST(Gestures, LanesStackByTrackWithTallerAutomationLanes) {
    const session::Session session = session_of({{}, {}, {}});
    const ExpandedLanes lanes{{2, automation::Target{}}};
    EXPECT_EQ(lane_top(session.tracks, lanes, 0), 0.0f);
    EXPECT_EQ(lane_top(session.tracks, lanes, 2), 256.0f);
    // An index past the last track gives the bottom of all lanes, 256 + 100.
    EXPECT_EQ(lane_top(session.tracks, lanes, 9), 356.0f);
    EXPECT_EQ(lane_index_at(session.tracks, lanes, 99.9f), 0u);
    EXPECT_EQ(lane_index_at(session.tracks, lanes, 255.0f), 1u);
    // A lane owns its top edge but not its bottom edge, so 256 belongs to the third and 356 to
    // none.
    EXPECT_EQ(lane_index_at(session.tracks, lanes, 256.0f), 2u);
    EXPECT_EQ(lane_index_at(session.tracks, lanes, -1.0f), std::nullopt);
    EXPECT_EQ(lane_index_at(session.tracks, lanes, 356.0f), std::nullopt);
}

// ---- Single files

struct FileFixture : testing::EditorFixture {
    FileFixture() {
        update([&](Editor& editor, EditorContext& cx) {
            editor.push_document(
                cx,
                OpenDocument(testing::file_with_markers(testing::steady_audio(2, 48000), {1000}),
                             std::nullopt, "file", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
            // At 48 frames per pixel the file's 48000 frames fill the 1000 pixels exactly, so a
            // pointer at x stands for frame 48 * x.
            editor.canvas = {
                .known = true, .x = 0.0f, .y = 0.0f, .width = 1000.0f, .height = 800.0f};
            editor.active_document()->view.frames_per_pixel = 48.0;
        });
        app.set_global(learn::GuideState{
            .active = learn::ActiveGuide{std::make_shared<const std::string>("sound-basics"), {}}});
        // Drops what opening the document has logged.
        log->clear();
    }
    const OpenDocument& document() const { return *read().active_document(); }
    bool guide_saw(std::string_view action) {
        return app.global<learn::GuideState>().active->contains(action);
    }
};

// The frequency at a fraction f of the height is 24000 * (40 / 24000)^f. Halfway that is the
// geometric mean of the two ends, about 980 Hz, not their average.
TEST(Gestures, ABandDragOnTheSpectrumSpansLogarithmicallyFromNyquistTo40Hz) {
    FileFixture fx;
    const auto layout = fx.read().waveform_layout();
    ASSERT_TRUE(layout);
    ASSERT_TRUE(layout->spectrum_shown);
    EXPECT_EQ(layout->channels, 2u);
    EXPECT_FLOAT_EQ(layout->spectrum_top, 68.0f + 0.42f * 732.0f);
    const auto band_to = [&](float fraction) {
        fx.update([&](Editor& editor, EditorContext& cx) {
            // The anchor is at the very top, so the pointer sets the low edge of the band.
            editor.drag =
                Gesture{.kind = GestureKind::SelectBand, .anchor_frame = 0, .anchor_hz = 24000.0f};
            editor.drag_gesture(
                cx, {.x = 100.0f, .y = layout->spectrum_top + fraction * layout->spectrum_height});
        });
        return *fx.document().selection.band;
    };
    EXPECT_FLOAT_EQ(band_to(0.0f).low, 24000.0f);
    EXPECT_NEAR(band_to(1.0f).low, 40.0f, 1e-2f);
    EXPECT_NEAR(band_to(0.5f).low, std::sqrt(24000.0f * 40.0f), 0.5f);
    EXPECT_NEAR(band_to(2.0f).low, 40.0f, 1e-2f) << "below the spectrum stays at the floor";
    // The same drag selects time as well: 100 pixels * 48 frames.
    EXPECT_EQ(fx.document().selection.end, 4800u);
}

TEST(Gestures, AClickOnTheWaveformMovesThePlayheadAndADragSelects) {
    FileFixture fx;
    fx.update([](Editor& editor, EditorContext& cx) {
        Selection click;
        click.start = click.end = 2400;
        // An empty selection at the press is what makes this a click: no drag follows before the
        // release.
        editor.select(cx, click);
        editor.player.playhead = 99;
        editor.drag = Gesture{.kind = GestureKind::SelectRange, .anchor_frame = 2400};
        editor.end_gesture(cx);
    });
    EXPECT_EQ(fx.read().player.playhead, 2400u);
    EXPECT_FALSE(fx.guide_saw("select"));
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.drag = Gesture{.kind = GestureKind::SelectRange, .anchor_frame = 2400};
        // The first move goes left of the anchor, to frame 960, and the second crosses it to
        // 24000. The selection must then start at the anchor again and keep nothing of the first
        // move.
        editor.drag_gesture(cx, {.x = 20.0f, .y = 100.0f});
        editor.drag_gesture(cx, {.x = 500.0f, .y = 100.0f});
        editor.end_gesture(cx);
    });
    EXPECT_EQ(fx.document().selection.start, 2400u);
    EXPECT_EQ(fx.document().selection.end, 24000u);
    EXPECT_TRUE(fx.guide_saw("select"));
}

TEST(Gestures, AFileMarkerDragStaysInsideTheFileAndIsOneStep) {
    FileFixture fx;
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.drag =
            Gesture{.kind = GestureKind::MoveMarker, .marker_index = 0, .grab_offset = 480};
        // The pointer holds the marker 480 frames after its start. Here it is at frame 240, which
        // would put the marker at -240, and an unsigned frame cannot hold that.
        editor.drag_gesture(cx, {.x = 5.0f, .y = 20.0f});
        editor.drag_gesture(cx, {.x = 100.0f, .y = 20.0f});
        editor.drag_gesture(cx, {.x = 5000.0f, .y = 20.0f});
        editor.end_gesture(cx);
    });
    const auto& file = *fx.document().history.audio_file();
    // The pointer is held to the file's end before the grab offset is taken off; holding the
    // marker itself would give 48000.
    EXPECT_EQ((*file.markers)[0]->start, 48000u - 480u);
    EXPECT_EQ(fx.document().history.steps().size(), 2u);
    EXPECT_FALSE(fx.document().history.coalesce_time) << "the release ends the run";
}

}  // namespace
}  // namespace sound_app::editor
