// The session timeline's press bodies over their geometry, the track
// headers' bodies, then a 16-track session scripted through the real view.
#include "app/editor/view/timeline/timeline_pointer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "app/editor/commands/session_tracks.hpp"
#include "app/editor/core/tests/session_fixture.hpp"
#include "app/editor/view/timeline/session_timeline.hpp"
#include "app/editor/view/timeline/tests/timeline_fixture.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace sound_app::editor::view::timeline {
namespace {

using commands::delete_track;
using commands::duplicate_track;
using commands::hide_automation_lane;
using commands::on_track_header_click;
using commands::set_track_pan;
using commands::show_automation_lane;
using commands::toggle_track_mute;
using commands::toggle_track_solo;

using editor::testing::ClipSpec;
using editor::testing::session_of;
// The core's session fixture with the sound area's canvas measured at the
// window's corner, 1200 × 800.
struct SessionFixture : editor::testing::SessionFixture {
    // With the canvas at 0, 0 a window position equals a canvas position, so tests can pass canvas
    // pixels straight into mouse events.
    explicit SessionFixture(session::Session session)
        : editor::testing::SessionFixture(std::move(session)) {
        app.set_global(canvas::SoundCanvas{
            .bounds = {.known = true, .x = 0.0f, .y = 0.0f, .width = 1200.0f, .height = 800.0f}});
    }
};

// The y where the first lane starts, just below the ruler. Lanes are 100 pixels high, so LANES +
// 150 is the middle of the second one.
constexpr float LANES = 44.0f;

// Three tracks; the first holds one clip from 10000 to 58000 with a
// 2000-frame fade-in. At 100 frames per pixel the clip spans x 332 to 812.
session::Session three_tracks() {
    session::Session session = session_of({{{10000, 48000}}, {}, {}});
    auto& track = session::Track::make_mut(session.tracks_mut()[0]);
    // 2000 frames are 20 pixels, which puts the fade-in handle at x = 352, well apart from the
    // left edge at 332.
    track.clips_mut()[0].make_mut().fade_in.length = 2000;
    return session;
}

// Sends the press alone, with no release, so a drag it starts is still in the editor when the test
// reads it.
void press(SessionFixture& fx, float x, float y, std::uint32_t clicks = 1,
           fw::Modifiers keys = {}) {
    fx.update([&](Editor& e, EditorContext& cx) {
        on_timeline_press(
            e, cx,
            fw::MouseDownEvent{.position = {x, y}, .modifiers = keys, .click_count = clicks});
    });
}

// An empty gesture means the press must start no drag; playhead is the frame expected after it.
struct PressCase {
    const char* name;
    float x, y;
    fw::Modifiers keys;
    std::optional<GestureKind> gesture;
    std::uint64_t playhead;
};

// Seeks show the frame mapping: x = 400 is (400 - 232) * 100 = 16800 and x = 600 is 36800. On the
// clip, height separates handles from edges: 12 pixels into the lane near x = 812 is the fade-out
// handle, 50 pixels in is the right edge.
TEST(TimelinePress, PicksTheGestureByWhereItLands) {
    const PressCase cases[] = {
        {"header column", 100, LANES + 50, {}, std::nullopt, 0},
        {"ruler", 400, 20, {}, GestureKind::Seek, 16800},
        {"left edge, 3 px inside", 335, LANES + 50, {}, GestureKind::TrimClipStart, 0},
        {"body, 10 px inside", 342, LANES + 50, {}, GestureKind::MoveClip, 0},
        {"body with Alt", 342, LANES + 50, {.alt = true}, GestureKind::ClipGain, 0},
        {"right edge", 809, LANES + 50, {}, GestureKind::TrimClipEnd, 0},
        {"fade-in handle", 352, LANES + 12, {}, GestureKind::ClipFadeIn, 0},
        {"fade-out handle", 806, LANES + 12, {}, GestureKind::ClipFadeOut, 0},
        {"empty lane", 600, LANES + 150, {}, GestureKind::Seek, 36800},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps one case's drag and playhead out of the next.
        SessionFixture fx(three_tracks());
        press(fx, c.x, c.y, 1, c.keys);
        // A mismatch ends the whole test here, before the drag is dereferenced.
        ASSERT_EQ(fx.read().drag.has_value(), c.gesture.has_value());
        if (c.gesture) {
            EXPECT_EQ(fx.read().drag->kind, *c.gesture);
        }
        EXPECT_EQ(fx.read().player.playhead, c.playhead);
    }
}

TEST(TimelinePress, AClipPressSelectsAndGrabsWhereItWasPressed) {
    SessionFixture fx(three_tracks());
    const std::uint64_t id = fx.clip_id(0, 0);
    press(fx, 342, LANES + 50);
    EXPECT_EQ(fx.document().selection.clips, std::vector<std::uint64_t>{id});
    EXPECT_EQ(fx.document().selection.track, (*fx.session().tracks)[0]->id);
    EXPECT_EQ(fx.read().drag->clip_id, id);
    // x = 342 is frame 11000, 1000 past the clip's start. The drag keeps this offset so that the
    // clip does not jump to the pointer.
    EXPECT_EQ(fx.read().drag->grab_offset, 1000u);
    EXPECT_EQ(fx.steps(), 1u) << "a press adds no step";

    // An empty part of the second lane: that track, no clips, a caret.
    press(fx, 1000, LANES + 150);
    EXPECT_EQ(fx.document().selection.track, (*fx.session().tracks)[1]->id);
    EXPECT_TRUE(fx.document().selection.clips.empty());
    // (1000 - 232) * 100 = 76800, past the end of the clip in the lane above.
    EXPECT_EQ(fx.document().selection.start, 76800u);
    // Below the last lane: no track.
    press(fx, 1000, 700);
    // Three lanes end at 44 + 300 = 344, so y = 700 is under them all.
    EXPECT_FALSE(fx.document().selection.track);
}

TEST(TimelinePress, ShiftAddsAClipAndASelectedClipKeepsTheSelection) {
    SessionFixture fx(session_of({{{0, 4800}, {20000, 4800}, {40000, 4800}}}));
    // The inverse of the view's mapping. Frames 2000 past a clip's start lie 20 pixels inside its
    // 48-pixel width, clear of both edges.
    const auto x_of = [](std::uint64_t frame) { return 232.0f + static_cast<float>(frame) / 100; };
    press(fx, x_of(2000), LANES + 50);
    press(fx, x_of(22000), LANES + 50, 1, {.shift = true});
    press(fx, x_of(42000), LANES + 50, 1, {.shift = true});
    EXPECT_EQ(fx.document().selection.clips.size(), 3u);
    press(fx, x_of(22000), LANES + 50);
    EXPECT_EQ(fx.document().selection.clips.size(), 3u) << "pressing a selected clip keeps all";
    // End the drag first, then clear the selection with a press on empty space at frame 76800;
    // only then does a plain press select a single clip.
    fx.update([](Editor& e, EditorContext& cx) { e.end_gesture(cx); });
    press(fx, 1000, LANES + 50);
    press(fx, x_of(2000), LANES + 50);
    EXPECT_EQ(fx.document().selection.clips, std::vector<std::uint64_t>{fx.clip_id(0, 0)});
}

// x = 500 is in the clip's body, where a single press would start a move.
TEST(TimelinePress, ADoubleClickOnAClipStartsNoDrag) {
    SessionFixture fx(three_tracks());
    press(fx, 500, LANES + 50, 2);
    EXPECT_FALSE(fx.read().drag);
}

TEST(TimelinePress, AnOpenAutomationStripTakesThePressAsAPoint) {
    SessionFixture fx(three_tracks());
    const std::uint64_t track = (*fx.session().tracks)[0]->id;
    // The empty target is the volume lane.
    fx.update([&](Editor& e, EditorContext& cx) { show_automation_lane(e, cx, track, {}); });
    // The strip runs from 144 to 200; its value span from 150 to 194.
    press(fx, 432, LANES + 100 + 6 + 22);
    ASSERT_TRUE(fx.read().drag);
    EXPECT_EQ(fx.read().drag->kind, GestureKind::VolumePoint);
    const auto& points = (*fx.session().tracks)[0]->strip.volume_automation.points;
    ASSERT_EQ(points.size(), 1u);
    // x = 432 is (432 - 232) * 100 = 20000, and 22 pixels down the 44-pixel span is half of 72 dB
    // below 12, so -24.
    EXPECT_EQ(points[0].at, 20000u);
    EXPECT_NEAR(points[0].value, -24.0f, 0.01f);
    EXPECT_EQ(fx.last_label(), "Volume point");
    // The lanes below move down by the strip.
    press(fx, 1000, LANES + 156 + 50);
    // The open strip is 56 pixels high, so the second lane now starts at y = 200 and y = 250 is
    // its middle. Without the shift the same press would fall in the third lane, which starts at
    // 244.
    EXPECT_EQ(fx.document().selection.track, (*fx.session().tracks)[1]->id);
    fx.update([&](Editor& e, EditorContext& cx) { hide_automation_lane(e, cx, track); });
    EXPECT_TRUE(fx.document().view.expanded_lanes.empty());
}

// The marker at 30000 is drawn at x = 532 and pressed at 542, frame 31000, which gives a grab
// offset of 1000. The playhead goes to the marker's own frame, not the pressed one. The second
// press names a marker index that does not exist and must leave the first drag as it is.
TEST(TimelinePress, AMarkerFlagGrabsTheMarkerAndMovesThePlayheadToIt) {
    session::Session session = three_tracks();
    // Markers go in before the session is moved into the fixture.
    session.markers = session::into_shared<session::Marker>({{"m", 30000, 0, ""}});
    SessionFixture fx(std::move(session));
    fx.update([](Editor& e, EditorContext& cx) {
        on_timeline_marker_press(
            e, cx, 0, fw::MouseDownEvent{.position = {542, 10}, .modifiers = {}, .click_count = 1});
        on_timeline_marker_press(
            e, cx, 7, fw::MouseDownEvent{.position = {542, 10}, .modifiers = {}, .click_count = 1});
    });
    ASSERT_TRUE(fx.read().drag);
    EXPECT_EQ(fx.read().drag->kind, GestureKind::MoveMarker);
    EXPECT_EQ(fx.read().drag->grab_offset, 1000u);
    EXPECT_EQ(fx.read().player.playhead, 30000u);
}

TEST(TrackHeaders, ClickSelectsAndTheControlsMakeOneStepEach) {
    SessionFixture fx(three_tracks());
    const std::uint64_t id = (*fx.session().tracks)[2]->id;
    fx.update([&](Editor& e, EditorContext& cx) {
        on_track_header_click(e, cx, id, 1);
        toggle_track_mute(e, cx, id);
        toggle_track_solo(e, cx, id);
        // Pan is given in percent and stored as a fraction: -25 becomes -0.25. The second call
        // replaces the first within one step, so undo would go back past both.
        set_track_pan(e, cx, id, -50);
        set_track_pan(e, cx, id, -25);
    });
    EXPECT_EQ(fx.document().selection.track, id);
    const session::Strip& strip = (*fx.session().tracks)[2]->strip;
    EXPECT_TRUE(strip.mute);
    EXPECT_TRUE(strip.solo);
    EXPECT_FLOAT_EQ(strip.pan, -0.25f);
    EXPECT_EQ(fx.steps(), 4u) << "mute, solo, and one coalesced pan step";
    EXPECT_EQ(fx.last_label(), "Left and right");
}

// The copy goes right after its source and needs new ids for the track and its clips, since
// selection and drags find them by id.
TEST(TrackMenu, DuplicateCopiesAfterTheTrackAndDeleteRemovesIt) {
    SessionFixture fx(three_tracks());
    const std::uint64_t first = (*fx.session().tracks)[0]->id;
    fx.update([&](Editor& e, EditorContext& cx) { duplicate_track(e, cx, first); });
    ASSERT_EQ(fx.session().tracks->size(), 4u);
    const session::Track& copy = *(*fx.session().tracks)[1];
    EXPECT_EQ(copy.name, "T1 copy");
    EXPECT_NE(copy.id, first);
    ASSERT_EQ(copy.clips->size(), 1u);
    EXPECT_NE((*copy.clips)[0]->id, fx.clip_id(0, 0)) << "the copy's clips are clips of their own";
    EXPECT_EQ(fx.last_label(), "Duplicate track");

    // The lane is opened first so that the deletion has view state to clean up; an entry left
    // behind would name a track that is gone.
    fx.update([&](Editor& e, EditorContext& cx) {
        show_automation_lane(e, cx, first, {});
        delete_track(e, cx, first);
    });
    EXPECT_EQ(fx.session().tracks->size(), 3u);
    EXPECT_EQ((*fx.session().tracks)[0]->name, "T1 copy");
    EXPECT_TRUE(fx.document().view.expanded_lanes.empty());
    EXPECT_EQ(fx.last_label(), "Delete track");
    fx.undo();
    EXPECT_EQ(fx.session().tracks->size(), 4u);
}

// Sixteen tracks of fifty one-second clips half a second apart, at 200
// frames per pixel on a 1400 x 900 window: clip k of a track spans
// x = 232 + 360 k to 472 + 360 k, lane i from y = 44 + 100 i.
struct ScriptedTimeline {
    // Declaration order matters: the harness is built from the fixture's app, and opening the
    // window uses both.
    editor::testing::EditorFixture f;
    ui::testing::ViewHarness harness{f.app};
    ui::testing::ViewWindow window;

