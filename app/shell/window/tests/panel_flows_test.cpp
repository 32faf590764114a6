// The side panels driven through the framework's input path with the main
// window's wiring of their commands, over the real editor; the session
// flows play through the real engine without a device. An effect added
// from the menu is heard from the graph that plays, a marker is renamed
// through the name sheet and deleted, and a mixer fader drag reaches the
// playing graph without building a new one; a quick fix shows and turns on
// by the one rule of the panel and the commands.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/editor/commands/track_effects.hpp"
#include "app/editor/core/favourites.hpp"
#include "app/editor/core/play/tests/play_fixture.hpp"
#include "app/editor/core/tests/session_fixture.hpp"
#include "app/editor/view/panels/tests/panel_fixture.hpp"
#include "app/shell/window/action_listeners.hpp"
#include "app/shell/window/panel_wiring.hpp"
#include "app/shell/window/shell_services.hpp"

namespace shell::window {
namespace {

using namespace std::chrono_literals;
using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
using sound_app::editor::EditorGlobal;
using sound_app::editor::OpenDocument;
using sound_app::editor::RightTab;
namespace editor = sound_app::editor;
namespace view = sound_app::editor::view;
namespace play = sound_app::editor::play;

// The panel over the fixture's editor, with the window's commands.
template <class Fixture>
ui::testing::ViewWindow open_right_panel(Fixture& fixture, ui::testing::ViewHarness& harness) {
    // The global gets a downgraded handle, so the fixture's own handle is the one that keeps the
    // editor alive.
    fixture.app.set_global(EditorGlobal{fixture.editor->downgrade()});
    install_panel_sheets(fixture.app);
    // The closure takes its own copy of the entity handle, because it is kept for drawing after
    // this function returns. It reads the editor anew on each run, so what it builds follows the
    // editor's current state.
    return harness.open({400, 1200}, [entity = *fixture.editor](fw::Window& w, fw::App& a) {
        // The tree is built from the editor's state by a plain function and not from the editor as
        // a child view, so the frame is told here which entity it depends on.
        fw::frame_of(w).note_rendered_view(entity.id());
        return fw::div().size_full().flex().flex_row().child(
            sound_app::editor::view::panels::right_panel(entity.read(a), entity.downgrade(), w, a));
    });
}

// Each test starts with one track already playing at a steady level, so a change in the master
// level can be put down to the test's own action.
class PlayingSessionPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SOUND_NO_AUDIO", "", 1);
        fixture.open(play::testing::one_clip_session(10 * 48000));
        fixture.update([](Editor& e, EditorContext& cx) {
            OpenDocument& document = *e.active_document();
            // The RMS of a constant 0.5 is 0.5, which is where the levels in these tests come
            // from: above 0.4 means the clip is heard at full level, below 0.05 means it is
            // silenced.
            play::testing::put_steady_media(document, 0.5f);
            // The tests read the inserts and fader of the first track, so that is the track
            // selected for the panel to act on.
            document.selection.track = (*document.history.session()->tracks)[0]->id;
            cx.notify();
        });
        // Playing starts in an update of its own, once the one that puts the media in place has
        // ended.
        fixture.update([](Editor& e, EditorContext& cx) { play::play_pause(e, cx); });
        settle();
        ASSERT_TRUE(player().playing());
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // the mode and the environment variable are reset either way.
        ASSERT_GT(master_level(), 0.4f);
    }
    // The environment variable belongs to the whole process and would otherwise carry over into
    // later tests. The app can still be used here because the members are destroyed only after
    // TearDown.
    void TearDown() override {
        ui::appearance::set_mode(::settings::Mode::Simple, fixture.app);
        ::unsetenv("SOUND_NO_AUDIO");
    }

