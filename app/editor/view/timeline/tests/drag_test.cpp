/*
 * Plays pointer moves against the editor the way the canvas delivers them and checks what becomes
 * of the document. A test puts a Gesture into editor.drag, sends positions through drag(), which
 * has them read by the timeline or the waveform view and hands the resulting point to
 * drag_gesture, and mostly ends with end_gesture. The canvas bounds must be known before the first
 * move, since positions are read relative to them. The fixtures fix the scale, 100 frames per
 * pixel for sessions and 48 for files, so the expected frames can be worked out by hand. The later
 * tests turn to areas drawn in the spectrum: how points are taken, how the selection is fitted to
 * them and what the release keeps.
 */
#include "app/editor/core/gesture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/guide_state.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/editor/core/tests/session_fixture.hpp"
#include "app/editor/view/canvas/canvas_items.hpp"
#include "app/editor/view/timeline/timeline_geometry.hpp"
#include "app/editor/view/waveform/waveform_geometry.hpp"
#include "framework/view/input.hpp"

namespace sound_app::editor {
namespace {

using testing::session_of;
// The core's session fixture with the sound area's canvas measured at the
// window's corner, 1200 × 800.
struct SessionFixture : testing::SessionFixture {
    // The base is constructed first, so the app already exists when the body stores the canvas
    // bounds in it.
    explicit SessionFixture(session::Session session)
        : testing::SessionFixture(std::move(session)) {
        app.set_global(view::canvas::SoundCanvas{
            .bounds = {.known = true, .x = 0.0f, .y = 0.0f, .width = 1200.0f, .height = 800.0f}});
    }
};
using view::timeline::lane_index_at;
using view::timeline::lane_top;

// A pointer move in window pixels while a button is held.
struct Pointer {
    float x = 0.0f;
    float y = 0.0f;
    fw::MouseButton pressed = fw::MouseButton::Left;
    DragFreely freely = DragFreely::No;
};

// What the canvas's drag listener does with a move: the shown document's
// view reads it, and the editor drags by what it read.
void drag(Editor& editor, EditorContext& cx, const Pointer& pointer) {
    // Other buttons are turned away here, before the view or the editor sees the move.
    if (pointer.pressed != fw::MouseButton::Left) {
        return;
    }
    const OpenDocument* document = editor.active_document();
    // Both readers share one signature, so the choice is a plain function pointer. Without an
    // active document the waveform reader is taken.
    const view::canvas::DragReader read = document != nullptr && document->history.is_session()
                                              ? view::timeline::timeline_drag_point
                                              : view::waveform::waveform_drag_point;
    // A reader that returns nothing, for instance while the canvas bounds are unknown, leaves the
    // gesture and the document as they were.
    if (const auto point = read(editor, view::canvas::canvas_bounds(cx.app()),
                                {pointer.x, pointer.y}, pointer.freely)) {
        editor.drag_gesture(cx, *point);
    }
}

// The fixture's timeline shows 100 frames per pixel from frame 0, its lanes
// starting at x = 232 and y = 44.
float x_of(std::uint64_t frame) {
    // Frame 20000 lies 200 pixels into the lanes, at x = 432.
    return view::timeline::session_view::HEADER_WIDTH + static_cast<float>(frame) / 100.0f;
}

// Track 0: the dragged clip at 10000 (1000 long); track 1: a clip at 30000
// (1000 long); a marker at 50000; the playhead far away.
session::Session snapping_session() {
    // The snap targets that follow from this are 0, both ends of each clip (10000 and 11000, 30000
    // and 31000), the marker and the playhead.
    session::Session session = session_of({{{10000, 1000}}, {{30000, 1000}}});
    session.markers = session::into_shared(std::vector<session::Marker>{{"m", 50000, 0, ""}});
    return session;
}

// One move of the clip on track 0. The gesture has no grab offset, so pointer_frame is where the
// clip would start if nothing snapped; 0 is special and puts the pointer over the header column.
struct SnapCase {
    const char* name;
    std::uint64_t pointer_frame;
    bool snap_preference;
    DragFreely freely;
    std::uint64_t expected_start;
};

// The first two rows enclose the snapping distance: 700 frames, or 7 pixels, is near enough and
// 900 is not. In the third the clip would end at 28995 + 1000 = 29995, so its end goes to 30000
// and its start to 29000. In the fourth the start is 300 past the other clip's end at 31000.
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
        // Keeps the playhead out of reach, as it is a snap target too.
        editor.player.playhead = 900000;
        editor.edit_preferences.snap = c.snap_preference;
        editor.drag = Gesture{.kind = GestureKind::MoveClip, .clip_id = id};
        // x = 10 is left of where the lanes start at 232, so the position would be negative and
        // has to be held at frame 0; x_of(0) would sit exactly on the edge and not test that.
        const float x = c.pointer_frame == 0 ? 10.0f : x_of(c.pointer_frame);
        // y = 60 is inside the first lane, which runs from 44 to 144, so the clip stays on its
        // track.
        drag(editor, cx, {.x = x, .y = 60.0f, .freely = c.freely});
    });
    EXPECT_EQ(fx.clip(0, 0).start, c.expected_start);
}

// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Gestures, ClipDragSnapping, ::testing::ValuesIn(SNAP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The second move points at 40000, past the last clip, and is held at the content's end. The log
// shows that the engine is located on both moves, not just at the release.
TEST(Gestures, SeekingMovesThePlayheadWithinTheDocumentAndLocatesTheEngine) {
    SessionFixture session(snapping_session());  // clips end at 31000
    session.update([](Editor& editor, EditorContext& cx) {
        editor.drag = Gesture{.kind = GestureKind::Seek};
        drag(editor, cx, {.x = x_of(20000), .y = 20.0f});
        drag(editor, cx, {.x = x_of(40000), .y = 20.0f});
    });
    EXPECT_EQ(*session.log, (testing::Log{"playhead 20000 locate", "playhead 31000 locate"}));
    EXPECT_EQ(session.read().player.playhead, 31000u);
}

TEST(Gestures, SnappingPrefersTheNearestThenTheEarlierAndZeroOverThePlayhead) {
    session::Session session = snapping_session();
    // The tolerance is given in frames here. The playhead at 300 is close enough to 0 for both to
    // compete for the same position.
    SnapContext context{.on = true, .session = &session, .tolerance = 800, .playhead = 300};
    EXPECT_EQ(snap_position(context, 300, std::nullopt), 300u);
    EXPECT_EQ(snap_position(context, 150, std::nullopt), 0u) << "a tie: 0 wins over the playhead";
    EXPECT_EQ(snap_position(context, 10500, std::nullopt), 10000u) << "start before end on a tie";
    // 10700 is 700 from the clip's start and 300 from its end; both are within the tolerance and
    // the nearer one wins.
    EXPECT_EQ(snap_position(context, 10700, std::nullopt), 11000u);
    // Without leaving out the clip being dragged, it would stick to its own old edges. The other
    // targets are too far from 10700, so the position comes back unchanged.
    const std::uint64_t dragged = (*(*session.tracks)[0]->clips)[0]->id;
    EXPECT_EQ(snap_position(context, 10700, dragged), 10700u) << "the dragged clip is skipped";
    context.on = false;
    EXPECT_EQ(snap_position(context, 150, std::nullopt), 150u);
}

TEST(Gestures, AClipDraggedToAnotherLaneMovesThereAndBelowTheLanesGoesBack) {
    SessionFixture fx(snapping_session());
    const std::uint64_t id = fx.clip_id(0, 0);
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.drag = Gesture{.kind = GestureKind::MoveClip, .clip_id = id, .start_track_index = 0};
        // 150 pixels below the ruler is the second lane, which covers 100 to 200.
        drag(editor, cx, {.x = x_of(20000), .y = 44.0f + 150.0f});
    });
    EXPECT_EQ((*fx.session().tracks)[1]->clips->size(), 2u);
    EXPECT_TRUE(fx.read().drag->moved);
    fx.update([&](Editor& editor, EditorContext& cx) {
        // The same gesture goes on. y = 600 is far below the two lanes, where no lane is hit, and
        // the clip returns to the track given by start_track_index while still following the
        // pointer in time.
        drag(editor, cx, {.x = x_of(20000), .y = 600.0f});
    });
    EXPECT_EQ((*fx.session().tracks)[0]->clips->size(), 1u);
    EXPECT_EQ(fx.clip(0, 0).start, 20000u);
    // The first step is the session as opened; both moves, including the change of track and back,
    // have merged into the second.
    EXPECT_EQ(fx.steps(), 2u) << "one step for the whole drag";
    fx.update([](Editor& editor, EditorContext& cx) { editor.end_gesture(cx); });
    EXPECT_FALSE(fx.read().drag);
    // One undo jumps over the moves in between, straight to the place before the drag.
    fx.undo();
    EXPECT_EQ(fx.clip(0, 0).start, 10000u);
}

TEST(Gestures, MovingAClipOnAMusicTrackTellsTheGuideAtTheRelease) {
    session::Session session = snapping_session();
    // The track is changed before the fixture takes the session over, so this does not count as an
    // edit in its history.
    session::Track::make_mut(session.tracks_mut()[0]).kind = session::TrackKind::Music;
    SessionFixture fx(std::move(session));
    // The guide starts with an empty set of actions seen, so finding "music" in it later can come
    // only from this drag.
    fx.app.set_global(guides::GuideState{
        .active = guides::ActiveGuide{std::make_shared<const std::string>("sound-music"), {}}});
    const std::uint64_t id = fx.clip_id(0, 0);
    fx.update([&](Editor& editor, EditorContext& cx) {
        Selection selection;
        selection.clips = {id};
        editor.select(cx, selection);
        editor.drag = Gesture{.kind = GestureKind::MoveClip, .clip_id = id};
        drag(editor, cx, {.x = x_of(20000), .y = 60.0f});
        editor.end_gesture(cx);
    });
    EXPECT_TRUE(fx.app.global<guides::GuideState>().active->contains("music"));
    // With the time cleared, the next edit opens a step of its own and does not join this drag's.
    EXPECT_FALSE(fx.document().history.coalesce_time);
}