    ScriptedTimeline() : window(open_window()) {
        window.draw();
        window.draw();
        // Zoom and scroll are set after the first draws and then drawn again, so that mouse events
        // meet a view laid out at 200 frames per pixel.
        f.update([](Editor& e, EditorContext& cx) {
            e.active_document()->view.frames_per_pixel = 200;
            e.active_document()->view.scroll = 0;
            cx.notify();
        });
        window.draw();
    }
    ui::testing::ViewWindow open_window() {
        // The session is opened before the window, because the view is built from the active
        // document. The audio length of 48000 matches the clips and overrides the helper's default
        // of 96000.
        f.update([](Editor& e, EditorContext& cx) {
            editor::testing::open_timeline_session(
                e, cx, editor::testing::timeline_session(16, 50, 48000, 24000), 48000);
        });
        // The builder keeps a pointer to this fixture, so the fixture must stay where it is while
        // the window lives.
        return harness.open({1400, 900}, [this](fw::Window& w, fw::App& a) {
            return fw::div().size_full().child(session_timeline(*f.editor, w, a));
        });
    }
    // These accessors go through the history on each call and so show the state after the latest
    // edit or undo.
    const OpenDocument& document() const { return *f.read().active_document(); }
    const session::Session& session() const { return *document().history.session(); }
    const session::Track& track(std::size_t i) const { return *(*session().tracks)[i]; }
    const session::Clip& clip(std::size_t t, std::size_t c) const { return *(*track(t).clips)[c]; }
    std::size_t steps() const { return document().history.steps().size(); }
    // Releases at the last move, so moves must hold at least one point. The keys go with the moves
    // alone; the press itself is sent without them.
    void drag(fw::Point from, std::initializer_list<fw::Point> moves, fw::Modifiers keys = {}) {
        window.mouse_down(from);
        for (const fw::Point& to : moves) {
            window.mouse_move(to, fw::MouseButton::Left, keys);
        }
        window.mouse_up(*(moves.end() - 1));
    }
};

TEST(ScriptedTimeline, ClipDragsSnapAndCtrlDragsFreelyEachOneUndoStep) {
    ScriptedTimeline t;
    ASSERT_EQ(t.clip(0, 1).start, 72000u);
    // Grabbed 21600 frames in; the last position puts the start at 48800,
    // within 8 px of the first clip's end.
    t.drag({700, 94}, {{650, 94}, {600, 94}, {584, 94}});
    // 48800 is 800 frames from the neighbour's end, 4 pixels at this zoom, so the start snaps to
    // 48000.
    EXPECT_EQ(t.clip(0, 1).start, 48000u);
    EXPECT_EQ(t.steps(), 2u);
    EXPECT_EQ(t.document().history.current_step().label.text(), "Move clip");
    t.drag({700, 194}, {{650, 194}, {600, 194}, {584, 194}}, {.control = true});
    EXPECT_EQ(t.clip(1, 1).start, 48800u) << "Ctrl drags freely";
    EXPECT_EQ(t.steps(), 3u);
    // Undo takes back the free drag alone; the snapped clip on track 0 keeps its place.
    t.f.update([](Editor& e, EditorContext& cx) { e.step_history(cx, Editor::HistoryMove::Undo); });
    EXPECT_EQ(t.clip(1, 1).start, 72000u);
    EXPECT_EQ(t.clip(0, 1).start, 48000u);
}

TEST(ScriptedTimeline, EdgesTrimAndHandlesFade) {
    ScriptedTimeline t;
    // Pressed 3 pixels inside the left edge at 592. The last position, x = 632, is frame (632 -
    // 232) * 200 = 80000, the new start, while the end must stay at 120000.
    t.drag({595, 294}, {{610, 294}, {632, 294}});
    EXPECT_EQ(t.clip(2, 1).start, 80000u);
    EXPECT_EQ(t.clip(2, 1).end(), 120000u);
    t.drag({829, 294}, {{810, 294}, {792, 294}});
    // x = 792 is frame 560 * 200 = 112000.
    EXPECT_EQ(t.clip(2, 1).end(), 112000u);
    EXPECT_EQ(t.document().history.current_step().label.text(), "Trim clip");
    EXPECT_EQ(t.steps(), 3u);

    // Fades of 6000 and 8000 frames: handles at x 622 and 792.
    t.drag({622, 356}, {{640, 356}, {652, 356}});
    // x = 652 is frame 84000, 12000 past the clip's start at 72000. For the fade-out, x = 752 is
    // frame 104000, 16000 before the end at 120000.
    EXPECT_EQ(t.clip(3, 1).fade_in.length, 12000u);
    t.drag({792, 356}, {{770, 356}, {752, 356}});
    EXPECT_EQ(t.clip(3, 1).fade_out.length, 16000u);
    EXPECT_EQ(t.document().history.current_step().label.text(), "Clip fade");
    EXPECT_EQ(t.steps(), 5u);
}

TEST(ScriptedTimeline, AutomationPointsAddAndMove) {
    ScriptedTimeline t;
    const std::uint64_t id = t.track(4).id;
    t.f.update([&](Editor& e, EditorContext& cx) { show_automation_lane(e, cx, id, {}); });
    // The strip of lane 4 runs from 544 to 600; a press adds a point and
    // drags it on to frame 48000 at the top of the range.
    t.drag({432, 572}, {{450, 560}, {472, 550}});
    const auto& points = t.track(4).strip.volume_automation.points;
    // The press adds a point at frame 40000 and the moves carry that same point, so one remains: x
    // = 472 is 240 * 200 = 48000, and y = 550 is the top of the value span, 12 dB.
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].at, 48000u);
    EXPECT_FLOAT_EQ(points[0].value, 12.0f);
    EXPECT_EQ(t.document().history.current_step().label.text(), "Volume point");
}