    void set_tab(RightTab tab) {
        fixture.update([&](Editor& e, EditorContext& cx) {
            e.panels.right_tab = tab;
            cx.notify();
        });
    }
    // Pending work runs first so that the timers it starts exist before the clock moves. The
    // advance makes those due within 400 ms fire, and the second run finishes what they queued.
    void settle() {
        fixture.app.run_until_parked();
        fixture.app.advance_clock(400ms);
        fixture.app.run_until_parked();
    }
    play::Player& player() { return *fixture.playback->player; }
    const OpenDocument& document() { return *fixture.read().active_document(); }
    // Looks the track up in the history's current session on each call. Call it again after an
    // edit, since a reference taken earlier belongs to the session as it was then.
    const ::session::Track& track() { return *(*document().history.session()->tracks)[0]; }
    // The meters serve as the identity of the playing graph: the same pointer means the same
    // graph. Holding the shared pointer keeps the old meters alive, so a new graph's meters cannot
    // turn up at the same address and pass for them.
    std::shared_ptr<engine::Meters> graph() { return player().controller().meters(); }
    // The master is the last meter, after those of the tracks, and only the first value of its
    // pair is read. The result is a linear level, not decibels.
    float master_level() {
        const engine::Meters& meters = *player().controller().meters();
        return meters.rms(meters.size() - 1).first;
    }

    // Members are built from top to bottom and destroyed in reverse: the data folder is there
    // before the editor and outlasts it, and the harness, which borrows the fixture's app, must
    // come after the fixture.
    ui::testing::DataHome folder;
    play::testing::PlayFixture fixture;
    ui::testing::ViewHarness harness{fixture.app};
};

TEST_F(PlayingSessionPanel, AnEffectAddedFromTheMenuIsHeardFromTheGraphThatPlays) {
    set_tab(RightTab::Effects);
    ui::testing::ViewWindow window = open_right_panel(fixture, harness);
    const std::shared_ptr<engine::Meters> before = graph();
    window.click(window.find("add-effect-button").point(0.5f, 0.5f));
    // The steady level is all offset from the centre line: re-centring
    // the wave silences it.
    window.click(window.find("remove_dc").point(0.5f, 0.5f));
    settle();

    // Fatal, because the lines below index the first insert.
    ASSERT_EQ(track().inserts.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<::session::RemoveDc>(track().inserts[0].effect.settings));
    EXPECT_NE(graph(), before) << "a new effect plays in a new graph";
    // The stamp ties the playing graph to the document's generation, so equality shows that the
    // graph was built from the latest edit and not from one before it.
    EXPECT_EQ(player().stamp->changes, document().generation);
    EXPECT_LT(master_level(), 0.05f);
    EXPECT_EQ(window.find({fw::ElementId("rack-name", 0)}).text(), "Re-centre the wave");

    // Taking the effect out brings the level back, which shows that the silence came from the
    // effect and not from playback having stopped.
    window.click(window.find({fw::ElementId("rack-x", 0)}).point(0.5f, 0.5f));
    settle();
    EXPECT_TRUE(track().inserts.empty());
    EXPECT_GT(master_level(), 0.4f);
}

TEST_F(PlayingSessionPanel, AMixerFaderDragIsALiveChangeThatBuildsNoGraph) {
    // The mode is set before the window opens, and TearDown puts it back to Simple.
    ui::appearance::set_mode(::settings::Mode::Advanced, fixture.app);
    set_tab(RightTab::Mixer);
    ui::testing::ViewWindow window = open_right_panel(fixture, harness);
    const std::shared_ptr<engine::Meters> playing = graph();
    const std::size_t steps = document().history.steps().size();
    const float before = master_level();
    for (const char* fader : {"mixer-volume", "master-volume"}) {
        SCOPED_TRACE(fader);
        // Track strips carry their index in the id, while the single master strip has a plain one.
        const fw::ElementId id = std::string(fader) == "mixer-volume"
                                     ? fw::ElementId("mixer-volume", 0)
                                     : fw::ElementId("master-volume");
        const auto rail = window.find({id, "track"});
        // From 0 dB (at 40 of the 52 dB) down by about 6 dB in small moves.
        window.drag(rail.point(40.0f / 52.0f, 0.5f), rail.point(34.0f / 52.0f, 0.5f), 6);
        fixture.app.run_until_parked();
        // Checked before settling, since a graph still being prepared would be counted here but
        // could be finished and swapped in by the time settle returns.
        EXPECT_EQ(fixture.playback->graphs_preparing, 0u);
        EXPECT_EQ(graph(), playing) << "no new graph for a fader";
        settle();
    }
    EXPECT_LT(track().strip.volume_db, -3.0f);
    EXPECT_LT(document().history.session()->master.volume_db, -3.0f);
    EXPECT_EQ(graph(), playing);
    // A drop of 6 dB is a factor of about 0.5, so both faders together leave about a quarter: 0.5
    // falls to about 0.125, well under the bar of 0.25. One fader alone would only come down to
    // about the bar.
    EXPECT_LT(master_level(), before * 0.5f) << "both faders are heard";
    // The six small moves of a drag are gathered into one history step, so two drags add two.
    EXPECT_EQ(document().history.steps().size(), steps + 2) << "one step a drag";
}