// Three moves fail for one reason each: no gesture is set, the wrong button is held, the canvas
// bounds are not known. The start and the step count are looked at once at the end, so any one of
// them getting through would show.
TEST(Gestures, OnlyALeftButtonDragWithAGestureAndKnownCanvasDoesAnything) {
    SessionFixture fx(snapping_session());
    const std::uint64_t id = fx.clip_id(0, 0);
    fx.update([&](Editor& editor, EditorContext& cx) {
        drag(editor, cx, {.x = x_of(20000), .y = 60.0f});
        editor.drag = Gesture{.kind = GestureKind::MoveClip, .clip_id = id};
        drag(editor, cx, {.x = x_of(20000), .y = 60.0f, .pressed = fw::MouseButton::Right});
        cx.app().default_global<view::canvas::SoundCanvas>().bounds.known = false;
        drag(editor, cx, {.x = x_of(20000), .y = 60.0f});
    });
    EXPECT_EQ(fx.clip(0, 0).start, 10000u);
    EXPECT_EQ(fx.steps(), 1u);
}

TEST(Gestures, ClipGainFollowsTheVerticalDragWithinItsLimits) {
    SessionFixture fx(snapping_session());
    const std::uint64_t id = fx.clip_id(0, 0);
    // Each call starts a new gesture with a start gain of 0 dB, so the results do not add up from
    // call to call.
    const auto gain_after = [&](float y) {
        fx.update([&](Editor& editor, EditorContext& cx) {
            editor.drag = Gesture{.kind = GestureKind::ClipGain,
                                  .clip_id = id,
                                  .start_y = 300.0f,
                                  .start_gain_db = 0.0f};
            drag(editor, cx, {.x = x_of(10500), .y = y});
        });
        return fx.clip(0, 0).gain_db;
    };
    // Ten pixels make one decibel and up is louder: 25 pixels up give 2.5. The next two would
    // reach 70 and -90 and are held at 24 and -60.
    EXPECT_FLOAT_EQ(gain_after(275.0f), 2.5f);
    EXPECT_FLOAT_EQ(gain_after(-400.0f), 24.0f);
    EXPECT_FLOAT_EQ(gain_after(300.0f + 900.0f), -60.0f);
}

TEST(Gestures, FadeDragsStopAtTheClipsEdges) {
    SessionFixture fx(snapping_session());
    const std::uint64_t id = fx.clip_id(0, 0);
    // The fade-in's length is the pointer's distance from the clip's start at 10000, held between
    // 0 and the clip's 1000 frames.
    const auto fade_in_after = [&](std::uint64_t frame) {
        fx.update([&](Editor& editor, EditorContext& cx) {
            editor.drag = Gesture{.kind = GestureKind::ClipFadeIn, .clip_id = id};
            drag(editor, cx, {.x = x_of(frame), .y = 60.0f});
        });
        return fx.clip(0, 0).fade_in.length;
    };
    EXPECT_EQ(fade_in_after(5000), 0u);
    EXPECT_EQ(fade_in_after(10300), 300u);
    EXPECT_EQ(fade_in_after(20000), 1000u);
    // Brings the fade-in down from the whole clip to 300 frames, because the fade-out checks that
    // follow depend on the room it leaves.
    EXPECT_EQ(fade_in_after(10300), 300u);
    // The fade-out is measured back from the clip's end: 11000 - 10800 = 200. At 5000 it would be
    // 6000, but the two fades may not overlap, so 1000 - 300 = 700 is the most.
    const auto fade_out_after = [&](std::uint64_t frame) {
        fx.update([&](Editor& editor, EditorContext& cx) {
            editor.drag = Gesture{.kind = GestureKind::ClipFadeOut, .clip_id = id};
            drag(editor, cx, {.x = x_of(frame), .y = 60.0f});
        });
        return fx.clip(0, 0).fade_out.length;
    };
    EXPECT_EQ(fade_out_after(10800), 200u);
    EXPECT_EQ(fade_out_after(20000), 0u);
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
            // The strip has to be open on track 1, since the value area lies in the part of the
            // lane that it adds.
            editor.active_document()->view.expanded_lanes = {{1, session::automation::Target{}}};
            editor.drag = Gesture{.kind = GestureKind::VolumePoint, .track_id = 1};
            drag(editor, cx, {.x = x_of(2000), .y = y});
        });
        return (*fx.session().tracks)[0]->strip.volume_automation.points[0];
    };
    // The lane's value area runs from y = 44 + 100 + 6 down 44 pixels.
    EXPECT_EQ(value_at(150.0f).value, 12.0f);
    // The point follows the pointer in time as well, from 1000 to 2000, while its value is
    // dragged.
    EXPECT_EQ(value_at(150.0f).at, 2000u);
    EXPECT_EQ(value_at(194.0f).value, -60.0f);
    EXPECT_EQ(value_at(100.0f).value, 12.0f);
    EXPECT_EQ(value_at(400.0f).value, -60.0f);
    // 172 is halfway down the 44 pixels, and halfway between 12 and -60 is -24: the mapping is
    // linear in decibels. Positions above and below the area were held at its ends.
    EXPECT_FLOAT_EQ(value_at(172.0f).value, -24.0f);
    EXPECT_EQ(fx.last_label(), texts::VOLUME_POINT);
}

