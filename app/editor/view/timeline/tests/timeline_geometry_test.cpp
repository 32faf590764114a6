/*
 * Checks how the timeline turns pixels into frames, automation values, clip parts and lanes, and
 * what an automation press then does to the session. A press helper runs the geometry lookups
 * against the open document and hands their results to the editor, and the tests read the outcome
 * back from the session, the running drag and the history's steps. The expected numbers rest on a
 * 232-pixel header column, a 44-pixel ruler, 100-pixel lanes and 100 frames per pixel, so a change
 * to one of these shifts them. Two tables drive the added points and the clip hits; the lane
 * lookups take canvas bounds made by hand.
 */
#include "app/editor/view/timeline/timeline_geometry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/core/automation_edits.hpp"
#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/editor/core/tests/session_fixture.hpp"

namespace sound_app::editor {
namespace {

using testing::session_of;
using testing::SessionFixture;
using view::timeline::ClipHit;

// The first track's automation area starts below its 100-pixel clip lane.
constexpr float AREA_TOP = 144.0f;
// A default target names the track's volume lane, which is why presses with it yield volume
// points.
const session::automation::Target VOLUME{};

// A volume point at frame 1000 and 0 dB: x = 232 + 1000 / 100 = 242, and
// y = top + 6 + (1 - 60 / 72) * 44.
constexpr float POINT_X = 242.0f;
// 0 dB lies 60 above the axis minimum of -60 in a span of 72, so y is 150 + 44 / 6, about 157.3.
constexpr float POINT_Y = AREA_TOP + 6.0f + (1.0f - 60.0f / 72.0f) * 44.0f;

session::Session session_with_volume_point() {
    session::Session session = session_of({{}});
    session::Track::make_mut(session.tracks_mut()[0]).strip.volume_automation.points = {
        {1000, 0.0f, session::Curve::Linear}};
    return session;
}

// Reads through the fixture's current session, so call it again after an edit or undo instead of
// keeping the reference.
const std::vector<session::AutoPoint>& volume_points(const SessionFixture& fx) {
    return (*fx.session().tracks)[0]->strip.volume_automation.points;
}

// A press on the first track's strip as the timeline's press reads it.
void press(SessionFixture& fx, float x, float y, std::uint32_t clicks,
           const session::automation::Target& target = VOLUME) {
    // The hit test comes first: an index makes the editor grab or remove that point, while no
    // index makes it add one at the frame and value worked out from x and y. The track is looked
    // up by position 0 but named to the editor by its id, 1.
    fx.update([&](Editor& editor, EditorContext& cx) {
        const OpenDocument& document = *editor.active_document();
        const session::Track& track = *(*document.history.session()->tracks)[0];
        editor.edit_automation(
            cx, 1, target,
            view::timeline::automation_point_at(track, target, document.view, x, y, AREA_TOP),
            view::timeline::timeline_frame_at(document.view, x),
            view::timeline::automation_height_at(y, AREA_TOP), clicks);
    });
}

// The reach is exclusive: 6 pixels away still grabs, 7 does not. History starts at one step, the
// opened session, so a count of 1 means nothing was edited.
TEST(AutomationPoints, APressWithin7PixelsGrabsThePointAndAt7AddsOne) {
    SessionFixture fx(session_with_volume_point());
    press(fx, POINT_X - 6.0f, POINT_Y, 1);
    ASSERT_TRUE(fx.read().drag);
    EXPECT_EQ(fx.read().drag->kind, GestureKind::VolumePoint);
    EXPECT_EQ(fx.read().drag->point_index, 0u);
    EXPECT_EQ(fx.steps(), 1u) << "grabbing is no step";

    // x = 235 is frame (235 - 232) * 100 = 300. That sorts before the point at 1000, so the new
    // point takes index 0.
    press(fx, POINT_X - 7.0f, POINT_Y, 1);
    ASSERT_EQ(volume_points(fx).size(), 2u);
    EXPECT_EQ(volume_points(fx)[0].at, 300u);
    EXPECT_EQ(fx.last_label(), texts::VOLUME_POINT);
    EXPECT_EQ(fx.read().drag->point_index, 0u) << "the new point is ready to drag";
    fx.undo();
    EXPECT_EQ(volume_points(fx).size(), 2u) << "no undo while a gesture runs";
    // Undo is ignored until the gesture has ended, so this must come before the next undo.
    fx.update([](Editor& editor, EditorContext& cx) { editor.end_gesture(cx); });
    fx.undo();
    EXPECT_EQ(volume_points(fx).size(), 1u);
}

// The removal adds one step to the opening one, giving 2, and leaves no drag, as there is no point
// left to hold.
TEST(AutomationPoints, ADoublePressRemovesThePointAsOneStep) {
    SessionFixture fx(session_with_volume_point());
    press(fx, POINT_X, POINT_Y, 2);
    EXPECT_TRUE(volume_points(fx).empty());
    EXPECT_EQ(fx.steps(), 2u);
    EXPECT_EQ(fx.last_label(), "Volume point");
    EXPECT_FALSE(fx.read().drag);
}

// One press and the point it should leave behind: x and y are pixels, while scroll and frame are
// in frames.
struct AddCase {
    const char* name;
    float x;
    float y;
    double scroll;
    std::uint64_t frame;
    float value;
};

// x = 300 is frame (300 - 232) * 100 = 6800. Heights outside the axis clamp to its ends, and 28
// pixels down is halfway: 12 - 36 = -24. Left of the axis the frame may still be valid: 10000 +
// (200 - 232) * 100 = 6800, but with no scroll it would be -3200 and clamps to 0.
const AddCase ADD_CASES[] = {
    {"top_of_the_axis_is_the_maximum", 300.0f, AREA_TOP + 6.0f, 0.0, 6800, 12.0f},
    {"bottom_of_the_axis_is_the_minimum", 300.0f, AREA_TOP + 50.0f, 0.0, 6800, -60.0f},
    {"above_the_axis_is_the_maximum", 300.0f, AREA_TOP - 20.0f, 0.0, 6800, 12.0f},
    {"left_of_the_time_axis_is_before_the_first_visible_frame", 200.0f, AREA_TOP + 28.0f, 10000.0,
     6800, -24.0f},
    {"left_of_frame_0_is_frame_0", 200.0f, AREA_TOP + 28.0f, 0.0, 0, -24.0f},
    {"at_an_existing_points_frame_changes_its_value", POINT_X, AREA_TOP + 50.0f, 0.0, 1000, -60.0f},
};

class AutomationAdds : public ::testing::TestWithParam<AddCase> {};

TEST_P(AutomationAdds, PutThePointAtThePressedFrameAndValue) {
    const AddCase& c = GetParam();
    SessionFixture fx(session_with_volume_point());
    // The scroll must be set before the press, which reads the view to find its frame.
    fx.update(
        [&](Editor& editor, EditorContext&) { editor.active_document()->view.scroll = c.scroll; });
    press(fx, c.x, c.y, 1);
    const auto& points = volume_points(fx);
    const auto found = std::ranges::find(points, c.frame, &session::AutoPoint::at);
    ASSERT_NE(found, points.end());
    EXPECT_FLOAT_EQ(found->value, c.value);
    // Frame 1000 already holds a point, and one frame keeps one point, so its value changes and
    // the count stays at 1.
    EXPECT_EQ(points.size(), c.frame == 1000 ? 1u : 2u);
    EXPECT_TRUE(std::ranges::is_sorted(points, {}, &session::AutoPoint::at));
    // The drag must hold the point's place in sorted order: 0 for frame 0, but 1 for frame 6800,
    // which lands after the point at 1000.
    EXPECT_EQ(fx.read().drag->point_index, static_cast<std::size_t>(found - points.begin()));
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so the case names in
// the table must keep to them.
INSTANTIATE_TEST_SUITE_P(AutomationPoints, AutomationAdds, ::testing::ValuesIn(ADD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AutomationPoints, RemovingTheLastPointOfAnEffectLaneRemovesTheLane) {
    session::Session session = session_of({{}});
    auto& track = session::Track::make_mut(session.tracks_mut()[0]);
    session::Insert gain{.effect = {session::Gain{.db = 0.0f}}, .enabled = true, .automation = {}};
    // With two equal gains the effect kind alone is ambiguous; occurrence 1 picks the second.
    track.inserts = {gain, gain};
    // The second gain's first parameter, with one point at frame 0 and the
    // middle of its range.
    const session::automation::Target second_gain{
        .kind = session::automation::TargetKind::EffectParameter,
        .effect_kind = track.inserts[1].effect.index(),
        .occurrence = 1,
        .parameter = 0};
    const auto range = session::automation::value_range(track.inserts, second_gain);
    track.inserts[1].automation[0].points = {
        {0, (range.min + range.max) / 2.0f, session::Curve::Linear}};
    SessionFixture fx(std::move(session));
    // The left end of the time axis is frame 0, and 22 pixels into the 44-pixel axis is the middle
    // of the range, so the double press lands on the point whatever the parameter's limits are.
    press(fx, view::timeline::session_view::HEADER_WIDTH, AREA_TOP + 6.0f + 22.0f, 2, second_gain);
    EXPECT_TRUE((*fx.session().tracks)[0]->inserts[1].automation.empty());
    EXPECT_EQ(fx.last_label(), texts::EFFECT_POINT);
}

// Track 99 does not exist and the track has no inserts, so neither an adding press nor a removing
// one may leave a step or a drag.
TEST(AutomationPoints, PressesOutsideASessionOrOnAMissingTrackOrEffectDoNothing) {
    SessionFixture fx(session_with_volume_point());
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.edit_automation(cx, 99, VOLUME, std::nullopt, 6800, 0.0f, 1);
        const session::automation::Target missing{
            .kind = session::automation::TargetKind::EffectParameter};
        editor.edit_automation(cx, 1, missing, std::nullopt, 6800, 0.0f, 1);
        editor.edit_automation(cx, 1, missing, 0, 6800, 0.0f, 2);
    });
    EXPECT_EQ(fx.steps(), 1u);
    EXPECT_FALSE(fx.read().drag);
}

TEST(AutomationPoints, ResolvingFindsTheLaneAndThePointAtTheFrame) {
    const session::Session session = session_with_volume_point();
    const session::Track& track = *(*session.tracks)[0];
    const ResolvedPoint at = resolve_target(VOLUME, 1000, track);
    EXPECT_TRUE(at.lane_found);
    EXPECT_EQ(at.index, 0u);
    const session::automation::Target missing{.kind =
                                                  session::automation::TargetKind::EffectParameter};
    EXPECT_FALSE(resolve_target(missing, 1000, track).lane_found);
}

// ---- Clip hits

// Track 0: clips at 0 and 5000, each 10000 long (crossfaded into each
// other); track 1: a clip at 20000, 10000 long, with a fade-in of 1000.
SessionFixture clip_fixture() {
    session::Session session = session_of({{{0, 10000}, {5000, 10000}}, {{20000, 10000}}});
    auto& track = session::Track::make_mut(session.tracks_mut()[1]);
    track.clips_mut()[0].make_mut().fade_in.length = 1000;
    return SessionFixture(std::move(session));
}

// The track and clip are positions in the session; rows that expect Nothing fill them with zeros
// that are not checked.
struct HitCase {
    const char* name;
    float x;
    float y;
    std::size_t track;
    std::size_t clip;
    ClipHit::Part part;
};

// Track 1's clip spans x = 432..532; its lane starts at y = 144.
const HitCase HIT_CASES[] = {
    {"overlapping_clips_hit_the_later_one", 302.0f, 94.0f, 0, 1, ClipHit::Part::Body},
    {"5_px_inside_the_right_end_is_the_right_edge", 527.0f, 194.0f, 1, 0, ClipHit::Part::RightEdge},
    {"near_the_end_at_the_top_is_the_fade_out_handle", 527.0f, 154.0f, 1, 0,
     ClipHit::Part::FadeOut},
    {"at_the_fade_in_length_at_the_top_is_the_fade_in_handle", 445.0f, 154.0f, 1, 0,
     ClipHit::Part::FadeIn},
    {"near_the_start_is_the_left_edge", 435.0f, 194.0f, 1, 0, ClipHit::Part::LeftEdge},
    {"below_the_clip_band_is_nothing", 480.0f, 144.0f + 93.0f, 0, 0, ClipHit::Part::Nothing},
    {"between_clips_is_nothing", 600.0f, 194.0f, 0, 0, ClipHit::Part::Nothing},
    {"below_the_lanes_is_nothing", 480.0f, 500.0f, 0, 0, ClipHit::Part::Nothing},
};

class ClipHits : public ::testing::TestWithParam<HitCase> {};

// x = 302 is frame 7000, inside both clips of track 0, and the later one wins. Near an end the
// height decides: x = 527 is a fade handle 10 pixels into the lane but an edge 50 pixels in. The
// fade-in of 1000 frames puts its handle at 442, so 445 hits it.
TEST_P(ClipHits, NameTheClipAndItsPart) {
    const HitCase& c = GetParam();
    SessionFixture fx = clip_fixture();
    const ClipHit hit = view::timeline::clip_at_point(fx.read(), c.x, c.y);
    EXPECT_EQ(hit.part, c.part);
    if (c.part != ClipHit::Part::Nothing) {
        EXPECT_EQ(hit.clip_id, fx.clip_id(c.track, c.clip));
        EXPECT_EQ(hit.lane, c.track);
    }
}

INSTANTIATE_TEST_SUITE_P(AutomationPoints, ClipHits, ::testing::ValuesIn(HIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The pointer's y is in window coordinates, so the canvas top and the ruler are taken off first:
// 294 - 100 - 44 = 150, lane 1.
TEST(DropLanes, ThePointerFindsItsLaneOnceTheCanvasIsPlaced) {
    editor::testing::SessionFixture fx(editor::testing::session_of({{}, {}}));
    view::canvas::CanvasBounds canvas{
        .known = true, .x = 0.0f, .y = 100.0f, .width = 800.0f, .height = 400.0f};
    // 100 (canvas) + 44 (ruler) + 150 is inside the second lane of 100 px.
    EXPECT_EQ(view::timeline::lane_under_pointer(fx.read(), canvas, 294.0f), 1u);
    EXPECT_EQ(view::timeline::lane_under_pointer(fx.read(), canvas, 190.0f), 0u);
    EXPECT_EQ(view::timeline::lane_under_pointer(fx.read(), canvas, 120.0f), std::nullopt)
        << "on the ruler";
    // 400 - 144 = 256, past the 200 pixels that two lanes fill.
    EXPECT_EQ(view::timeline::lane_under_pointer(fx.read(), canvas, 400.0f), std::nullopt)
        << "below the last";
    // The numbers stay in place, so the flag alone must rule the lookup out.
    canvas.known = false;
    EXPECT_EQ(view::timeline::lane_under_pointer(fx.read(), canvas, 294.0f), std::nullopt);
}

TEST(DropLanes, NoDocumentHasNoLane) {
    editor::testing::EditorFixture empty;
    const view::canvas::CanvasBounds canvas{
        .known = true, .x = 0.0f, .y = 100.0f, .width = 800.0f, .height = 400.0f};
    EXPECT_EQ(view::timeline::lane_under_pointer(empty.read(), canvas, 294.0f), std::nullopt);
}

// The selection names a track by id, not by position: id 2 is the second track, T2. With nothing
// selected there is no record.
TEST(AutomationPoints, TheSelectedTrackRecordIsACopyOfTheNamedTrack) {
    SessionFixture fx = clip_fixture();
    EXPECT_FALSE(selected_track_record(fx.read()));
    fx.update([](Editor& editor, EditorContext& cx) {
        Selection selection;
        selection.track = 2;
        editor.select(cx, selection);
    });
    const auto record = selected_track_record(fx.read());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, "T2");
}

}  // namespace
}  // namespace sound_app::editor
