// The effect sheet as the main window opens it: from the effect command on
// a file and on a session, from a row of the file's rack and of a track's
// effects; filled by keys and the pointer; its values reaching the rack or
// the track; Escape closing it with the focus back where it was; the rack's
// Save as favourite asking for the name.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "app/actions/actions.hpp"
#include "app/editor/commands/new_documents.hpp"
#include "app/editor/core/favourites.hpp"
#include "app/preferences/persisted.hpp"
#include "app/services/app_info.hpp"
#include "app/shell/window/panel_wiring.hpp"
#include "app/shell/window/run.hpp"
#include "app/shell/window/shell_services.hpp"
#include "app/shell/window/tests/window_fixture.hpp"
#include "framework/pack/root.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

namespace shell::window {
namespace {

using dsp::EffectKind;
using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
using sound_app::editor::RackItem;
using sound_app::editor::RightTab;

bool focus_inside(const fw::testing::ElementRef& element) {
    if (element.focused()) {
        return true;
    }
    return std::ranges::any_of(element.children(), focus_inside);
}

struct EffectWindow {
    EffectWindow() {
        // As the main window's build installs them.
        w.fx.app.set_global(MainWindow{fw::AnyWindowHandle(window.id())});
        w.fx.app.set_global(sound_app::editor::EditorGlobal{w.fx.editor->downgrade()});
        install_panel_sheets(w.fx.app);
        w.open_document();
        settle();
        // A press on the editor gives the window's root the focus, as a
        // person's first click would.
        window.click({10, 1000});
        settle();
        root_focus = window.focused();
    }
    void settle() {
        w.fx.app.run_until_parked();
        window.draw();
    }
    void click(std::initializer_list<fw::ElementId> path) {
        window.click(window.find(path).point(0.5, 0.5));
        settle();
    }
    void open_effect(EffectKind kind) {
        window.dispatch(sound::OpenEffect{kind.number()});
        settle();
    }
    std::size_t sheets() {
        return fw::pack::Root::of(window.window()).read(w.fx.app).sheet_count();
    }
    // A steady stereo file at 0.4 named "loud", saved at `path` or never.
    void open_loud_file(std::optional<std::filesystem::path> path) {
        w.fx.update([&](Editor& e, EditorContext& cx) {
            e.push_document(
                cx,
                sound_app::editor::OpenDocument(
                    sound_app::editor::testing::file_with_markers(
                        sound_app::editor::testing::steady_audio(2, 48000, 0.4f), {}),
                    std::move(path), "loud", sound_app::editor::OpenDocument::standard_size_of()),
                sound_app::editor::OpenDocument::NO_TASK);
        });
        settle();
    }
    // The sheet's first setting typed in as a person would.
    void type_first_value(std::string text) {
        click({fw::ElementId("param", 0), "value"});
        window.key("ctrl-a");
        window.type_text(std::move(text));
        window.key("enter");
        settle();
    }
    void show_effects_tab() {
        w.fx.update([](Editor& e, EditorContext& cx) {
            e.panels.right_tab = RightTab::Effects;
            cx.notify();
        });
        settle();
    }