// Unlike a dragged clip, a dragged marker is not left out of the snap targets. 500 frames from its
// place it falls back to 50000, and 2000 frames away it is free.
TEST(Gestures, AMarkerDraggedNearItsOwnPlaceSnapsBackToIt) {
    SessionFixture fx(snapping_session());
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.player.playhead = 900000;
        editor.drag = Gesture{.kind = GestureKind::MoveMarker, .marker_index = 0};
        drag(editor, cx, {.x = x_of(50500), .y = 20.0f});
    });
    EXPECT_EQ((*fx.session().markers)[0]->start, 50000u);
    fx.update([&](Editor& editor, EditorContext& cx) {
        drag(editor, cx, {.x = x_of(52000), .y = 20.0f});
    });
    EXPECT_EQ((*fx.session().markers)[0]->start, 52000u);
    EXPECT_EQ(fx.last_label(), texts::MOVE_MARKER);
}

TEST(Gestures, LanesStackByTrackWithTallerAutomationLanes) {
    const session::Session session = session_of({{}, {}, {}});
    // The strip is open on the track with id 2, the middle one, whose lane grows from 100 to 156
    // pixels; the third lane therefore starts at 256.
    const ExpandedLanes lanes{{2, session::automation::Target{}}};
    EXPECT_EQ(lane_top(session.tracks, lanes, 0), 0.0f);
    EXPECT_EQ(lane_top(session.tracks, lanes, 2), 256.0f);
    // An index past the last track gives the bottom of all lanes, 100 + 156 + 100.
    EXPECT_EQ(lane_top(session.tracks, lanes, 9), 356.0f);
    // A lane includes its top and excludes its bottom: 255 still belongs to the second and 256 to
    // the third. Above the first and from 356 on there is no lane.
    EXPECT_EQ(lane_index_at(session.tracks, lanes, 99.9f), 0u);
    EXPECT_EQ(lane_index_at(session.tracks, lanes, 255.0f), 1u);
    EXPECT_EQ(lane_index_at(session.tracks, lanes, 256.0f), 2u);
    EXPECT_EQ(lane_index_at(session.tracks, lanes, -1.0f), std::nullopt);
    EXPECT_EQ(lane_index_at(session.tracks, lanes, 356.0f), std::nullopt);
}

// ---- Single files

struct FileFixture : testing::EditorFixture {
    // Opens a file of two channels and 48000 frames with a marker at 1000. At 48 frames per pixel
    // the whole file is 1000 pixels wide, and x = 100 is frame 4800.
    FileFixture() {
        update([&](Editor& editor, EditorContext& cx) {
            editor.push_document(
                cx,
                OpenDocument(testing::file_with_markers(testing::steady_audio(2, 48000), {1000}),
                             std::nullopt, "file", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
            editor.active_document()->view.frames_per_pixel = 48.0;
        });
        app.set_global(view::canvas::SoundCanvas{
            .bounds = {.known = true, .x = 0.0f, .y = 0.0f, .width = 1000.0f, .height = 800.0f}});
        app.set_global(
            guides::GuideState{.active = guides::ActiveGuide{
                                   std::make_shared<const std::string>("sound-basics"), {}}});
        // Drops what opening the document logged, so a test sees just its own entries.
        log->clear();
    }
    const OpenDocument& document() const { return *read().active_document(); }
    bool guide_saw(std::string_view action) {
        return app.global<guides::GuideState>().active->contains(action);
    }
};

// The spectrum shown under the waves, as the user turned it on.
void show_spectrum(FileFixture& fx) {
    fx.update([](Editor& editor, EditorContext&) { editor.edit_preferences.spectrum = true; });
}

TEST(Gestures, ABandDragOnTheSpectrumSpansLogarithmicallyFromNyquistTo40Hz) {
    FileFixture fx;
    show_spectrum(fx);
    const auto layout = view::waveform::file_rows(fx.read(), view::canvas::canvas_bounds(fx.app));
    ASSERT_TRUE(layout);
    ASSERT_TRUE(layout->spectrum_top);
    // The 732 pixels below y = 68 are shared out: the waves get 42 percent, half for each channel,
    // and the spectrum begins right under them, at about 375.
    EXPECT_FLOAT_EQ(layout->channel_height, 0.42f * 732.0f / 2.0f);
    EXPECT_FLOAT_EQ(*layout->spectrum_top, 68.0f + 0.42f * 732.0f);
    // Takes a place in the spectrum, 0 at its top and 1 at its bottom, and returns the band after
    // one move there. The anchor at 24000 Hz is the upper end, so the pointer sets the lower one.
    const auto band_to = [&](float fraction) {
        fx.update([&](Editor& editor, EditorContext& cx) {
            editor.drag =
                Gesture{.kind = GestureKind::SelectBand, .anchor_frame = 0, .anchor_hz = 24000.0f};
            drag(editor, cx,
                 {.x = 100.0f, .y = *layout->spectrum_top + fraction * layout->spectrum_height});
        });
        return *fx.document().selection.band;
    };
    EXPECT_FLOAT_EQ(band_to(0.0f).low, 24000.0f);
    EXPECT_NEAR(band_to(1.0f).low, 40.0f, 1e-2f);
    // On a logarithmic axis the middle is the geometric mean, here about 980 Hz, and not the
    // arithmetic one near 12000.
    EXPECT_NEAR(band_to(0.5f).low, std::sqrt(24000.0f * 40.0f), 0.5f);
    EXPECT_NEAR(band_to(2.0f).low, 40.0f, 1e-2f) << "below the spectrum stays at the floor";
    EXPECT_EQ(fx.document().selection.end, 4800u);
}

TEST(Gestures, AClickOnTheWaveformMovesThePlayheadAndADragSelects) {
    FileFixture fx;
    fx.update([](Editor& editor, EditorContext& cx) {
        Selection click;
        // An empty range is what a click leaves behind. The playhead is set to 99 first, so that
        // reaching 2400 must come from the release.
        click.start = click.end = 2400;
        editor.select(cx, click);
        editor.player.playhead = 99;
        editor.drag = Gesture{.kind = GestureKind::SelectRange, .anchor_frame = 2400};
        editor.end_gesture(cx);
    });
    EXPECT_EQ(fx.read().player.playhead, 2400u);
    EXPECT_FALSE(fx.guide_saw("select"));
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.drag = Gesture{.kind = GestureKind::SelectRange, .anchor_frame = 2400};
        // The first move goes to frame 960, left of the anchor, and the second to 24000, right of
        // it. The range ends up starting at the anchor again, so the crossing leaves nothing
        // behind.
        drag(editor, cx, {.x = 20.0f, .y = 100.0f});
        drag(editor, cx, {.x = 500.0f, .y = 100.0f});
        editor.end_gesture(cx);
    });
    EXPECT_EQ(fx.document().selection.start, 2400u);
    EXPECT_EQ(fx.document().selection.end, 24000u);
    EXPECT_TRUE(fx.guide_saw("select"));
}

