// The waveform's pointer bodies over their geometry, then a scripted
// session through the view's real input path.
#include "app/editor/view/waveform/waveform_pointer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/view/waveform/waveform_geometry.hpp"
#include "app/editor/view/waveform/waveform_view.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace sound_app::editor::view::waveform {
namespace {

using editor::testing::EditorFixture;

Selection range(std::uint64_t start, std::uint64_t end) {
    Selection selection;
    selection.start = start;
    selection.end = end;
    return selection;
}

// Ten seconds at 48 kHz on a 1000 x 400 canvas at (0, 0), 100 frames per
// pixel, scrolled to 0.
struct PointerFixture : EditorFixture {
    // The view's width, zoom and scroll are set by hand, as no view is laid out here. At 100
    // frames per pixel the canvas shows the first 100000 of the 480000 frames, and the marker at
    // frame 20000 sits at x = 200.
    explicit PointerFixture(bool spectrum = false) {
        update([&](Editor& e, EditorContext& cx) {
            e.push_document(
                cx,
                OpenDocument(session::document::Document(session::document::File{
                                 *session::document::AudioData::create(
                                     48000, audio::AudioBuffer::Channels(
                                                1, std::vector<float>(480000, 0.1f))),
                                 session::into_shared<session::Marker>({{"m", 20000, 0, ""}})}),
                             std::nullopt, "ten seconds", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
            e.edit_preferences.spectrum = spectrum;
            DocumentView& view = e.active_document()->view;
            view.view_width = 1000;
            view.frames_per_pixel = 100;
            view.scroll = 0;
        });
        // The pointer bodies find the canvas through this global, so it has to be there before the
        // first press.
        app.set_global(canvas::SoundCanvas{
            .bounds = {.known = true, .x = 0, .y = 0, .width = 1000, .height = 400}});
    }
    // Calls the press body directly and sends no release, so a drag it starts is still there for
    // the test to look at.
    void press(float x, float y, std::uint32_t clicks = 1, bool shift = false) {
        update([&](Editor& e, EditorContext& cx) {
            fw::MouseDownEvent event{.position = {x, y}, .modifiers = {}, .click_count = clicks};
            event.modifiers.shift = shift;
            on_waveform_press(e, cx, event);
        });
    }
    // The pointer's x matters only to zooming, which keeps the frame under it in place. A negative
    // x delta scrolls towards the end of the file.
    void wheel(fw::Point delta, bool in_lines, fw::Modifiers keys = {}, float x = 500) {
        update([&](Editor& e, EditorContext& cx) {
            on_scroll_wheel(
                e, cx,
                fw::ScrollWheelEvent{
                    .position = {x, 200}, .delta = delta, .in_lines = in_lines, .modifiers = keys},
                0.0f);
        });
    }
    const OpenDocument& document() const { return *read().active_document(); }
};

// A click and what it should leave behind; no gesture means that no drag has begun.
struct PressCase {
    const char* name;
    float x, y;
    std::uint32_t clicks;
    std::optional<GestureKind> gesture;
    std::uint64_t start, end, playhead;
};

// With 100 frames per pixel, x = 300 is frame 30000. On the ruler that moves the playhead and
// leaves the selection alone; on the wave it sets an empty selection and leaves the playhead. A
// double click selects all 480000 frames and starts no drag.
TEST(WaveformPress, PicksTheGestureByWhereItLands) {
    const PressCase cases[] = {
        {"overview strip", 500, 10, 1, GestureKind::ScrollOverview, 0, 0, 0},
        {"ruler", 300, 50, 1, GestureKind::Seek, 0, 0, 30000},
        {"wave area", 300, 200, 1, GestureKind::SelectRange, 30000, 30000, 0},
        {"double click", 300, 200, 2, std::nullopt, 0, 480000, 0},
    };
    for (const PressCase& c : cases) {
        // A new fixture for each case, so that no drag, selection or playhead carries over from
        // the one before.
        PointerFixture f;
        f.press(c.x, c.y, c.clicks);
        EXPECT_EQ(f.read().drag ? std::optional(f.read().drag->kind) : std::nullopt, c.gesture)
            << c.name;
        EXPECT_EQ(f.document().selection.start, c.start) << c.name;
        EXPECT_EQ(f.document().selection.end, c.end) << c.name;
        EXPECT_EQ(f.read().player.playhead, c.playhead) << c.name;
    }
}

// The selection of 1000 to 2000 spans x = 10 to 20. A press at 12 is frame 1200, farther from
// 2000, so the end stays and the start moves. At 18 the start is the farther one and the end moves
// to 1800. At 30, outside the selection, the start is still the farther end and the range grows to
// 3000.
TEST(WaveformPress, ShiftExtendsFromTheFartherEnd) {
    struct Case {
        float x;
        std::uint64_t start, end;
    };
    for (const Case c : {Case{12, 1200, 2000}, Case{18, 1000, 1800}, Case{30, 1000, 3000}}) {
        PointerFixture f;
        f.update([](Editor& e, EditorContext& cx) { e.select(cx, range(1000, 2000)); });
        f.press(c.x, 200, 1, true);
        EXPECT_EQ(f.document().selection.start, c.start) << c.x;
        EXPECT_EQ(f.document().selection.end, c.end) << c.x;
    }
}

TEST(WaveformPress, TheSpectrumsEdgesAreNyquistAndFortyHertz) {
    PointerFixture f(true);
    // The rows come from the same geometry the view uses, so the test doesn't fix the spectrum's
    // position in pixels.
    const auto layout = *file_rows(f.read(), canvas::canvas_bounds(f.app));
    ASSERT_TRUE(layout.spectrum_top);
    // Just above the bottom edge, as the edge itself would already be outside the row.
    f.press(300, *layout.spectrum_top + layout.spectrum_height - 0.001f);
    ASSERT_TRUE(f.document().selection.band);
    EXPECT_NEAR(f.document().selection.band->low, 40.0f, 0.1f);
    EXPECT_EQ(f.read().drag->kind, GestureKind::SelectBand);
    // The top edge stands for half the sample rate, 48000 / 2 = 24000 Hz.
    f.press(300, *layout.spectrum_top);
    EXPECT_NEAR(f.document().selection.band->high, 24000.0f, 1.0f);
}

// The marker is at x = 200 and the press at 205, which is frame 20500, so the grab offset is 500
// frames. The playhead goes to the marker itself, not to the pressed frame.
TEST(WaveformMarkerPress, GrabsTheMarkerAndMovesThePlayheadToIt) {
    PointerFixture f;
    f.update([](Editor& e, EditorContext& cx) {
        on_waveform_marker_press(e, cx, 0,
                                 fw::MouseDownEvent{.position = {205, 50}, .modifiers = {}});
        // There is only one marker, so index 5 names none; this press must leave the drag and
        // playhead of the first as they are.
        on_waveform_marker_press(e, cx, 5,
                                 fw::MouseDownEvent{.position = {900, 50}, .modifiers = {}});
    });
    ASSERT_TRUE(f.read().drag);
    EXPECT_EQ(f.read().drag->kind, GestureKind::MoveMarker);
    EXPECT_EQ(f.read().drag->grab_offset, 500u);
    EXPECT_EQ(f.read().player.playhead, 20000u);
}

TEST(Wheel, ScrollsSidewaysAndZoomsAroundThePointer) {
    PointerFixture f;
    // Away from 0, so that scrolling either way has room and no limit hides a wrong step.
    f.update([](Editor& e, EditorContext&) { e.active_document()->view.scroll = 100000; });
    f.wheel({-3, 0}, true);  // 3 lines right: 72 px
    EXPECT_DOUBLE_EQ(f.document().view.scroll, 100000 + 72 * 100);
    f.wheel({0, -5}, true);  // vertical without Shift: a file stays
    EXPECT_DOUBLE_EQ(f.document().view.scroll, 107200);
    // Shift turns the vertical wheel sideways: 10 px up goes back 10 * 100 frames, from 107200 to
    // 106200.
    f.wheel({0, 10}, false, {.shift = true});
    EXPECT_DOUBLE_EQ(f.document().view.scroll, 106200);

    // The frame under x = 400 is 146200. Zooming in by 24 px gives about 78.7 frames per pixel, so
    // the scroll must move to about 114735 to keep that frame there.
    const double under = 106200 + 400 * 100.0;
    f.wheel({0, 24}, false, {.control = true}, 400);
    EXPECT_NEAR(f.document().view.frames_per_pixel, 100 / std::exp(0.24), 1e-9);
    EXPECT_NEAR(f.document().view.scroll + 400 * f.document().view.frames_per_pixel, under, 1e-6);
    // Held between 1/32 and 1.5 views of the file.
    f.wheel({0, 5000}, false, {.control = true});
    // The closest zoom, at which one frame is 32 px wide.
    EXPECT_DOUBLE_EQ(f.document().view.frames_per_pixel, 1.0 / 32);
    f.wheel({0, -5000}, false, {.control = true});
    // The widest zoom is 720 frames per pixel, where the file fills two thirds of the view.
    EXPECT_DOUBLE_EQ(f.document().view.frames_per_pixel, 1.5 * 480000 / 1000);
    // Scrolling right stops with the end in the middle of the view.
    f.wheel({-100000, 0}, false);
    // Half a view is 500 * 720 = 360000 frames, so the scroll stops at 120000.
    EXPECT_DOUBLE_EQ(f.document().view.scroll, std::max(0.0, 480000 - 0.5 * 1000 * 720));
}

TEST(WaveformSession, ClickDragShiftAndWheelThroughTheView) {
    EditorFixture f;
    ui::testing::ViewHarness harness(f.app);
    f.update([](Editor& e, EditorContext& cx) {
        e.edit_preferences.spectrum = false;
        e.push_document(
            cx,
            OpenDocument(
                session::document::Document(session::document::File{
                    *session::document::AudioData::create(
                        48000, audio::AudioBuffer::Channels(1, std::vector<float>(480000, 0.1f))),
                    session::into_shared<session::Marker>({})}),
                std::nullopt, "ten seconds", OpenDocument::standard_size_of()),
            OpenDocument::NO_TASK);
    });
    ui::testing::ViewWindow window = harness.open({1000, 400}, [&](fw::Window& w, fw::App& a) {
        return fw::div().size_full().child(waveform_view(*f.editor, w, a));
    });
    // The view learns its size in the first draw and is laid out with it in the second; the zoom
    // read below depends on that.
    window.draw();
    window.draw();
    const auto doc = [&]() -> const OpenDocument& { return *f.read().active_document(); };
    const double zoom = doc().view.frames_per_pixel;
    ASSERT_GT(zoom, 0);
    // The zoom is whatever the view chose for this width, so expected frames are worked out from
    // it and rounded to the nearest.
    const auto frame = [&](float x) { return static_cast<std::uint64_t>(std::llround(x * zoom)); };

    // A click is a press and a release, so it leaves an empty selection and, unlike the fixture's
    // press, no drag.
    window.click({200, 250});
    EXPECT_EQ(doc().selection.start, frame(200));
    EXPECT_EQ(doc().selection.end, frame(200));
    EXPECT_FALSE(f.read().drag);

    window.drag({100, 250}, {400, 250});
    EXPECT_EQ(doc().selection.start, frame(100));
    EXPECT_EQ(doc().selection.end, frame(400));

    // x = 150 is nearer to the start at 100 than to the end at 400, so the end stays and the start
    // moves.
    window.click({150, 250}, fw::MouseButton::Left, {.shift = true});
    EXPECT_EQ(doc().selection.start, frame(150));
    EXPECT_EQ(doc().selection.end, frame(400));

    window.click({300, 50});  // the ruler
    EXPECT_EQ(f.read().player.playhead, frame(300));

    const double under = doc().view.scroll + 600 * zoom;
    window.input(fw::ScrollWheelEvent{
        .position = {600, 250}, .delta = {0, 1}, .in_lines = true, .modifiers = {.control = true}});
    // zoom still holds the value from before the wheel, so a smaller one now means the view zoomed
    // in.
    EXPECT_LT(doc().view.frames_per_pixel, zoom);
    EXPECT_NEAR(doc().view.scroll + 600 * doc().view.frames_per_pixel, under, 1e-6);
}

}  // namespace
}  // namespace sound_app::editor::view::waveform