// Works on the plain editor fixture with no playback. The order of the members matters as in the
// fixture above.
class MarkerPanel : public ::testing::Test {
protected:
    ui::testing::DataHome folder;
    editor::testing::EditorFixture fixture;
    ui::testing::ViewHarness harness{fixture.app};
};

TEST_F(MarkerPanel, AMarkerIsRenamedThroughTheNameSheetAndDeleted) {
    fixture.update([](Editor& e, EditorContext& cx) {
        // The audio is 48000 * 20 = 960000 long, so the second marker, at 480000, lies halfway
        // through it.
        e.push_document(cx,
                        OpenDocument(editor::testing::file_with_markers(
                                         editor::testing::steady_audio(1, 48000 * 20, 0.0f),
                                         {0, 480000}, 120000),
                                     std::nullopt, "take", OpenDocument::standard_size_of()),
                        OpenDocument::NO_TASK);
        e.panels.right_tab = RightTab::Markers;
        cx.notify();
    });
    ui::testing::ViewWindow window = open_right_panel(fixture, harness);
    // The name sheet opens over the main window.
    fixture.app.set_global(MainWindow{fw::AnyWindowHandle(window.handle())});
    install_sheet_openers(fixture.app);
    // Reads the active document again on each call and copies the names out, so each check sees
    // the markers as they stand after the latest edit.
    const auto markers = [&] {
        std::vector<std::string> names;
        for (const auto& marker :
             *fixture.read().active_document()->history.audio_file()->markers) {
            names.push_back(marker->name);
        }
        return names;
    };
    window.click(window.find({fw::ElementId("marker", 1)}).point(0.3f, 0.5f));
    // Rows count from zero, so row 1 is the marker at 480000, and a single click on it moves the
    // playhead there.
    EXPECT_EQ(fixture.read().player.playhead, 480000u);

    // A pause, so the double click is not the single click's second and third.
    fixture.app.advance_clock(500ms);
    window.double_click(window.find({fw::ElementId("marker", 1)}).point(0.3f, 0.5f));
    fixture.app.run_until_parked();
    // The sheet has to be part of a drawn frame before it can be found.
    window.draw();
    ASSERT_TRUE(window.try_find({"name-input"})) << "the name sheet is open";
    // Selects the name already in the field, so that the typed text replaces it instead of being
    // added to it.
    window.key("ctrl-a");
    window.type_text("Chorus");
    window.click(window.find("sheet-ok").point(0.5f, 0.5f));
    fixture.app.run_until_parked();
    // The first marker keeps the name the fixture gave it, so the rename touched only the clicked
    // row.
    EXPECT_EQ(markers(), (std::vector<std::string>{"m", "Chorus"}));
    EXPECT_EQ(fixture.read().active_document()->history.current_step().label.text(), "Rename");
    EXPECT_NE(window.find({fw::ElementId("marker", 1)}).text().find("Chorus"), std::string::npos);

    window.click(window.find({fw::ElementId("marker-delete", 0)}).point(0.5f, 0.5f));
    EXPECT_EQ(markers(), std::vector<std::string>{"Chorus"});
    EXPECT_EQ(fixture.read().active_document()->history.current_step().label.text(),
              "Delete marker");
    // The deleted marker stood at 0. Had the click on its delete button also counted as a click on
    // the row, the playhead would have gone from 480000 to 0.
    EXPECT_EQ(fixture.read().player.playhead, 480000u) << "deleting does not jump";
}

