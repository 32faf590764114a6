// The right-hand panel's pages drawn by the Qt back end, offscreen, light
// and dark at scale 1 and 2, with content and empty, kept under
// build/.../renders/editor_view_panels/ for people to look at; a few
// pixels of each render are checked.
#include <gtest/gtest.h>

#include <string>

#include "app/editor/view/panels/effect_rows.hpp"
#include "app/editor/view/panels/left_panel.hpp"
#include "app/editor/view/panels/tests/panel_fixture.hpp"
#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "app/ui/testing/renders/tests/every_language.hpp"

namespace sound_app::editor::view::panels {
namespace {

using ui::testing::renders::Renders;
using ui::testing::renders::Shot;

// A test brings the editor into a state, opens a window and calls shoot_all, which draws that
// state in the variants of RENDER_VARIANTS, passes each to renders and checks a few pixels. One
// window usually goes through several states, so the order of the steps decides what a shot shows.
class PanelRenders : public RightPanelTest {
protected:
    // Runs before a test body opens its first window, so the windows in these tests are opened on
    // a harness that already uses the Qt services.
    PanelRenders() { Renders::use_qt_services(harness); }
    // The language and the effect translator are set through free functions that take no app, so a
    // value left behind would reach the next test in the process. The body runs before the members
    // are destroyed, so core.app can still be used here.
    ~PanelRenders() override {
        ui::appearance::set_mode(Mode::Simple, core.app);
        i18n::language::store(0);
        dsp::set_translate(nullptr);
    }

    // Looked up at each call and not kept in a member, because shoot_all changes the theme between
    // shots and compares pixels with the surface colour of the theme then in force.
    const ui::palette::Palette& palette() { return ui::palette::current(core.app); }

    // Every variant of the window's state; each shows ink in `inked`.
    void shoot_all(ViewWindow& window, std::string_view view, std::string_view state,
                   const fw::ElementId& inked, const char* panel = "right-panel") {
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(view) + "-" + std::string(state) + "-" + variant.name());
            // Theme and scale come before the draw, and the draw before the shot: the element
            // bounds read below belong to the layout made here. The window keeps the last
            // variant's theme and scale after the loop.
            harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            window.draw();
            const Shot shot = renders.shoot(harness, window, view, state, variant);
            // The point lies in the middle of the panel's width, 1% above its bottom edge, and
            // must show the bare surface. A page whose content reaches down to that point fails
            // here, so a state with more content may need a taller window.
            EXPECT_TRUE(shot.shows(window.find(panel).point(0.5f, 0.99f), palette().surface));
            // Guards against a blank render: the area of the given element must hold more than a
            // trace of something other than the surface colour.
            EXPECT_GT(shot.ink(window.find(inked).bounds(), palette().surface), 10);
        }
    }

    ViewWindow open_left() {
        // 1400 high, against the 900 used in LeftPanelFiles, which leaves long lists more room
        // above the bare point that shoot_all checks.
        return harness.open({300, 1400}, [editor = *core.editor](fw::Window& w, fw::App& a) {
            fw::frame_of(w).note_rendered_view(editor.id());
            return fw::div().size_full().flex().flex_row().child(
                left_panel(editor.read(a), editor.downgrade(), w, a));
        });
    }

    // A session of a music track named "Music bed" with two effects, the
    // second switched off, selected.
    void open_music_session() {
        session::Session session(48000);
        session.add_track("Music bed", session::TrackKind::Music);
        // make_mut gives write access to a track that the session holds through a pointer. The
        // reference points into session, so the edits through it have to be finished before
        // session is moved into the document below.
        session::Track& track = session::Track::make_mut(session.tracks_mut()[0]);
        for (const dsp::EffectKind kind : {dsp::EffectKind::Compressor, dsp::EffectKind::Reverb}) {
            // The effects start from the default parameters of their kind, so the rows show
            // default values and not values chosen here.
            track.inserts.push_back({.effect = *kind.effect_from_params(kind.default_params()),
                                     .enabled = true,
                                     .automation = {}});
        }
        track.inserts[1].enabled = false;
        track.crossfade = session::FadeShape::SCurve;
        open(session::document::Document(std::move(session)), "episode");
        core.update([](Editor& editor, EditorContext& cx) {
            OpenDocument& document = *editor.active_document();
            // A track is selected by its id, read back from the opened document. This has to
            // follow open, which makes the new document the active one; before that the selection
            // would go to another document or find none.
            document.selection.track = (*document.history.session()->tracks)[0]->id;
            cx.notify();
        });
    }

    Renders renders{"editor_view_panels"};
};