    testing::WindowFixture w;
    ui::testing::ViewWindow window = w.open({1440, 1040});
    std::optional<fw::FocusHandle> root_focus;
};

TEST(EffectSheetWindow, TheCommandOpensTheSheetAndItsValuesReachTheRack) {
    EffectWindow f;
    f.open_effect(EffectKind::Chorus);
    ASSERT_EQ(f.sheets(), 1u);
    EXPECT_EQ(f.window.find("sheet-title").text(), "Chorus");
    // Every Tab stays on a control of the sheet.
    for (int i = 0; i < 24; ++i) {
        f.window.key("tab");
        f.window.draw();
        EXPECT_TRUE(focus_inside(f.window.find("effect-sheet"))) << i;
    }
    // Typed into the depth's entry, the mix dragged to its right end.
    f.click({fw::ElementId("param", 1), "value"});
    f.window.key("ctrl-a");
    f.window.type_text("70");
    f.window.key("enter");
    f.settle();
    const auto track = f.window.find({fw::ElementId("param", 3), "track"}).bounds();
    f.window.drag({track.origin.x + 2, track.origin.y + track.size.height / 2},
                  {track.origin.x + track.size.width + 40, track.origin.y + track.size.height / 2});
    f.settle();
    f.click({"effect-rack"});
    EXPECT_EQ(f.sheets(), 0u);
    EXPECT_EQ(f.window.focused(), f.root_focus);
    ASSERT_EQ(f.w.document().rack.size(), 1u);
    const RackItem& item = f.w.document().rack[0];
    EXPECT_EQ(item.fx, EffectKind::Chorus);
    EXPECT_NEAR(item.values[1], 0.7f, 1e-6f);
    EXPECT_NEAR(item.values[3], 1.0f, 1e-6f);
    // The rack is shown, its row reopens the item.
    EXPECT_EQ(f.w.fx.read().panels.right_tab, RightTab::Effects);
    f.settle();
    f.click({fw::ElementId("rack-name", 0)});
    ASSERT_EQ(f.sheets(), 1u);
    EXPECT_EQ(f.window.find("effect-rack").text(), "Update rack");
    EXPECT_EQ(f.window.find({fw::ElementId("param", 1), "value"}).text(), "70 %");
}

TEST(EffectSheetWindow, EscapeClosesTheSheetAndChangesNothing) {
    EffectWindow f;
    f.open_effect(EffectKind::Amplify);
    ASSERT_EQ(f.sheets(), 1u);
    f.type_first_value("9");
    f.window.key("escape");
    f.settle();
    EXPECT_EQ(f.sheets(), 0u);
    EXPECT_EQ(f.window.focused(), f.root_focus);
    EXPECT_TRUE(f.w.document().rack.empty());
    EXPECT_EQ(f.w.document().history.steps().size(), 1u);
}

TEST(EffectSheetWindow, ApplyEditsTheFileWithTheTypedValues) {
    EffectWindow f;
    f.open_loud_file(std::nullopt);
    f.open_effect(EffectKind::Amplify);
    f.type_first_value("-6.0206");
    f.click({"effect-apply"});
    EXPECT_EQ(f.sheets(), 0u);
    EXPECT_EQ(f.w.document().history.current_step().label.text(), "Louder or quieter");
    EXPECT_NEAR(f.w.document().history.audio_file()->audio->buffer().channels()[0][500], 0.2f,
                1e-3f);
}

// An effect applied to a saved file changes the document: the title bar
// no longer says it is saved, and the Fixes page measures the new audio.
TEST(EffectSheetWindow, ApplyMarksTheFileEditedAndItsLoudnessMeasuredAgain) {
    EffectWindow f;
    f.open_loud_file(std::filesystem::path("/music/loud.wav"));
    const auto save_state = [&] { return f.window.find({"save-state"}).children().back().text(); };
    const auto loudness = [&] { return std::stod(f.window.find({"loudness-number"}).text()); };
    ASSERT_EQ(save_state(), "Saved");
    const double before = loudness();
    f.open_effect(EffectKind::Amplify);
    f.type_first_value("-6");
    f.click({"effect-apply"});
    f.settle();
    EXPECT_EQ(save_state(), "Edited");
    EXPECT_NEAR(loudness(), before - 6, 0.1);
}

// The curve painted in the window against the equaliser's own gain: flat
// at the middle, then lifted at the bass as the Bass row is raised.
TEST(EffectSheetWindow, TheEqualisersCurveFollowsItsBassRow) {
    EffectWindow f;
    f.open_effect(EffectKind::Equalizer);
    const auto curve = [&] {
        const auto paths = f.window.scene().paths_in({"effect-curve"});
        EXPECT_EQ(paths.size(), 1u);
        return paths.empty() ? std::vector<fw::Point>{} : paths[0].path.points();
    };
    const fw::Bounds box = f.window.find("effect-curve").bounds();
    const float middle = box.origin.y + box.size.height / 2;
    for (const fw::Point& p : curve()) {
        EXPECT_NEAR(p.y, middle, 1e-3f);
    }
    f.click({fw::ElementId("param", 3), "value"});
    f.window.key("ctrl-a");
    f.window.type_text("12");
    f.window.key("enter");
    f.settle();
    const std::vector<fw::Point> lifted = curve();
    ASSERT_GE(lifted.size(), 400u);
    // 20 Hz at the left end: the full shelf, +12 dB, a quarter of the
    // height less the margin above the middle; 10 kHz, at the right, flat.
    const float per_db = (box.size.height / 2 - 4) / 24;
    EXPECT_NEAR(lifted.front().y, middle - 12 * per_db, 0.5f);
    const auto at_10k = static_cast<std::size_t>(std::log(10000.0 / 20.0) / std::log(1000.0) *
                                                 static_cast<double>(lifted.size()));
    EXPECT_NEAR(lifted[at_10k].y, middle, 0.3f);
}

TEST(EffectSheetWindow, ASessionsTrackEffectOpensItsSheetAndTakesChangesLive) {
    EffectWindow f;
    std::uint64_t track_id = 0;
    f.w.fx.update([&](Editor& e, EditorContext& cx) {
        sound_app::editor::commands::create_session(e, cx, 48000, 1);
        auto& doc = *e.active_document();
        track_id = (*doc.history.session()->tracks)[0]->id;
        doc.selection.track = track_id;
    });
    f.show_effects_tab();
    f.open_effect(EffectKind::Amplify);
    ASSERT_EQ(f.sheets(), 1u);
    EXPECT_TRUE(f.window.try_find({"effect-done"}));
    f.type_first_value("-9");
    const auto& track = [&]() -> const ::session::Track& {
        return *(*f.w.document().history.session()->tracks)[0];
    };
    ASSERT_EQ(track().inserts.size(), 1u);
    EXPECT_EQ(std::get<::session::Gain>(track().inserts[0].effect.settings).db, -9.0f);
    f.click({"effect-done"});
    EXPECT_EQ(f.sheets(), 0u);
    // The track's effect row opens the sheet again, on the value it holds.
    f.click({fw::ElementId("rack-name", 0)});
    ASSERT_EQ(f.sheets(), 1u);
    EXPECT_EQ(f.window.find({fw::ElementId("param", 0), "value"}).text(), "-9 dB");
    f.click({"effect-remove"});
    EXPECT_EQ(f.sheets(), 0u);
    EXPECT_TRUE(track().inserts.empty());
}

TEST(EffectSheetWindow, AnEffectAddedFromATracksMenuOpensItsSheet) {
    EffectWindow f;
    f.w.fx.update([&](Editor& e, EditorContext& cx) {
        sound_app::editor::commands::create_session(e, cx, 48000, 1);
        auto& doc = *e.active_document();
        doc.selection.track = (*doc.history.session()->tracks)[0]->id;
    });
    f.show_effects_tab();
    f.click({"add-effect-button"});
    f.click({"amplify"});
    ASSERT_EQ(f.sheets(), 1u);
    EXPECT_EQ(f.window.find("sheet-title").text(), "Louder or quieter");
    EXPECT_TRUE(f.window.try_find({"effect-remove"}));
}

TEST(EffectSheetWindow, SaveAsFavouriteAsksTheNameFirst) {
    EffectWindow f;
    f.w.fx.update([](Editor& e, EditorContext&) {
        e.active_document()->rack = {
            RackItem{.fx = EffectKind::Amplify, .values = {3.0f}, .on = true}};
    });
    f.show_effects_tab();
    const std::size_t before = f.w.fx.read().favourites.size();
    f.click({"rack-favourite"});
    ASSERT_EQ(f.sheets(), 1u);
    EXPECT_EQ(f.window.find("sheet-title").text(), "Save as favourite");
    EXPECT_EQ(f.w.fx.read().favourites.size(), before);
    f.window.key("ctrl-a");
    f.window.type_text("Warm voice");
    f.click({"sheet-ok"});
    ASSERT_EQ(f.w.fx.read().favourites.size(), before + 1);
    EXPECT_EQ(f.w.fx.read().favourites.back().name, "Warm voice");
    EXPECT_EQ(f.w.fx.read().favourites.back().items, f.w.document().rack);
    EXPECT_NE(std::ranges::find(*f.w.fx.log, "toast Saved as a favourite: Warm voice"),
              f.w.fx.log->end());
}

// A favourites file that cannot be written (a folder stands in its place):
// the failure is said, and nothing claims the favourite was kept.
TEST(EffectSheetWindow, AFavouriteThatCouldNotBeWrittenIsNotSaidToBeSaved) {
    EffectWindow f;
    const auto folder = services::data_dir();
    ASSERT_TRUE(folder);
    std::filesystem::create_directories(*folder / sound_app::editor::favourites::FILE_NAME);
    f.w.fx.update([](Editor& e, EditorContext&) {
        e.active_document()->rack = {
            RackItem{.fx = EffectKind::Amplify, .values = {3.0f}, .on = true}};
    });
    f.show_effects_tab();
    const std::size_t before = f.w.fx.read().favourites.size();
    f.click({"rack-favourite"});
    f.window.key("ctrl-a");
    f.window.type_text("Warm voice");
    f.click({"sheet-ok"});
    EXPECT_EQ(f.w.fx.read().favourites.size(), before);
    EXPECT_EQ(std::ranges::find(*f.w.fx.log, "toast Saved as a favourite: Warm voice"),
              f.w.fx.log->end());
    EXPECT_NE(std::ranges::find(*f.w.fx.log, "toast The favourite could not be saved."),
              f.w.fx.log->end());
}

// The language chosen at start-up names the sheet's texts, and one picked
// in the settings while the sheet is open renames them at once.
TEST(EffectSheetWindow, TheSheetSpeaksTheChosenLanguage) {
    EffectWindow f;
    Preferences preferences;
    preferences.shell.language = static_cast<std::uint8_t>(i18n::Language::German);
    install_preferences(f.w.fx.app, preferences);
    f.open_effect(EffectKind::Reverb);
    ASSERT_EQ(f.sheets(), 1u);
    const auto label = [&](std::size_t row) {
        return f.window.find({fw::ElementId("param", row), "label"}).text();
    };
    EXPECT_EQ(f.window.find("sheet-title").text(), "Raumklang");
    EXPECT_EQ(f.window.find("effect-also-called").text(), "Auch genannt: Hall");
    EXPECT_EQ(label(4), "Raumanteil");

    ::settings::change_shell(f.w.fx.app, [](::settings::ShellPreferences& shell) {
        shell.language = static_cast<std::uint8_t>(i18n::Language::English);
    });
    f.settle();
    EXPECT_EQ(f.window.find("sheet-title").text(), "Room sound");
    EXPECT_EQ(f.window.find("effect-also-called").text(), "Also called: Reverb");
    EXPECT_EQ(label(4), "Room level");
    i18n::language::store(0);
    dsp::set_translate(nullptr);
}

}  // namespace
}  // namespace shell::window