TEST(Gestures, AFileMarkerDragStaysInsideTheFileAndIsOneStep) {
    FileFixture fx;
    fx.update([](Editor& editor, EditorContext& cx) {
        // The pointer holds the flag 480 frames right of the marker's start, and that offset is
        // taken off each position.
        editor.drag =
            Gesture{.kind = GestureKind::MoveMarker, .marker_index = 0, .grab_offset = 480};
        drag(editor, cx, {.x = 5.0f, .y = 20.0f});
        drag(editor, cx, {.x = 100.0f, .y = 20.0f});
        drag(editor, cx, {.x = 5000.0f, .y = 20.0f});
        editor.end_gesture(cx);
    });
    const auto& file = *fx.document().history.audio_file();
    // The pointer is held inside the file first and the offset taken off afterwards, so the marker
    // stops at 47520 and not at 48000.
    EXPECT_EQ((*file.markers)[0]->start, 48000u - 480u);
    EXPECT_EQ(fx.document().history.steps().size(), 2u);
    EXPECT_FALSE(fx.document().history.coalesce_time) << "the release ends the run";
}

// ---- Drawing an area in the spectrum

// The axis of a 48000 Hz file, as a geometric mean between its ends.
float axis_hz(float height) {
    // Heights count downwards, 0 being the top at 24000 Hz and 1 the bottom at 40 Hz, so a larger
    // height means a lower frequency.
    const float q = std::clamp(height, 0.0f, 1.0f);
    return std::pow(24000.0f, 1.0f - q) * std::pow(40.0f, q);
}

// What the view sets up when drawing starts: an empty area of the form and
// the press as the last point.
void press_to_draw(Editor& editor, EditorContext& cx, std::optional<StrokeMargins> stroke, float x,
                   float y, std::vector<RegionPoint> points = {}) {
    // Starts from the present selection so that only its region changes. The point list is shared
    // and constant, hence a new one is made rather than the old one emptied.
    Selection selection = editor.selection_snapshot();
    selection.region =
        std::make_shared<const PointList>(PointList{.points = std::move(points), .stroke = stroke});
    editor.select(cx, std::move(selection));
    // The press position is kept in pixels, as the distance to the next point is measured on the
    // screen and not in frames or hertz.
    editor.drag = Gesture{.kind = GestureKind::DrawArea, .last_x = x, .last_y = y};
}

// A single move by dx and dy from a press at (100, 500), and whether it should leave a point.
struct DrawStepCase {
    const char* name;
    float dx;
    float dy;
    bool spectrum;
    bool adds;
};

// The distance is the straight line: 1.5 across and 1.5 down make about 2.12 and count, although
// neither alone would. Exactly 2 is enough.
const DrawStepCase DRAW_STEP_CASES[] = {
    {"1_9_pixels_away_adds_nothing", 1.9f, 0.0f, true, false},
    {"2_pixels_away_adds_a_point", 2.0f, 0.0f, true, true},
    {"a_diagonal_of_2_1_pixels_adds", 1.5f, 1.5f, true, true},
    {"2_pixels_up_adds", 0.0f, -2.0f, true, true},
    {"a_hidden_spectrum_takes_nothing", 10.0f, 0.0f, false, false},
};

class DrawStep : public ::testing::TestWithParam<DrawStepCase> {};