TEST(ScriptedTimeline, HeaderTogglesAndTheTrackMenu) {
    ScriptedTimeline t;
    // Each button turns on its own switch alone.
    struct Toggle {
        const char* button;
        bool muted;
        bool soloed;
    };
    // The rows run in order on one track, so mute is still on when solo is pressed.
    for (const Toggle& toggle : {Toggle{"mute", true, false}, Toggle{"solo", true, true}}) {
        SCOPED_TRACE(toggle.button);
        t.window.click(t.window.find(fw::ElementId(toggle.button, 6)).point(0.5f, 0.5f));
        EXPECT_EQ(t.track(6).strip.mute, toggle.muted);
        EXPECT_EQ(t.track(6).strip.solo, toggle.soloed);
    }
    // A track with no earlier toggles shows that solo leaves mute off.
    t.window.click(t.window.find(fw::ElementId("solo", 7)).point(0.5f, 0.5f));
    EXPECT_TRUE(t.track(7).strip.solo);
    EXPECT_FALSE(t.track(7).strip.mute) << "solo alone mutes nothing";
    EXPECT_EQ(t.document().selection.track, t.track(7).id) << "the press selects the track";
    // The opening step plus three toggles; selecting a track adds none.
    EXPECT_EQ(t.steps(), 4u);

    t.window.click(t.window.find(fw::ElementId("track-menu-button", 5)).point(0.5f, 0.5f));
    // The menu has to be open before its entry can be found.
    t.window.click(t.window.find("duplicate").point(0.5f, 0.5f));
    ASSERT_EQ(t.session().tracks->size(), 17u);
    // Element ids count from 0 and track names from 1, so the menu of index 5 copies "Track 6" to
    // index 6.
    EXPECT_EQ(t.track(6).name, "Track 6 copy");
    EXPECT_EQ(t.document().history.current_step().label.text(), "Duplicate track");
    EXPECT_FALSE(t.window.try_find({fw::ElementId("track-menu", 5), "duplicate"}))
        << "choosing closes the menu";
}