// A steady file at 0.1 whose rack amplifies by 6.02 dB (twice the level),
// shown on the right panel's Effects page.
void open_file_with_amplify_rack(editor::testing::EditorFixture& fixture) {
    fixture.update([](Editor& e, EditorContext& cx) {
        e.push_document(cx,
                        OpenDocument(editor::testing::file_with_markers(
                                         editor::testing::steady_audio(1, 48000, 0.1f), {}, 0),
                                     std::nullopt, "take", OpenDocument::standard_size_of()),
                        OpenDocument::NO_TASK);
        // Set after the push, because only then is the new file the active document. The rack is
        // written straight to the document, outside its history.
        e.active_document()->rack = {
            editor::RackItem{.fx = dsp::EffectKind::Amplify, .values = {6.0206f}, .on = true}};
        e.panels.right_tab = RightTab::Effects;
        cx.notify();
    });
}

TEST_F(MarkerPanel, AFileRackIsAppliedFromItsButtonAndKeptForTheNextRun) {
    open_file_with_amplify_rack(fixture);
    ui::testing::ViewWindow window = open_right_panel(fixture, harness);
    const std::size_t steps = fixture.read().active_document()->history.steps().size();
    window.click(window.find("rack-apply").point(0.5f, 0.5f));
    fixture.app.run_until_parked();
    const OpenDocument& document = *fixture.read().active_document();
    EXPECT_EQ(document.history.steps().size(), steps + 1);
    EXPECT_EQ(document.history.current_step().label.text(), "Effect rack");
    // Applying the rack rewrites the samples themselves: 0.1 * 10^(6.0206 / 20) is 0.2.
    EXPECT_NEAR(document.history.audio_file()->audio->buffer().channels()[0][100], 0.2f, 1e-3f);
    // The rack still holds its effect after being applied, so a second press would amplify again.
    EXPECT_EQ(document.rack.size(), 1u);
}

TEST_F(MarkerPanel, TheRackIsSavedAsAFavouriteUnderTheNameTypedInTheNameSheet) {
    open_file_with_amplify_rack(fixture);
    ui::testing::ViewWindow window = open_right_panel(fixture, harness);
    fixture.app.set_global(MainWindow{fw::AnyWindowHandle(window.handle())});
    // Favourites with a preset id are left out of the count, so it covers just those the user has
    // saved.
    const auto users = [&] {
        return std::ranges::count_if(fixture.read().favourites,
                                     [](const editor::Favourite& f) { return !f.preset_id; });
    };
    ASSERT_EQ(users(), 0);

    window.click(window.find("rack-favourite").point(0.5f, 0.5f));
    window.draw();
    ASSERT_TRUE(window.try_find({"name-input"})) << "the name sheet is open";
    EXPECT_EQ(ui::testing::access_node(window, {"name-input"}).a11y.value_text, "My favourite 1");
    EXPECT_EQ(users(), 0) << "nothing is saved before Done";
    window.key("ctrl-a");
    window.type_text("Warm voice");
    window.click(window.find("sheet-ok").point(0.5f, 0.5f));
    fixture.app.run_until_parked();

    ASSERT_EQ(users(), 1);
    // A new favourite goes to the end of the list, and the count of one above makes sure there is
    // one to look at.
    const editor::Favourite& saved = fixture.read().favourites.back();
    EXPECT_EQ(saved.name, "Warm voice");
    ASSERT_EQ(saved.items.size(), 1u);
    EXPECT_EQ(saved.items[0].fx, dsp::EffectKind::Amplify);
    // Loads the list from the data folder instead of asking the editor, so a favourite held only
    // in memory would fail here.
    const auto written = editor::favourites::load(*services::data_dir());
    EXPECT_TRUE(std::ranges::any_of(written, [](const editor::Favourite& f) {
        return f.name == "Warm voice";
    })) << "the list is written back";
    EXPECT_NE(std::ranges::find(*fixture.log, "toast Saved as a favourite: Warm voice"),
              fixture.log->end())
        << ::testing::PrintToString(*fixture.log);
}

}  // namespace
}  // namespace shell::window

