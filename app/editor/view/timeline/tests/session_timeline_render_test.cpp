// The session timeline drawn by the Qt back end, offscreen, light and dark
// at scale 1 and 2, kept under build/.../renders/editor_view_timeline/ for
// people to look at; a few pixels of each render are checked.
#include <gtest/gtest.h>

#include <string>

#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/view/timeline/session_timeline.hpp"
#include "app/editor/view/timeline/tests/timeline_fixture.hpp"
#include "app/i18n/language.hpp"
#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"

namespace sound_app::editor::view::timeline {
namespace {

using ui::testing::ViewWindow;
using ui::testing::renders::Renders;
using ui::testing::renders::Shot;

// Each test fills an editor fixture, opens the timeline in a 1280 by 640 window and hands it to
// shoot_all, which draws it in every render variant, stores a shot and runs the test's own check
// on it. The editor is filled before the first draw, and a check runs while its variant's theme
// and scale are still set. Checks look up elements by id and measure colour inside their bounds,
// so they hold at both scales without fixed pixel positions.
class TimelineRenders : public ::testing::Test {
protected:
    void SetUp() override { Renders::use_qt_services(harness); }

    void shoot_all(ViewWindow& window, std::string_view state,
                   const std::function<void(const Shot&, ViewWindow&)>& check) {
        // One window serves all variants, so theme and scale are set anew on each pass and nothing
        // is carried over from the pass before. The trace names state and variant, since the same
        // check fails or passes separately for each.
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(state) + "-" + variant.name());
            harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            window.draw();
            window.draw();  // the measured size
            check(renders.shoot(harness, window, "timeline", state, variant), window);
        }
    }
    // Looked up at the call and not kept, because shoot_all changes the theme between variants. A
    // colour read before the loop would belong to the wrong theme for some of the shots.
    const ui::palette::Palette& palette() { return ui::palette::current(f.app); }

    ViewWindow window() {
        // The builder runs again at a draw and reads the editor through this fixture, so the
        // fixture must outlive the window.
        return harness.open({1280, 640}, [this](fw::Window& w, fw::App& a) {
            return fw::div().size_full().child(session_timeline(*f.editor, w, a));
        });
    }

    // The order of these members matters: the harness is built from f.app, so f must be declared
    // first, and it is then destroyed after the harness.
    editor::testing::EditorFixture f;
    ui::testing::ViewHarness harness{f.app};
    Renders renders{"editor_view_timeline"};
};

TEST_F(TimelineRenders, EmptySession) {
    f.update([](Editor& e, EditorContext& cx) {
        editor::testing::open_timeline_session(e, cx, editor::testing::timeline_session(0, 0));
    });
    ViewWindow w = window();
    shoot_all(w, "empty", [&](const Shot& shot, ViewWindow& win) {
        EXPECT_GT(shot.ink(win.find("drop-zone").bounds(),
                           ui::palette::canvas_background(palette().dark)),
                  40);
    });
}

// Fades on every clip, a volume lane with points, a selected clip, two
// markers, and a take running onto the empty third track.
TEST_F(TimelineRenders, FadesAutomationAndARecording) {
    editor::testing::TimelineSession made = editor::testing::timeline_session(5, 6);
    auto& tracks = made.session.tracks_mut();
    auto& voice = session::Track::make_mut(tracks[0]);
    voice.strip.volume_automation.set_point(20000, -6);
    voice.strip.volume_automation.set_point(150000, 3);
    voice.strip.volume_automation.set_point(300000, -20);
    session::Track::make_mut(tracks[1]).clips_mut()[1].make_mut().gain_db = -3;
    // The third track is emptied so that the take is the sole thing on it, while the track still
    // counts towards the five checked below.
    session::Track::make_mut(tracks[2]).clips_mut().clear();
    made.session.markers = session::into_shared<session::Marker>(
        {{"Intro", 48000, 0, ""}, {"Interview question", 250000, 0, ""}});
    // The id is read here because the session is moved into the editor inside the update, after
    // which `made` must not be read.
    const std::uint64_t recorded = (*made.session.tracks)[2]->id;
    f.update([&](Editor& e, EditorContext& cx) {
        editor::testing::open_timeline_session(e, cx, std::move(made));
        OpenDocument& document = *e.active_document();
        const session::Session& session = *document.history.session();
        document.view.expanded_lanes[(*session.tracks)[0]->id] = {};
        document.selection.track = (*session.tracks)[1]->id;
        // The selected clip is the one given -3 dB above, so a single clip shows both the
        // selection and a changed gain.
        document.selection.clips = {(*(*session.tracks)[1]->clips)[1]->id};
        // The take starts at 250000 and the playhead stands at 400000, which leaves 150000 frames
        // of recording to draw.
        e.player.playhead = 400000;
        for (int i = 0; i < 80; ++i) {
            // Made-up but repeatable peaks. As 37 % 11 is 4, the remainders run 0, 4, 8, 1, 5 and
            // so on through all eleven values, which gives a jagged outline between 0.05 and about
            // 0.41.
            e.meters.record_peaks.push_back(0.05f + 0.4f * static_cast<float>((i * 37) % 11) / 11);
        }
        e.meters.track_levels[(*session.tracks)[0]->id] = 0.5f;
        e.meters.track_levels[(*session.tracks)[3]->id] = 1.0f;
        f.playback->take = LiveTrackTake{document.id, recorded, 250000};
        cx.notify();
    });
    ViewWindow w = window();
    shoot_all(w, "session", [&](const Shot& shot, ViewWindow& win) {
        EXPECT_TRUE(win.try_find({fw::ElementId("session-marker", 1)}));
        EXPECT_GT(shot.ink(win.find("session-playhead-chip").bounds(), palette().primary), 10);
        EXPECT_GT(
            shot.ink(win.find(fw::ElementId("track-header", 0)).bounds(), palette().surface_sunken),
            200);
        EXPECT_EQ(win.find("track-count").text(), "5 tracks");
    });
}