TEST_P(DrawStep, APointIsAddedOnlyTwoPixelsFromTheLastOnAShownSpectrum) {
    const DrawStepCase& c = GetParam();
    FileFixture fx;
    const float x = 100.0f + c.dx;
    const float y = 500.0f + c.dy;
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.edit_preferences.spectrum = c.spectrum;
        press_to_draw(editor, cx, std::nullopt, 100.0f, 500.0f);
        drag(editor, cx, {.x = x, .y = y});
    });
    const Selection& selection = fx.document().selection;
    const Gesture& gesture = *fx.read().drag;
    EXPECT_EQ(gesture.kind, GestureKind::DrawArea);
    // The last position stays at the press when no point is added, so small steps of a slow hand
    // sum up until they reach two pixels.
    if (!c.adds) {
        EXPECT_TRUE(selection.region->points.empty());
        EXPECT_EQ(gesture.last_x, 100.0f);
        EXPECT_EQ(gesture.last_y, 500.0f);
        EXPECT_FALSE(selection.band);
        return;
    }
    const auto layout = *view::waveform::file_rows(fx.read(), view::canvas::canvas_bounds(fx.app));
    const float height = (y - *layout.spectrum_top) / layout.spectrum_height;
    ASSERT_EQ(selection.region->points.size(), 1u);
    const RegionPoint point = selection.region->points[0];
    // Frames are cut off to whole numbers: x = 101.5 gives 4872.
    EXPECT_EQ(point.frame, static_cast<std::uint64_t>(x * 48.0f));
    EXPECT_NEAR(point.height, height, 1e-6f);
    EXPECT_EQ(gesture.last_x, x);
    EXPECT_EQ(gesture.last_y, y);
    EXPECT_EQ(selection.start, point.frame);
    EXPECT_EQ(selection.end, point.frame + 1) << "a single corner still spans a frame";
    ASSERT_TRUE(selection.band);
    EXPECT_NEAR(selection.band->low, axis_hz(height), 0.05f);
    // One point has one height, so the band has no extent yet, while the frame range is already
    // one long.
    EXPECT_EQ(selection.band->low, selection.band->high);
}

