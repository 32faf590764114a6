// The main layout and its status bar drawn by the Qt back end, offscreen,
// light and dark at scale 1 and 2, kept under build/.../renders/editor_view_layout/
// for people to look at; a few pixels of each render are checked.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/editor/view/layout/tests/layout_fixture.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "app/ui/testing/renders/tests/every_language.hpp"

namespace sound_app::editor::view::layout {
namespace {

using ui::testing::ViewWindow;
using ui::testing::renders::Renders;
using ui::testing::renders::Shot;

// A range selected while a job and a transcription run: the status bar at
// its fullest.
void select_while_busy(Editor& e) {
    e.active_document()->selection.start = 48000 * 12 + 4800;
    e.active_document()->selection.end = 48000 * 75;
    e.active_document()->jobs.busy_label = "Reduce noise";
    e.transcription.model_id = "base";
    e.transcription.document_id = e.active_document()->id;
    e.transcription.percent = 42;
}

class LayoutRenders : public ::testing::Test {
protected:
    void SetUp() override { Renders::use_qt_services(f.harness); }
    const ui::palette::Palette& palette() { return ui::palette::current(f.app); }

    void shoot_all(ViewWindow& window, std::string_view view, std::string_view state,
                   const std::function<void(const Shot&, ViewWindow&)>& check) {
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(view) + "-" + std::string(state) + "-" + variant.name());
            f.harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            window.draw();
            window.draw();  // with the canvas size the first frame measured
            check(renders.shoot(f.harness, window, view, state, variant), window);
        }
    }

    // The bars and the text every layout shows.
    void check_frame(const Shot& shot, ViewWindow& window) {
        const ui::palette::Palette& p = palette();
        const auto toolbar = window.find("toolbar");
        EXPECT_TRUE(shot.shows({toolbar.bounds().left() + 4, toolbar.bounds().top() + 4},
                               p.surface_sunken));
        const auto status = window.find("status-bar");
        EXPECT_TRUE(shot.shows({status.bounds().right() - 4, status.bounds().top() + 14},
                               p.surface_sunken));
        EXPECT_GT(shot.ink(window.find("zoom-all").bounds(), p.surface_sunken), 10);
        // A session's tools leave the summary no room at this width.
        if (window.find("file-info").children().front().visible()) {
            EXPECT_GT(shot.ink(window.find("file-info").bounds(), p.surface_sunken), 20);
        }
        EXPECT_GT(shot.ink(status.children().front().bounds(), p.surface_sunken), 10);
    }

    void notify_after(const std::function<void(Editor&)>& change) {
        f.update([&](Editor& e, EditorContext& cx) {
            change(e);
            cx.notify();
        });
    }

    testing::LayoutFixture f;
    Renders renders{"editor_view_layout"};
};

TEST_F(LayoutRenders, SingleFile) {
    f.open_file("Interview take 3", 48000 * 187);
    ViewWindow window = f.open({1280, 720});
    shoot_all(window, "layout", "file-cursor", [&](const Shot& shot, ViewWindow& w) {
        check_frame(shot, w);
        EXPECT_GT(shot.ink(w.find("status-hint").bounds(), palette().surface_sunken), 20);
    });
    notify_after(select_while_busy);
    shoot_all(window, "layout", "file-range-busy", [&](const Shot& shot, ViewWindow& w) {
        check_frame(shot, w);
        EXPECT_GT(shot.ink(w.find("sel-length").bounds(), palette().surface_sunken), 10);
        EXPECT_GT(shot.ink(w.find("status-busy").bounds(), palette().surface_sunken), 20);
        EXPECT_GT(shot.ink(w.find("status-listening").bounds(), palette().surface_sunken), 20);
    });
}

TEST_F(LayoutRenders, SessionWithTabsAndMissingFiles) {
    f.open_file("Intro music");
    session::Session session =
        editor::testing::session_of({{{0, 48000 * 30}}, {{48000 * 10, 48000 * 20}}});
    const std::uint64_t clip = (*(*session.tracks)[0]->clips)[0]->id;
    f.open_session(session, "Episode 12");
    notify_after([clip](Editor& e) {
        e.active_document()->selection.clips = {clip};
        e.active_document()->caches.failed_media = {1, 2};
        e.documents[0].history.forget_saved();
    });
    ViewWindow window = f.open({1280, 720});
    shoot_all(window, "layout", "session", [&](const Shot& shot, ViewWindow& w) {
        check_frame(shot, w);
        const auto chip = w.find("missing-chip");
        EXPECT_TRUE(
            shot.shows({chip.bounds().left() + chip.bounds().width() / 2, chip.bounds().top() + 1},
                       palette().warning_tint, palette().surface_sunken, 16));
        EXPECT_GT(shot.ink(w.find("doc-tabs-doc-1").bounds(), palette().background), 20);
    });
    notify_after([](Editor& e) {
        e.active_document()->selection.clips.clear();
        e.panels.panels_shown = false;
    });
    shoot_all(window, "layout", "session-no-panels", [&](const Shot& shot, ViewWindow& w) {
        check_frame(shot, w);
        EXPECT_GT(shot.ink(w.find("status-hint").bounds(), palette().surface_sunken), 20);
    });
}

TEST_F(LayoutRenders, RecordingOverlay) {
    ViewWindow window = f.harness.open({480, 160}, [](fw::Window&, fw::App& a) {
        const ui::palette::Palette& p = ui::palette::current(a);
        auto overlay = std::make_shared<RecordingOverlay>(
            RecordingOverlay{.peaks = {},
                             .background = ui::palette::canvas_background(p.dark),
                             .border = p.border,
                             .recording = p.danger});
        for (int i = 0; i < 100; ++i) {
            overlay->peaks.push_back(0.5f + 0.45f * std::sin(static_cast<float>(i) * 0.3f));
        }
        return fw::div().id("page").size_full().child(
            fw::canvas({}, [overlay](fw::Bounds b, fw::Window& w, fw::App&) {
                recording_overlay(*overlay, b, w);
            }).size_full());
    });
    shoot_all(window, "recording-overlay", "take", [&](const Shot& shot, ViewWindow&) {
        const ui::palette::Palette& p = palette();
        EXPECT_TRUE(shot.shows({470, 10}, ui::palette::canvas_background(p.dark)));
        EXPECT_TRUE(shot.shows({1.5f, 80}, p.danger, ui::palette::canvas_background(p.dark), 24));
        EXPECT_TRUE(shot.shows({450, 80}, p.border, ui::palette::canvas_background(p.dark), 24));
    });
}

// The window's bars, panels and status bar in every language: a file
// with a selection while a job runs, and a session with its chips.
TEST_F(LayoutRenders, EveryLanguage) {
    f.open_file("Interview take 3", 48000 * 187);
    ViewWindow window = f.open({1280, 720});
    notify_after(select_while_busy);
    ui::testing::renders::in_every_language(f.harness, window, renders, "layout",
                                            "file-range-busy");
    session::Session session =
        editor::testing::session_of({{{0, 48000 * 30}}, {{48000 * 10, 48000 * 20}}});
    f.open_session(session, "Episode 12");
    notify_after([](Editor& e) { e.active_document()->caches.failed_media = {1, 2}; });
    ui::testing::renders::in_every_language(f.harness, window, renders, "layout", "session");
}

}  // namespace
}  // namespace sound_app::editor::view::layout