// Markers a second apart with long names, out of time order: each flag's
// name is cut before the next flag, so none covers another.
TEST_F(TimelineRenders, MarkersCloseTogether) {
    editor::testing::TimelineSession made = editor::testing::timeline_session(2, 5);
    made.session.markers =
        session::into_shared<session::Marker>({{"Welcome", 48000, 0, ""},
                                               {"Interview with the guest", 432000, 0, ""},
                                               {"Transition into the interview", 384000, 0, ""}});
    f.update([&](Editor& e, EditorContext& cx) {
        editor::testing::open_timeline_session(e, cx, std::move(made));
        cx.notify();
    });
    ViewWindow w = window();
    shoot_all(w, "markers", [&](const Shot& shot, ViewWindow& win) {
        const fw::Bounds transition = win.find({fw::ElementId("session-marker", 2)}).bounds();
        const fw::Bounds interview = win.find({fw::ElementId("session-marker", 1)}).bounds();
        // Index 2 lies left of index 1 because ids follow the marker list, where the transition
        // (384000) comes after the interview (432000).
        EXPECT_LT(transition.left(), interview.left());
        // Touching is allowed: the right edge may equal the next flag's left edge.
        EXPECT_LE(transition.right(), interview.left());
        EXPECT_GT(shot.ink(transition, palette().marker), 10);
    });
}

// German, in simple mode and in advanced mode, where volume and balance
// share the line: each slider's name ends before its value begins.
TEST_F(TimelineRenders, GermanHeaders) {
    // The language is set without an app, so it is not undone with the fixture. It is stored
    // before the first draw, and set back at the end for the tests that run after this one.
    i18n::language::store(1);
    f.update([&](Editor& e, EditorContext& cx) {
        editor::testing::open_timeline_session(e, cx, editor::testing::timeline_session(2, 3));
        cx.notify();
    });
    ViewWindow w = window();
    const auto check = [&](const Shot&, ViewWindow& win) {
        for (const char* slider : {"volume", "pan"}) {
            const auto found = win.try_find({fw::ElementId(slider, 0), "label"});
            // A slider without a label is passed over, as the balance is in simple mode, so one
            // check serves both modes.
            if (!found) {
                continue;
            }
            const fw::Bounds value = win.find({fw::ElementId(slider, 0), "value"}).bounds();
            for (const fw::GlyphRun& run :
                 win.scene().text_in({fw::ElementId(slider, 0), "label"})) {
                // The end of a run is its origin plus its width. Half a pixel is allowed for
                // fractional text positions.
                EXPECT_LE(run.origin.x + run.width, value.left() + 0.5f)
                    << slider << ": " << run.text;
            }
            // A name broken onto a second line could also end before the value, so the line count
            // is checked too.
            EXPECT_EQ(found->lines().size(), 1U) << slider;
        }
    };
    shoot_all(w, "german-simple", check);
    ui::appearance::set_mode(settings::Mode::Advanced, f.app);
    shoot_all(w, "german-advanced", check);
    ui::appearance::set_mode(settings::Mode::Simple, f.app);
    i18n::language::store(0);
}

}  // namespace
}  // namespace sound_app::editor::view::timeline