INSTANTIATE_TEST_SUITE_P(Gestures, DrawStep, ::testing::ValuesIn(DRAW_STEP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Gestures, AStrokeGrowsTheSelectionToItsPointsAndMarginsWithoutAnUndoStep) {
    FileFixture fx;
    show_spectrum(fx);
    const auto layout = *view::waveform::file_rows(fx.read(), view::canvas::canvas_bounds(fx.app));
    const auto y_at = [&](float height) {
        return *layout.spectrum_top + height * layout.spectrum_height;
    };
    fx.update([&](Editor& editor, EditorContext& cx) {
        // The margins are half the brush's extent on each side: 480 frames are 10 pixels at this
        // scale, and 0.05 is a twentieth of the spectrum's height.
        press_to_draw(editor, cx, StrokeMargins{.frames = 480.0, .height = 0.05f}, 0.0f, 0.0f);
        drag(editor, cx, {.x = 200.0f, .y = y_at(0.3f)});
        drag(editor, cx, {.x = 300.0f, .y = y_at(0.6f)});
        drag(editor, cx, {.x = 250.0f, .y = y_at(0.45f)});
        drag(editor, cx, {.x = 250.0f, .y = 5000.0f});
    });
    const Selection& selection = fx.document().selection;
    ASSERT_EQ(selection.region->points.size(), 4u);
    EXPECT_EQ(selection.region->points[3].height, 1.0f) << "below the spectrum is its bottom";
    // The leftmost point is at x = 200 and the rightmost at 300, though neither is the last one
    // drawn; with the margins the range runs from 9120 to 14880.
    EXPECT_EQ(selection.start, 200u * 48u - 480u);
    EXPECT_EQ(selection.end, 300u * 48u + 480u);
    // The lowest point is at height 1 and its margin would go beyond the axis, so the band stops
    // at 40 Hz. The highest is at 0.3, which the margin lifts to 0.25, about 4849 Hz.
    EXPECT_NEAR(selection.band->low, 40.0f, 1e-3f);
    EXPECT_NEAR(selection.band->high, axis_hz(0.25f), 0.1f);
    EXPECT_EQ(fx.document().history.steps().size(), 1u) << "drawing changes only the selection";
    fx.update([](Editor& editor, EditorContext& cx) { editor.end_gesture(cx); });
    EXPECT_FALSE(fx.read().drag);
    EXPECT_EQ(fx.document().selection.region->points.size(), 4u) << "a stroke with a range stays";
    EXPECT_EQ(fx.document().selection.end, 300u * 48u + 480u);
}

TEST(Gestures, AnOutlineOfTwoPointsIsDroppedAtReleaseAndOfThreeKept) {
    // Draws an outline with as many points as moves, since the press itself adds none, and
    // releases it. The moves are 100 pixels apart, far over the two-pixel step. The selection is
    // returned by value, because the fixture ends with the call.
    const auto draw = [](std::size_t moves) {
        FileFixture fx;
        show_spectrum(fx);
        fx.update([&](Editor& editor, EditorContext& cx) {
            press_to_draw(editor, cx, std::nullopt, 0.0f, 0.0f);
            for (std::size_t i = 1; i <= moves; ++i) {
                drag(editor, cx,
                     {.x = 100.0f * static_cast<float>(i),
                      .y = 400.0f + 50.0f * static_cast<float>(i % 2)});
            }
            editor.end_gesture(cx);
        });
        return fx.document().selection;
    };
    const Selection two = draw(2);
    EXPECT_FALSE(two.region);
    // The band goes together with the region; keeping it would leave a selection of frequencies
    // that nobody drew.
    EXPECT_FALSE(two.band);
    EXPECT_EQ(two.start, 4800u);
    EXPECT_EQ(two.end, 4800u) << "collapsed to its start";
    const Selection three = draw(3);
    ASSERT_TRUE(three.region);
    EXPECT_EQ(three.region->points.size(), 3u);
    EXPECT_EQ(three.start, 4800u);
    EXPECT_EQ(three.end, 14400u);
    EXPECT_TRUE(three.band);
}

TEST(Gestures, ADrawnAreaHoldsAtMost5000Points) {
    FileFixture fx;
    show_spectrum(fx);
    // Filled to one below the limit, so the first move takes the last free place and the second
    // finds none.
    std::vector<RegionPoint> almost_full(PointList::MAX_POINTS - 1, RegionPoint{10, 0.5f});
    fx.update([&](Editor& editor, EditorContext& cx) {
        press_to_draw(editor, cx, StrokeMargins{}, 0.0f, 0.0f, std::move(almost_full));
        drag(editor, cx, {.x = 100.0f, .y = 500.0f});
        drag(editor, cx, {.x = 200.0f, .y = 500.0f});
    });
    const Selection& selection = fx.document().selection;
    ASSERT_EQ(selection.region->points.size(), PointList::MAX_POINTS);
    EXPECT_EQ(selection.region->points.back().frame, 4800u) << "the point past the cap is dropped";
    EXPECT_EQ(selection.end, 4800u);
    // The last position moves on although no point was stored.
    EXPECT_EQ(fx.read().drag->last_x, 200.0f) << "the drawing goes on past the cap";
}

// A selection from frame 100 to end, with a band and perhaps a region, as it stands at the moment
// of release.
struct ReleaseCase {
    const char* name;
    std::optional<PointList> region;
    std::uint64_t end;
    bool kept;
};

// All points are the same on purpose: the release goes by their number and by the range, not by
// the area they enclose.
PointList points_of(std::size_t count, std::optional<StrokeMargins> stroke = std::nullopt) {
    return {.points = std::vector<RegionPoint>(count, RegionPoint{150, 0.5f}), .stroke = stroke};
}

// An outline needs three points to be kept, a stroke just one, and either needs a range that is
// not empty. The range is 100 frames long with an end of 200 and empty with 100.
const ReleaseCase RELEASE_CASES[] = {
    {"an_outline_of_two_points_is_dropped", points_of(2), 200, false},
    {"an_outline_of_three_points_is_kept", points_of(3), 200, true},
    {"a_stroke_of_one_point_is_kept", points_of(1, StrokeMargins{}), 200, true},
    {"a_stroke_without_a_range_is_dropped", points_of(3, StrokeMargins{}), 100, false},
    {"a_range_without_a_region_is_kept", std::nullopt, 200, true},
    {"no_range_and_no_region_loses_its_band", std::nullopt, 100, false},
};

class DrawRelease : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(DrawRelease, KeepsAnAreaThatEnclosesSomethingAndCollapsesOtherwise) {
    const ReleaseCase& c = GetParam();
    FileFixture fx;
    Selection drawn;
    drawn.start = 100;
    drawn.end = c.end;
    drawn.band = Band{.low = 500.0f, .high = 1000.0f};
    if (c.region) {
        drawn.region = std::make_shared<const PointList>(*c.region);
    }
    fx.update([&](Editor& editor, EditorContext& cx) {
        // The selection is set directly, without fitting it to the points, so range and region can
        // be combined freely.
        editor.select(cx, drawn);
        editor.drag = Gesture{.kind = GestureKind::DrawArea};
        editor.end_gesture(cx);
    });
    const Selection& after = fx.document().selection;
    if (c.kept) {
        EXPECT_EQ(after, drawn);
        return;
    }
    // What is dropped leaves a bare position at the old start, without band or region; comparing
    // whole selections also catches a leftover in either.
    Selection collapsed;
    collapsed.start = collapsed.end = 100;
    EXPECT_EQ(after, collapsed);
}

INSTANTIATE_TEST_SUITE_P(Gestures, DrawRelease, ::testing::ValuesIn(RELEASE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// A region and the frames and band it should give. The band is written in heights, so its low end
// carries the larger number.
struct FitCase {
    const char* name;
    PointList region;
    std::uint64_t start;
    std::uint64_t end;
    std::optional<Band> band;  // heights; none when the earlier band stays
};

// The second row adds its margins to the bounds: 1000 - 500 and 3000 + 500 for the frames, 0.5 +
// 0.1 and 0.2 - 0.1 for the heights. In the third, 200 + 300.5 is cut to 500 and 100 - 300.5 is
// held at 0. A point whose height is not a number still counts for the frames, as the last row
// shows with 700 to 900.
const FitCase FIT_CASES[] = {
    {"an_outline_spans_its_points_and_skips_nan_heights",
     {.points = {{3000, 0.2f}, {1000, 0.5f}, {2000, NOT_A_NUMBER}}},
     1000,
     3000,
     Band{.low = 0.5f, .high = 0.2f}},
    {"a_stroke_adds_its_margins",
     {.points = {{3000, 0.2f}, {1000, 0.5f}}, .stroke = StrokeMargins{500.0, 0.1f}},
     500,
     3500,
     Band{.low = 0.6f, .high = 0.1f}},
    {"margins_stop_at_frame_0_and_the_axis_ends",
     {.points = {{100, 0.05f}, {200, 0.95f}}, .stroke = StrokeMargins{300.5, 0.1f}},
     0,
     500,
     Band{.low = 1.0f, .high = 0.0f}},
    {"one_point_spans_one_frame",
     {.points = {{700, 0.3f}}},
     700,
     701,
     Band{.low = 0.3f, .high = 0.3f}},
    {"margins_that_are_not_numbers_count_0",
     {.points = {{700, 0.3f}}, .stroke = StrokeMargins{std::nan(""), NOT_A_NUMBER}},
     700,
     701,
     Band{.low = 0.3f, .high = 0.3f}},
    {"no_usable_height_keeps_the_band",
     {.points = {{700, NOT_A_NUMBER}, {900, NOT_A_NUMBER}}},
     700,
     900,
     std::nullopt},
};

class FitToRegion : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitToRegion, SetsTheFramesAndTheBandToTheDrawnBounds) {
    const FitCase& c = GetParam();
    // A band of 1 to 2 Hz lies below the axis, so no fitted result could be mistaken for it.
    const Band earlier{.low = 1.0f, .high = 2.0f};
    Selection selection;
    selection.band = earlier;
    selection.region = std::make_shared<const PointList>(c.region);
    selection.fit_to_region(48000);
    EXPECT_EQ(selection.start, c.start);
    EXPECT_EQ(selection.end, c.end);
    const Band expected = c.band ? Band{axis_hz(c.band->low), axis_hz(c.band->high)} : earlier;
    ASSERT_TRUE(selection.band);
    // The tolerance grows with the frequency, since the expected values come from float powers
    // across a range from 40 to 24000 Hz.
    EXPECT_NEAR(selection.band->low, expected.low, expected.low * 1e-5f);
    EXPECT_NEAR(selection.band->high, expected.high, expected.high * 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Gestures, FitToRegion, ::testing::ValuesIn(FIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Tries both ways of having nothing to fit to, no region at all and a region without points. The
// range stays and no band is made up.
TEST(Gestures, FittingWithoutARegionOrPointsChangesNothing) {
    Selection selection;
    selection.start = 5;
    selection.end = 9;
    const Selection before = selection;
    selection.fit_to_region(48000);
    EXPECT_EQ(selection, before);
    selection.region = std::make_shared<const PointList>();
    selection.fit_to_region(48000);
    EXPECT_EQ(selection.start, 5u);
    EXPECT_EQ(selection.end, 9u);
    EXPECT_FALSE(selection.band);
}

TEST(Gestures, TheSpectrumAxisRunsFromNyquistToItsFloorBothWays) {
    const SpectrumAxis axis(48000);
    EXPECT_NEAR(axis.height_of(24000.0), 0.0, 1e-12);
    EXPECT_NEAR(axis.height_of(40.0), 1.0, 1e-12);
    // The axis is not cut off at its bottom here: ln(24000) / ln(600) is about 1.58, and it is
    // left to the caller to hold a height within 0 to 1.
    EXPECT_NEAR(axis.height_of(0.0), 1.58, 0.01) << "0 Hz counts as 1 Hz, below the floor";
    EXPECT_NEAR(axis.height_of(axis.frequency_at(0.37)), 0.37, 1e-12);
    // At a rate of 200 Hz the highest frequency is 100 Hz, too close to 40 Hz for a useful axis,
    // so the floor goes down to 25.
    const SpectrumAxis low(200);
    EXPECT_NEAR(low.frequency_at(0.0), 100.0, 1e-9);
    EXPECT_NEAR(low.frequency_at(1.0), 25.0, 1e-9) << "a quarter of Nyquist below 160 Hz";
    // A value that is not a number passes through rather than turning into some frequency, so
    // callers have to expect it.
    EXPECT_TRUE(std::isnan(axis.frequency_at(std::nan(""))));
}

struct EdgeCase {
    float x = 0.0f;
    ViewEdge edge = ViewEdge::None;
};

TEST(Gestures, ARangeDragScrollsOnlyWithinEightPixelsOfAnEdgeOfTheView) {
    FileFixture fx;  // the view 800 pixels wide
    // Each edge is tried on both sides of its limit. The limits themselves, 792 and 8, do not
    // scroll yet; 792.1 and 7.9 do.
    for (const EdgeCase c : {EdgeCase{792.0f, ViewEdge::None}, EdgeCase{792.1f, ViewEdge::Right},
                             EdgeCase{7.9f, ViewEdge::Left}, EdgeCase{8.0f, ViewEdge::None}}) {
        // The reader is called directly and no gesture is set, so the edge comes from the
        // pointer's position alone.
        const auto point = view::waveform::waveform_drag_point(
            fx.read(), view::canvas::canvas_bounds(fx.app), {c.x, 300.0f}, DragFreely::No);
        ASSERT_TRUE(point);
        EXPECT_EQ(point->edge, c.edge) << c.x;
    }
}

}  // namespace
}  // namespace sound_app::editor