TEST_F(PanelRenders, FixesPage) {
    ViewWindow window = open_panel();
    // No document is open yet, so this state is the page of an empty editor, and the ink is looked
    // for in the tab row.
    shoot_all(window, "fixes", "empty", "right-tabs");
    open(testing::file_with_markers(tone(48000 * 3), {}));
    window.draw();
    shoot_all(window, "fixes", "file", "loudness-status");
    // Opening adds a document and makes it active; the file from the previous step stays open
    // behind it. The same window therefore shows the session at its next draw.
    open(session_document(), "episode");
    window.draw();
    shoot_all(window, "fixes", "session", "loudness-caption");
}

TEST_F(PanelRenders, MarkersPage) {
    set_tab(RightTab::Markers);
    open(testing::file_with_markers(tone(48000 * 20), {}));
    ViewWindow window = open_panel();
    shoot_all(window, "markers", "empty", "add-marker");
    // The markers start at 0, 10 and 15 seconds (480000 / 48000 = 10) and are 120000 frames, or
    // 2.5 seconds, long. They fit into the 20 seconds of audio, and element 1 is the one at 10
    // seconds.
    open(testing::file_with_markers(tone(48000 * 20), {0, 480000, 48000 * 15}, 120000));
    window.draw();
    shoot_all(window, "markers", "content", fw::ElementId("marker", 1));
}

TEST_F(PanelRenders, AnalysisPage) {
    // Analysis is offered in Advanced mode with a file or with nothing open, so the mode is set
    // before the page is chosen.
    ui::appearance::set_mode(Mode::Advanced, core.app);
    set_tab(RightTab::Analysis);
    open(testing::file_with_markers(tone(48000 * 3), {}));
    ViewWindow window = open_panel();
    shoot_all(window, "analysis", "empty", "analyze");
    // The first set of shots shows the page before a measurement. The numbers, stat-lufs among
    // them, are there after the button has been clicked and the window drawn again.
    window.click(window.find("analyze").point(0.5f, 0.5f));
    window.draw();
    shoot_all(window, "analysis", "content", "stat-lufs");
}

TEST_F(PanelRenders, MixerPage) {
    ui::appearance::set_mode(Mode::Advanced, core.app);
    set_tab(RightTab::Mixer);
    open(session_document(), "episode");
    // The levels are written straight into the editor, with nothing playing. No notify is needed,
    // because the window is opened afterwards and reads them at its first draw. Just the first
    // track gets a level, and the held peak of 0.9 lies above both output channels.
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
    // The last argument moves the check of the bare surface to the left panel; the default is the
    // right one, which this window does not contain.
    shoot_all(window, "files", "empty", "add-files", "left-panel");
    core.update([](Editor& editor, EditorContext&) {
        editor.recent_files.paths = {"/music/interview with a very long name indeed.wav",
                                     "/music/intro.flac"};
    });
    // 187 seconds, which the row shows as 3:07.
    open(testing::file_with_markers(tone(48000 * 187), {}), "take.wav");
    open(session_document(), "episode");
    window.draw();
    // Rows are numbered in the order of opening, so row 1 is the session and row 0 the file.
    shoot_all(window, "files", "content", fw::ElementId("open-doc", 1), "left-panel");
}

TEST_F(PanelRenders, EffectsPage) {
    set_tab(RightTab::Effects);
    open(testing::file_with_markers(tone(48000 * 3), {}));
    ViewWindow window = open_panel();
    shoot_all(window, "effects", "file-empty", "rack-apply");
    core.update([](Editor& e, EditorContext& cx) {
        e.active_document()->rack = {{dsp::EffectKind::Amplify, {6.0f}, true},
                                     {dsp::EffectKind::Equalizer, {}, false},
                                     {dsp::EffectKind::FadeOut, {}, true}};
        cx.notify();
    });
    // Row 1 is the Equalizer, the entry with an empty parameter list and false, so the ink check
    // looks at a row that differs from its neighbours.
    shoot_all(window, "effects", "file-rack", fw::ElementId("rack", 1));
    open(session_document(), "episode");
    window.draw();
    // The session has been opened without choosing a track, so the check looks at the page as a
    // whole. The ducking card is looked for after open_music_session, which selects a track.
    shoot_all(window, "effects", "session-no-track", "effects-page");
    open_music_session();
    window.draw();
    shoot_all(window, "effects", "session-track", "ducking-card");
    // Opens the menu and leaves it open for the shots; the ink is looked for in one of its
    // entries. No separate draw is needed, as shoot_all draws before it looks.
    window.click(window.find("add-effect-button").point(0.5f, 0.5f));
    shoot_all(window, "effects", "add-menu", "hum");
}

TEST_F(PanelRenders, FixesSessionTrack) {
    open_music_session();
    ViewWindow window = open_panel();
    shoot_all(window, "fixes", "session-track", "track-block");
}

