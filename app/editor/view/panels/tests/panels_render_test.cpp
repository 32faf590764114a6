// The right-hand panel's pages drawn by the Qt back end, offscreen, light
// and dark at scale 1 and 2, with content and empty, kept under
// build/.../renders/editor_view_panels/ for people to look at; a few
// pixels of each render are checked.
#include <gtest/gtest.h>

#include <string>

#include "app/editor/view/panels/left_panel.hpp"
#include "app/editor/view/panels/tests/panel_fixture.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders.hpp"

namespace sound_app::editor::view {
namespace {

using ui::testing::Renders;
using ui::testing::Shot;

class PanelRenders : public RightPanelTest {
protected:
    PanelRenders() { Renders::use_qt_services(harness); }
    ~PanelRenders() override { settings::set_mode(Mode::Simple, core.app); }

    const ui::palette::Palette& palette() { return ui::palette::current(core.app); }

    // Every variant of the window's state; each shows ink in `inked`.
    void shoot_all(ViewWindow& window, std::string_view view, std::string_view state,
                   const fw::ElementId& inked, const char* panel = "right-panel") {
        for (const ui::testing::RenderVariant& variant : ui::testing::render_variants) {
            SCOPED_TRACE(std::string(view) + "-" + std::string(state) + "-" + variant.name());
            harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            window.draw();
            const Shot shot = renders.shoot(harness, window, view, state, variant);
            EXPECT_TRUE(shot.shows(window.find(panel).point(0.5f, 0.99f), palette().surface));
            EXPECT_GT(shot.ink(window.find(inked).bounds(), palette().surface), 10);
        }
    }

    Renders renders{"editor_view_panels"};
};

TEST_F(PanelRenders, FixesPage) {
    ViewWindow window = open_panel();
    shoot_all(window, "fixes", "empty", "right-tabs");
    open(testing::file_with_markers(tone(48000 * 3), {}));
    window.draw();
    shoot_all(window, "fixes", "file", "loudness-status");
    open(session_document(), "episode");
    window.draw();
    shoot_all(window, "fixes", "session", "loudness-caption");
}

TEST_F(PanelRenders, MarkersPage) {
    set_tab(RightTab::Markers);
    open(testing::file_with_markers(tone(48000 * 20), {}));
    ViewWindow window = open_panel();
    shoot_all(window, "markers", "empty", "add-marker");
    open(testing::file_with_markers(tone(48000 * 20), {0, 480000, 48000 * 15}, 120000));
    window.draw();
    shoot_all(window, "markers", "content", fw::ElementId("marker", 1));
}

TEST_F(PanelRenders, AnalysisPage) {
    settings::set_mode(Mode::Advanced, core.app);
    set_tab(RightTab::Analysis);
    open(testing::file_with_markers(tone(48000 * 3), {}));
    ViewWindow window = open_panel();
    shoot_all(window, "analysis", "empty", "analyze");
    window.click(window.find("analyze").point(0.5f, 0.5f));
    window.draw();
    shoot_all(window, "analysis", "content", "stat-lufs");
}

TEST_F(PanelRenders, MixerPage) {
    settings::set_mode(Mode::Advanced, core.app);
    set_tab(RightTab::Mixer);
    open(session_document(), "episode");
    core.update([](Editor& editor, EditorContext&) {
        const session::Session& session = *editor.active_document()->history.session();
        editor.meters.track_levels[(*session.tracks)[0]->id] = 0.5f;
        editor.meters.output_left = 0.25f;
        editor.meters.output_right = 0.7f;
        editor.meters.held_peak = 0.9f;
    });
    ViewWindow window = open_panel();
    shoot_all(window, "mixer", "content", "mixer-master");
}

TEST_F(PanelRenders, LeftPanelFiles) {
    ViewWindow window =
        harness.open({300, 900}, [editor = *core.editor](fw::Window& w, fw::App& a) {
            fw::frame_of(w).note_rendered_view(editor.id());
            return fw::div().size_full().flex().flex_row().child(
                left_panel(editor.read(a), editor.downgrade(), w, a));
        });
    shoot_all(window, "files", "empty", "add-files", "left-panel");
    core.update([](Editor& editor, EditorContext&) {
        editor.recent_files.paths = {"/music/interview with a very long name indeed.wav",
                                     "/music/intro.flac"};
    });
    open(testing::file_with_markers(tone(48000 * 187), {}), "take.wav");
    open(session_document(), "episode");
    window.draw();
    shoot_all(window, "files", "content", fw::ElementId("open-doc", 1), "left-panel");
}

}  // namespace
}  // namespace sound_app::editor::view