namespace shell::window {
namespace {

// Adds nothing to its base; it gives these tests a suite name of their own.
class FixesPanel : public MarkerPanel {};

// A fix's effect put on by hand and switched off leaves the fix off: its
// switch shows off, and turning it on gives the fix's own preset, switched
// on, in place of the one that was off.
TEST_F(FixesPanel, AFixWhoseEffectIsSwitchedOffShowsOffAndTurnsOnWithItsPreset) {
    session::Session session = editor::testing::session_of({{}});
    // The track is edited through make_mut while the session is still a local value. Once the
    // session has moved into the document below, this reference must not be used, and the checks
    // go through the track lambda.
    auto& lane = session::Track::make_mut(session.tracks_mut()[0]);
    // The gate's -30 dB differs from the preset's -50 dB on purpose: merely switching the old gate
    // back on would leave -30 and fail below. The gain belongs to no fix under test and must
    // survive both clicks.
    lane.inserts = {
        {.effect = session::Effect{session::Gate{.threshold_db = -30.0f}},
         .enabled = false,
         .automation = {}},
        {.effect = session::Effect{session::Gain{.db = -3.0f}}, .enabled = true, .automation = {}}};
    fixture.update([&](Editor& e, EditorContext& cx) {
        e.push_document(cx,
                        OpenDocument(session::document::Document(std::move(session)), std::nullopt,
                                     "session", OpenDocument::standard_size_of()),
                        OpenDocument::NO_TASK);
        OpenDocument& document = *e.active_document();
        document.selection.track = (*document.history.session()->tracks)[0]->id;
        cx.notify();
    });
    ui::testing::ViewWindow window = open_right_panel(fixture, harness);
    const auto track = [&]() -> const session::Track& {
        return *(*fixture.read().active_document()->history.session()->tracks)[0];
    };
    // Draws first so that the switch is read from a fresh frame, and counts anything other than a
    // checked value of true as off.
    const auto shown_on = [&] {
        window.draw();
        return window.find({fw::ElementId("quick-fix-switch", 0)}).a11y()->checked == true;
    };
    EXPECT_FALSE(shown_on());
    // The command's own rule is asked as well, so the panel and the commands are seen to agree
    // that a disabled gate does not count.
    EXPECT_FALSE(sound_app::editor::commands::quick_fix_on(track(), 0));

    window.click(window.find({fw::ElementId("quick-fix-switch", 0)}).point(0.5f, 0.5f));
    fixture.app.run_until_parked();
    EXPECT_TRUE(shown_on());
    // Still two inserts: the fix took the place of the disabled gate. Three would mean it had been
    // added beside it.
    ASSERT_EQ(track().inserts.size(), 2u);
    const session::Insert& gate = track().inserts[0];
    EXPECT_TRUE(gate.enabled);
    EXPECT_FLOAT_EQ(std::get<session::Gate>(gate.effect.settings).threshold_db, -50.0f);
    EXPECT_TRUE(std::holds_alternative<session::Gain>(track().inserts[1].effect.settings));
    EXPECT_EQ(fixture.read().active_document()->history.current_step().label.text(),
              "Reduce background noise");

    window.click(window.find({fw::ElementId("quick-fix-switch", 0)}).point(0.5f, 0.5f));
    fixture.app.run_until_parked();
    EXPECT_FALSE(shown_on());
    // Turning the fix off removes its insert altogether instead of disabling it, so the gain moves
    // up to index 0.
    ASSERT_EQ(track().inserts.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<session::Gain>(track().inserts[0].effect.settings));
}

}  // namespace
}  // namespace shell::window