TEST_F(PanelRenders, LeftPanelEffectsAndFavourites) {
    set_left_tab(LeftTab::Effects);
    open(testing::file_with_markers(tone(48000 * 3), {}));
    ViewWindow window = open_left();
    shoot_all(window, "left-effects", "simple", fw::ElementId("fx", 0), "left-panel");
    ui::appearance::set_mode(Mode::Advanced, core.app);
    open(session_document(), "episode");
    window.draw();
    shoot_all(window, "left-effects", "advanced-session", fw::ElementId("fx", 2), "left-panel");
    // Switches the panel to the favourites as well as emptying them, so the window goes straight
    // from the effects to the empty page.
    show_no_favourites();
    shoot_all(window, "favourites", "empty", "favourites-page", "left-panel");
    core.update([](Editor& editor, EditorContext& cx) {
        // Two unlike entries: one with two effects and a preset_id, one with a single effect, no
        // preset_id and a name too long for its row. The ink check looks at the long one, index 1.
        editor.favourites = {
            {.name = "Podcast voice",
             .items = {{dsp::EffectKind::Hum, {}, true}, {dsp::EffectKind::Compressor, {}, true}},
             .preset_id = "voice"},
            {.name = "My very long favourite name that does not fit",
             .items = {{dsp::EffectKind::NoiseReduction, {}, true}},
             .preset_id = std::nullopt},
        };
        cx.notify();
    });
    shoot_all(window, "favourites", "content", fw::ElementId("favourite", 1), "left-panel");
}

// German, the longest of the languages, on the pages with the most text:
// every text wraps or fits inside its card.
TEST_F(PanelRenders, GermanPages) {
    i18n::language::store(1);
    // Texts that come from dsp are translated through this function, apart from the language
    // stored above, so this test sets both. The destructor takes it out again.
    dsp::set_translate(ui::texts::translate_effect_text);
    ui::appearance::set_mode(Mode::Advanced, core.app);
    open(testing::file_with_markers(tone(48000 * 3), {}));
    ViewWindow window = open_panel();
    shoot_all(window, "fixes", "file-german", "loudness-status");
    open_music_session();
    window.draw();
    shoot_all(window, "fixes", "session-track-german", "track-block");
    set_tab(RightTab::Effects);
    window.draw();
    shoot_all(window, "effects", "session-track-german", "ducking-card");
    window.click(window.find("add-effect-button").point(0.5f, 0.5f));
    window.draw();
    shoot_all(window, "effects", "add-menu-german", "hum");
    // The menu grows to its longest name before it cuts one: up to its
    // 360 px, with the card's padding and border.
    const float menu = window.find({"add-effect", "popup"}).bounds().size.width;
    for (const LiveMenuEntry& entry : LIVE_MENU) {
        const std::vector<std::string> lines =
            window.find({std::string(entry.id), "label"}).lines();
        // The label must stand on a single line. This is an ASSERT because lines[0] is read next
        // and would not exist in an empty list.
        ASSERT_EQ(lines.size(), 1U) << entry.id;
        // A name that ends in an ellipsis is accepted just when the menu has reached its full
        // width. In a menu of 300 px a cut name fails, since the menu could still have grown; in
        // one of 372 px it passes.
        EXPECT_TRUE(menu >= 370 || !lines[0].ends_with("…"))
            << entry.id << " reads \"" << lines[0] << "\" in a menu of " << menu << " px";
    }
    // Closes the menu, so that the pages that follow are drawn without it on top.
    window.key("escape");
    window.draw();
    // The Mixer has to be shot while the session is still the active document. Once a file is
    // active the page is no longer offered and the panel falls back to Fixes. For the same reason
    // the Analysis page comes after the file opened below.
    set_tab(RightTab::Mixer);
    window.draw();
    shoot_all(window, "mixer", "content-german", "mixer-master");
    set_tab(RightTab::Markers);
    open(testing::file_with_markers(tone(48000 * 20), {}));
    window.draw();
    shoot_all(window, "markers", "empty-german", "add-marker");
    set_tab(RightTab::Effects);
    window.draw();
    shoot_all(window, "effects", "file-empty-german", "rack-apply");
    set_tab(RightTab::Analysis);
    // The new page has to be laid out before its button can be found and clicked.
    window.draw();
    window.click(window.find("analyze").point(0.5f, 0.5f));
    window.draw();
    shoot_all(window, "analysis", "content-german", "stat-lufs");
}

TEST_F(PanelRenders, GermanLeftPanel) {
    i18n::language::store(1);
    open(testing::file_with_markers(tone(48000 * 187), {}), "take.wav");
    ViewWindow window = open_left();
    // The file is the one open document, so its row is number 0.
    shoot_all(window, "files", "content-german", fw::ElementId("open-doc", 0), "left-panel");
    set_left_tab(LeftTab::Effects);
    shoot_all(window, "left-effects", "simple-german", fw::ElementId("fx", 0), "left-panel");
    show_no_favourites();
    shoot_all(window, "favourites", "empty-german", "favourites-page", "left-panel");
}