TEST(ScriptedTimeline, ScrolledLanesCullTheirHeaders) {
    ScriptedTimeline t;
    EXPECT_TRUE(t.window.try_find({fw::ElementId("track-header", 0)}));
    // Its top would be 44 + 900 = 944, past the 900-pixel window.
    EXPECT_FALSE(t.window.try_find({fw::ElementId("track-header", 9)})) << "below the window";
    // A negative wheel delta scrolls down, raising the lane scroll to 400. Track 2 then ends at y
    // = -56 and is dropped, track 3 ends at 44, and track 12 starts at 844, still inside the
    // window.
    t.window.scroll({800, 500}, {0, -400});
    EXPECT_FLOAT_EQ(t.document().view.lane_scroll, 400);
    EXPECT_FALSE(t.window.try_find({fw::ElementId("track-header", 2)}));
    EXPECT_TRUE(t.window.try_find({fw::ElementId("track-header", 3)}))
        << "a lane ending exactly at the ruler is still built";
    EXPECT_TRUE(t.window.try_find({fw::ElementId("track-header", 12)}));
    const auto header = t.window.find(fw::ElementId("track-header", 5));
    EXPECT_FLOAT_EQ(header.bounds().top(), 44 + 500 - 400);
}

}  // namespace
}  // namespace sound_app::editor::view::timeline