// Every language on the left panel and the Fixes page: the three tabs share
// the row (Effects never goes into More), the add-files button holds its
// whole label, and the loudness target's control keeps to one line.
TEST_F(PanelRenders, EveryLanguage) {
    dsp::set_translate(ui::texts::translate_effect_text);
    open(testing::file_with_markers(tone(48000 * 187), {}), "take.wav");
    // Both windows show the same editor. The left and right tabs are separate fields, so choosing
    // a page for one panel leaves the other's page as it was.
    ViewWindow left = open_left();
    ViewWindow right = open_panel();
    for (std::uint8_t l = 0; l < i18n::LANGUAGE_COUNT; ++l) {
        i18n::language::store(l);
        const std::string code(i18n::language_code(static_cast<i18n::Language>(l)));
        SCOPED_TRACE(code);
        set_left_tab(LeftTab::Files);
        // Has to come before the checks below: it does the first draw in the new language, and
        // they read the layout left by its last variant.
        shoot_all(left, "files", "content-" + code, fw::ElementId("open-doc", 0), "left-panel");
        for (std::uint64_t tab = 0; tab < 3; ++tab) {
            // A tab that did not fit in the row is not found under left-tabs. That is reported as
            // a failure of its own, and the loop goes on, so one run names all the missing tabs.
            if (left.try_find({"left-tabs", fw::ElementId(tab)})) {
                EXPECT_TRUE(
                    ui::testing::renders::texts_inside(left, {"left-tabs", fw::ElementId(tab)}))
                    << "tab " << tab;
            } else {
                ADD_FAILURE() << "tab " << tab << " went into More";
            }
        }
        EXPECT_TRUE(ui::testing::renders::texts_inside(left, {"add-files"}));
        set_tab(RightTab::Fixes);
        shoot_all(right, "fixes", "file-" + code, "loudness-status");
        EXPECT_TRUE(ui::testing::renders::texts_inside(right, {"loudness-target-button"}));
    }
}

// Each page of both panels in every language, with content: no text cut
// or running out of its card.
TEST_F(PanelRenders, EveryPageInEveryLanguage) {
    dsp::set_translate(ui::texts::translate_effect_text);
    ui::appearance::set_mode(Mode::Advanced, core.app);
    ViewWindow right = open_panel();
    open(testing::file_with_markers(tone(48000 * 20), {0, 480000, 48000 * 15}, 120000));
    // The Mixer is not in this list because it is not offered for a file; it comes with the
    // session pages below.
    const std::pair<RightTab, const char*> file_pages[] = {{RightTab::Fixes, "fixes"},
                                                           {RightTab::Markers, "markers"},
                                                           {RightTab::Effects, "effects"},
                                                           {RightTab::Analysis, "analysis"}};
    for (const auto& [tab, view] : file_pages) {
        set_tab(tab);
        // Measured before the languages are gone through, so the page has its rows of numbers when
        // it is drawn in them.
        if (tab == RightTab::Analysis) {
            right.click(right.find("analyze").point(0.5f, 0.5f));
        }
        ui::testing::renders::in_every_language(harness, right, renders, view, "file-every");
    }
    // Done after the file pages, because from here on the session is the active document. It also
    // selects a track, which brings the track's own controls onto the Fixes page.
    open_music_session();
    const std::pair<RightTab, const char*> session_pages[] = {
        {RightTab::Fixes, "fixes"}, {RightTab::Effects, "effects"}, {RightTab::Mixer, "mixer"}};
    for (const auto& [tab, view] : session_pages) {
        set_tab(tab);
        ui::testing::renders::in_every_language(
            harness, right, renders, view, "session-every", {}, [&] {
                // The track's kinds keep their names whole, on two rows if need be.
                for (std::uint64_t kind = 0; tab == RightTab::Fixes && kind < 4; ++kind) {
                    // The loop's condition includes the page, so this runs for the four kinds on
                    // Fixes and not at all on Effects and Mixer, where the control is not looked
                    // for.
                    EXPECT_TRUE(ui::testing::renders::label_whole(
                        right,
                        {"track-kind", fw::ElementId(kind), fw::ElementId("segment-label", kind)}));
                }
            });
    }
    // Opened last, with the file and the session both open, so the Files page has two documents to
    // list.
    ViewWindow left = open_left();
    const std::pair<LeftTab, const char*> left_pages[] = {{LeftTab::Files, "files"},
                                                          {LeftTab::Effects, "left-effects"},
                                                          {LeftTab::Favourites, "favourites"}};
    for (const auto& [tab, view] : left_pages) {
        set_left_tab(tab);
        ui::testing::renders::in_every_language(harness, left, renders, view, "every");
    }
}

}  // namespace
}  // namespace sound_app::editor::view::panels
