// The Effects pages of both panels, the Favourites page, the session track
// block of Fixes, the markers' rename and delete and the mixer's sliders,
// over editor states made for each case; each control runs its real
// command, and a case checks what the command left in the editor.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/actions/actions.hpp"
#include "app/editor/core/fix_recording.hpp"
#include "app/editor/core/rename_opener.hpp"
#include "app/editor/view/panels/effect_rows.hpp"
#include "app/editor/view/panels/left_panel.hpp"
#include "app/editor/view/panels/quick_fixes.hpp"
#include "app/editor/view/panels/tests/panel_fixture.hpp"

namespace sound_app::editor::view::panels {
namespace {

// A session at 48000 Hz of one track of `kind` named "Lead", changed by
// `change`.
template <class F>
session::document::Document one_track_session(session::TrackKind kind, F change) {
    // The change is made before the document takes the session over, so it belongs to the starting
    // state and is not an edit made by a command.
    session::Session session(48000);
    session.add_track("Lead", kind);
    change(session::Track::make_mut(session.tracks_mut()[0]));
    return session::document::Document(std::move(session));
}
session::document::Document one_track_session(session::TrackKind kind) {
    return one_track_session(kind, [](session::Track&) {});
}

// The kind has to accept its own default parameters, as the result is dereferenced at once.
session::Insert insert_of(dsp::EffectKind kind, bool enabled = true) {
    return session::Insert{.effect = *kind.effect_from_params(kind.default_params()),
                           .enabled = enabled,
                           .automation = {}};
}

// Adds to the right panel's fixture what the cases here share: a window of the left panel, the
// choice of the first track, a way to finish background work and a log of requests.
class PagesTest : public RightPanelTest {
protected:
    // Some cases switch to advanced mode; this puts simple mode back when a case ends, also after
    // a failed assertion.
    ~PagesTest() override { ui::appearance::set_mode(Mode::Simple, core.app); }

    // Needs an active session with at least one track, as each step is dereferenced unchecked. The
    // selection holds the track's id, not its index.
    void select_first_track() {
        core.update([](Editor& editor, EditorContext& cx) {
            OpenDocument& document = *editor.active_document();
            document.selection.track = (*document.history.session()->tracks)[0]->id;
            cx.notify();
        });
    }

    // The root element catches the `OpenEffect` action and logs its value, so a case can check
    // what a click on an effect row asks for without the effect being opened.
    ViewWindow open_left() {
        return harness.open({300, 2400}, [this, editor = *core.editor](fw::Window& w, fw::App& a) {
            fw::frame_of(w).note_rendered_view(editor.id());
            return fw::div()
                .size_full()
                .flex()
                .flex_row()
                .on_action<sound::OpenEffect>(
                    [this](const sound::OpenEffect& action, fw::Window&, fw::App&) {
                        calls.push_back("open effect " + std::to_string(action.value));
                    })
                .child(left_panel(editor.read(a), editor.downgrade(), w, a));
        });
    }
    const OpenDocument& document() const { return *core.read().active_document(); }
    // The background jobs run to their end.
    void settle() {
        // The count is read again after each run, so work queued by a job is run as well. The app
        // then runs until it is idle, which lets the results reach the editor before a case reads
        // it.
        while (core.app.queued_background_jobs() > 0) {
            core.app.run_background();
        }
        core.app.run_until_parked();
    }
    void set_left_tab(LeftTab tab) {
        core.update([&](Editor& editor, EditorContext& cx) {
            editor.panels.left_tab = tab;
            cx.notify();
        });
    }

    // Effects asked for through the left panel and renames asked for through the replaced opener,
    // in order.
    std::vector<std::string> calls;
};

TEST_F(PagesTest, LeftEffectsListTheCatalogueByModeAndDimWhatCannotRunLive) {
    // `rows_per_group` counts effect rows alone; the two flags tell whether the page starts with
    // the hint about the selected track and ends with the one about advanced mode.
    struct Case {
        const char* what;
        Mode mode;
        DocumentKind document;
        std::vector<std::size_t> rows_per_group;
        bool top_caption;
        bool end_caption;
    };
    // Simple mode lists 4 + 7 + 2 + 2 + 3 = 18 effects and advanced mode 7 + 8 + 5 + 5 + 7 = 32,
    // so the loop over the rows below tries the numbers 0 to 31.
    const Case cases[] = {
        {"simple, a file", Mode::Simple, DocumentKind::File, {4, 7, 2, 2, 3}, false, true},
        {"advanced, nothing open",
         Mode::Advanced,
         DocumentKind::None,
         {7, 8, 5, 5, 7},
         false,
         false},
        {"advanced, a session",
         Mode::Advanced,
         DocumentKind::Session,
         {7, 8, 5, 5, 7},
         true,
         false},
    };
    // Not live: drawn faint in a session only.
    const std::set<int> not_live{0, 1, 3, 4, 5, 10, 11, 13, 14, 26, 27, 28};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::appearance::set_mode(c.mode, core.app);
        // The document of the case before would otherwise stay open, and the case with nothing
        // open would see it. Closing index 0 moves the rest down until none is left.
        core.update([](Editor& editor, EditorContext& cx) {
            while (!editor.documents.empty()) {
                editor.close_document(cx, 0);
            }
        });
        if (c.document == DocumentKind::File) {
            open_file(48000, 0.1f);
        } else if (c.document == DocumentKind::Session) {
            open(session_document(), "episode");
        }
        set_left_tab(LeftTab::Effects);
        ViewWindow window = open_left();
        const std::string page = window.find("fx-page").text();
        for (std::size_t g = 0; g < EFFECT_GROUPS.size(); ++g) {
            // A group has one child more than its effect rows, so the first group in simple mode
            // has 5 children for 4 effects.
            EXPECT_EQ(window.find(fw::ElementId("fx-group", g)).children().size(),
                      c.rows_per_group[g] + 1)
                << "group " << g;
        }
        EXPECT_EQ(page.starts_with("Click an effect to put it on the selected track."),
                  c.top_caption);
        EXPECT_EQ(page.ends_with("More effects in Advanced mode."), c.end_caption);
        for (int k = 0; k < 32; ++k) {
            const auto row = window.try_find({fw::ElementId("fx", k)});
            if (!row) {
                // Simple mode leaves effects out, so a missing row is no failure here; the counts
                // above already catch one that is wrongly gone.
                continue;
            }
            // Both conditions are needed: effect 27 is drawn at 0.45 in a session, but at full
            // opacity in the advanced case with nothing open.
            const bool faint = c.document == DocumentKind::Session && not_live.contains(k);
            EXPECT_FLOAT_EQ(row->style().opacity, faint ? 0.45f : 1.0f) << "kind " << k;
        }
    }
}

TEST_F(PagesTest, AnEffectRowOpensItsEffectAndSwitchingTabsFollowsTheStrip) {
    open_file(48000, 0.1f);
    ViewWindow window = open_left();
    EXPECT_TRUE(window.try_find({"files-page"}));
    const auto tabs = window.find("left-tabs").children();
    // The tab is looked up by its label, so the case does not depend on its place in the strip.
    const auto effects =
        std::ranges::find_if(tabs, [](const auto& tab) { return tab.text() == "Effects"; });
    // Has to stop the case here, as the iterator is dereferenced on the next line.
    ASSERT_NE(effects, tabs.end());
    window.click(effects->point(0.5f, 0.5f));
    EXPECT_EQ(core.read().panels.left_tab, LeftTab::Effects);
    window.click(window.find({fw::ElementId("fx", 27)}).point(0.5f, 0.5f));
    // Logged by the handler in `open_left`; the number is the one in the row's id.
    EXPECT_EQ(calls, std::vector<std::string>{"open effect 27"});
    set_left_tab(LeftTab::Favourites);
    EXPECT_TRUE(window.try_find({"favourites-page"}));
}

TEST_F(PagesTest, FavouritesShowCountsDeleteOnlyTheirOwnAndDeletingAppliesNothing) {
    open(one_track_session(session::TrackKind::Dialogue), "episode");
    // Three favourites that differ in what is checked: one with a preset id, which counts as built
    // in, one with two effects that cannot run live, and one with a single effect.
    core.update([](Editor& editor, EditorContext& cx) {
        editor.favourites = {
            {.name = "Built in", .items = {{dsp::EffectKind::Hum, {}, true}}, .preset_id = "hum"},
            {.name = "Mine",
             .items = {{dsp::EffectKind::NoiseReduction, {}, true},
                       {dsp::EffectKind::MatchLoudness, {}, true}},
             .preset_id = std::nullopt},
            {.name = "One",
             .items = {{dsp::EffectKind::Reverse, {}, true}},
             .preset_id = std::nullopt},
        };
        cx.notify();
    });
    set_left_tab(LeftTab::Favourites);
    ViewWindow window = open_left();
    EXPECT_EQ(window.find({fw::ElementId("favourite", 1)}).text(), "Mine 2 effects");
    EXPECT_EQ(window.find({fw::ElementId("favourite", 2)}).text(), "One 1 effects");
    EXPECT_FALSE(window.try_find({fw::ElementId("favourite-delete", 0)})) << "built in";
    EXPECT_TRUE(window.try_find({fw::ElementId("favourite-delete", 1)}));
    // The open document is a session, so a favourite is judged by what runs live: the one with Hum
    // is drawn in full.
    EXPECT_FLOAT_EQ(window.find({fw::ElementId("favourite", 0)}).style().opacity, 1.0f);
    EXPECT_FLOAT_EQ(window.find({fw::ElementId("favourite", 1)}).style().opacity, 0.45f)
        << "nothing of it runs live";

    // Emptied so that anything found in the log afterwards comes from the click on the delete
    // button.
    core.log->clear();
    window.click(window.find({fw::ElementId("favourite-delete", 1)}).point(0.5f, 0.5f));
    // Removing index 1 moves "One" from index 2 to 1, which shows that the right entry went.
    ASSERT_EQ(core.read().favourites.size(), 2u);
    EXPECT_EQ(core.read().favourites[1].name, "One");
    EXPECT_TRUE(core.log->empty()) << "the row under the button is not applied too";
    // No track has been selected in this session, so applying the favourite ends in the toast.
    // That is enough to show that a click on the row itself does apply it.
    window.click(window.find({fw::ElementId("favourite", 0)}).point(0.3f, 0.5f));
    // Guards the `back()` below, which needs a log that is not empty.
    ASSERT_FALSE(core.log->empty());
    EXPECT_EQ(core.log->back(), "toast Select a track first.") << "applied to the session";

    core.update([](Editor& editor, EditorContext& cx) {
        editor.favourites.clear();
        cx.notify();
    });
    EXPECT_EQ(window.find("favourites-page").text(),
              "Save any effect rack as a favourite from the Effects tab on the right.");
}

TEST_F(PagesTest, TrackRackRowsMenuAndDuckingCardFollowTheSelectedTrack) {
    ui::appearance::set_mode(Mode::Advanced, core.app);
    open(one_track_session(session::TrackKind::Music,
                           [](session::Track& track) {
                               // One insert on and one off, so the switches of both rows can be
                               // told apart below.
                               track.inserts = {insert_of(dsp::EffectKind::Hum),
                                                insert_of(dsp::EffectKind::Reverb, false)};
                               // Without ducking settings the card is still shown for a music
                               // track, and its slider reads 0.
                               track.ducking.reset();
                           }),
         "episode");
    set_tab(RightTab::Effects);
    ViewWindow window = open_panel();
    // Opening a session selects no track, so the page has no rack to show yet.
    EXPECT_EQ(window.find("effects-page").text(), "Select a track first.");

    select_first_track();
    EXPECT_EQ(window.find("track-effects-caption").text(),
              "Effects on Lead, top to bottom. They play live; your recordings stay unchanged.");
    // The top row cannot move up and has no button for it; the second row has one.
    EXPECT_FALSE(window.try_find({fw::ElementId("rack-up", 0)})) << "the top row";
    EXPECT_TRUE(window.try_find({fw::ElementId("rack-up", 1)}));
    EXPECT_EQ(window.find({fw::ElementId("rack-name", 1)}).text(), "Room sound");
    EXPECT_EQ(window.find({fw::ElementId("rack-on", 0)}).a11y()->checked, true);
    EXPECT_EQ(window.find({fw::ElementId("rack-on", 1)}).a11y()->checked, false);
    EXPECT_TRUE(window.try_find({"ducking-card"})) << "a music track";
    EXPECT_EQ(window.find({"duck-amount", "track"}).a11y()->value->value, 0.0);

    window.click(window.find("add-effect-button").point(0.5f, 0.5f));
    std::vector<std::string> labels;
    // The entries are looked up by the ids in `LIVE_MENU`, so the labels come in the table's order
    // and an entry that is not drawn fails the case.
    for (const LiveMenuEntry& entry : LIVE_MENU) {
        labels.push_back(window.find(std::string(entry.id)).text());
    }
    // The count fits the first case: 32 effects less the 12 listed there as not live leaves 20.
    ASSERT_EQ(labels.size(), 20u);
    EXPECT_EQ(labels.front(), "Remove hum");
    EXPECT_EQ(labels.back(), "Re-centre the wave");
    window.click(window.find("echo").point(0.5f, 0.5f));
    // Read after the click, so this is the track as the command left it.
    const session::Track& lead = *(*document().history.session()->tracks)[0];
    // The new effect goes to the end: two inserts become three, and the echo is at index 2.
    ASSERT_EQ(lead.inserts.size(), 3u);
    // The insert holds a variant, whose alternative index is not the effect's number; the table
    // turns one into the other.
    EXPECT_EQ(dsp::EffectKind::KIND_OF_VARIANT[lead.inserts[2].effect.index()], 21);
    EXPECT_FALSE(window.try_find({"echo"})) << "the menu closed";
}

TEST_F(PagesTest, AVoiceTrackHasNoDuckingAndAFileRackWithoutItemsDisablesItsButtons) {
    open(one_track_session(session::TrackKind::Dialogue), "episode");
    select_first_track();
    set_tab(RightTab::Effects);
    ViewWindow window = open_panel();
    EXPECT_FALSE(window.try_find({"ducking-card"}));
    EXPECT_NE(window.find("effects-page").text().find("No effects yet."), std::string::npos);

    // The file becomes the active document and the same window goes on showing Effects, a tab
    // offered for any document, now with the file's rack instead of a track's.
    open_file(48000, 0.1f);
    EXPECT_NE(window.find("effects-page")
                  .text()
                  .find("No selection: the rack applies to the whole file."),
              std::string::npos);
    // An empty rack leaves nothing to preview, apply or save, so all three buttons are disabled.
    for (const char* id : {"rack-preview", "rack-apply", "rack-favourite"}) {
        EXPECT_TRUE(window.find(id).a11y()->disabled) << id;
    }
    core.update([](Editor& e, EditorContext& cx) {
        // The rack is filled directly, with one item on and one off. One item that is on is enough
        // for the apply button to be enabled.
        e.active_document()->rack = {{dsp::EffectKind::Amplify, {6.0f}, true},
                                     {dsp::EffectKind::FadeIn, {}, false}};
        cx.notify();
    });
    EXPECT_EQ(window.find({fw::ElementId("rack-name", 0)}).text(), "Louder or quieter");
    EXPECT_FALSE(window.try_find({fw::ElementId("rack-up", 0)}));
    EXPECT_TRUE(window.try_find({fw::ElementId("rack-summary", 0)}));
    EXPECT_FALSE(window.find("rack-apply").a11y()->disabled);
}

TEST_F(PagesTest, QuickFixesFollowTheTrackKindAndShowWhatIsOn) {
    // What is expected for a track kind and, on the same line to save a table, for a crossfade
    // shape. The two are independent of each other.
    struct Case {
        session::TrackKind kind;
        session::FadeShape curve;
        std::vector<std::size_t> fixes;
        std::size_t kind_segment;
        std::size_t curve_segment;
    };
    using session::FadeShape;
    using session::TrackKind;
    // The fixes are rows of `commands::QUICK_FIXES` in the order shown, so music has 5 before 2. A
    // kind or shape without a segment of its own shows the first: Other gives 0, and so do
    // Exponential and EqualPower.
    const Case cases[] = {
        {TrackKind::Dialogue, FadeShape::SCurve, {0, 1, 2, 3, 4}, 0, 2},
        {TrackKind::Music, FadeShape::Linear, {5, 2}, 1, 1},
        {TrackKind::Effects, FadeShape::Logarithmic, {0, 2}, 2, 0},
        {TrackKind::Ambience, FadeShape::Exponential, {0, 2}, 3, 0},
        {TrackKind::Other, FadeShape::EqualPower, {0, 2}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The two ends come from separate calls, so both spans have to view the same storage for
        // this range to be valid.
        EXPECT_EQ(std::vector<std::size_t>(quick_fixes_for(c.kind).begin(),
                                           quick_fixes_for(c.kind).end()),
                  c.fixes);
        EXPECT_EQ(kind_segment(c.kind), c.kind_segment);
        EXPECT_EQ(curve_segment(c.curve), c.curve_segment);
    }
    session::Track track;
    // An insert that is present but switched off does not count: fix 0 is on with the Gate
    // enabled, while fix 2 is off although the Compressor is in the rack.
    track.inserts = {insert_of(dsp::EffectKind::Gate),
                     insert_of(dsp::EffectKind::Compressor, false)};
    EXPECT_TRUE(commands::quick_fix_on(track, 0));
    EXPECT_FALSE(commands::quick_fix_on(track, 2)) << "switched off";
    // The ducking fix follows the track's ducking settings and not its inserts, so it turns on
    // once an amount is set.
    EXPECT_FALSE(commands::quick_fix_on(track, commands::DUCKING_FIX));
    track.ducking = session::Ducking{.amount_db = 10.0f};
    EXPECT_TRUE(commands::quick_fix_on(track, commands::DUCKING_FIX));

    open(one_track_session(TrackKind::Music,
                           [](session::Track& t) { t.ducking = session::Ducking{10.0f}; }),
         "episode");
    ViewWindow window = open_panel();
    EXPECT_EQ(window.find("track-block").text(), "Select a track first.");
    select_first_track();
    EXPECT_EQ(window.find("track-name").text(), "Lead");
    // The order is checked by where the rows are drawn, as their ids carry the fix's number and
    // not its place.
    EXPECT_EQ(window.find({fw::ElementId("quick-fix", 5)}).bounds().top() <
                  window.find({fw::ElementId("quick-fix", 2)}).bounds().top(),
              true)
        << "ducking first on a music track";
    EXPECT_EQ(window.find({fw::ElementId("quick-fix-switch", 5)}).a11y()->checked, true);
    // Fix 0 is offered for dialogue and not for music, so it has no row here.
    EXPECT_FALSE(window.try_find({fw::ElementId("quick-fix", 0)}));
}

TEST_F(PagesTest, MarkerRowsJumpRenameAndDeleteByTheirIndex) {
    // Two markers of 120000 frames each. A click on the second selects its range, 480000 to 480000
    // + 120000 = 600000.
    open(testing::file_with_markers(testing::steady_audio(1, 48000 * 20, 0.0f), {0, 480000},
                                    120000));
    set_tab(RightTab::Markers);
    ViewWindow window = open_panel();
    const auto row = window.find(fw::ElementId("marker", 1));
    window.click(row.point(0.3f, 0.5f));
    EXPECT_EQ(document().selection.start, 480000u);
    EXPECT_EQ(document().selection.end, 600000u);
    // Takes the place of the real opener and logs which kind of thing is to be renamed and its
    // index, so no rename field is needed.
    core.app.set_global(
        RenameOpener{std::make_shared<fw::Fn<void(fw::App&, RenameTarget, std::uint64_t)>>(
            [this](fw::App&, RenameTarget target, std::uint64_t index) {
                calls.push_back(std::string(target == RenameTarget::Marker ? "rename marker "
                                                                           : "rename track ") +
                                std::to_string(index));
            })});
    window.double_click(row.point(0.3f, 0.5f));
    // Lets work put off by the double click run before the log is read.
    core.app.run_until_parked();
    EXPECT_EQ(calls.back(), "rename marker 1");
    // Marker 0 is deleted while the selection stands on marker 1, so a click that also reached the
    // row would show as a jump to frame 0.
    window.click(window.find({fw::ElementId("marker-delete", 0)}).point(0.5f, 0.5f));
    const auto& markers = *document().history.audio_file()->markers;
    ASSERT_EQ(markers.size(), 1u);
    // The marker that was at index 1 is the one left, now at index 0.
    EXPECT_EQ(markers[0]->start, 480000u);
    EXPECT_EQ(document().selection.start, 480000u) << "the row does not jump too";
}

TEST_F(PagesTest, MarkersAreListedByTimeAndKeepTheirIndex) {
    // Added at 0:01, 0:09 and 0:07.5.
    open(testing::file_with_markers(testing::steady_audio(1, 48000 * 20, 0.0f),
                                    {48000, 432000, 360000}, 0));
    set_tab(RightTab::Markers);
    ViewWindow window = open_panel();
    // The id holds the marker's index in the file, not its place in the list, so the drawn
    // position has to be read from the bounds.
    const auto top = [&](std::uint64_t index) {
        return window.find(fw::ElementId("marker", index)).bounds().top();
    };
    // At 48000 frames a second, 360000 is 7.5 seconds and 432000 is 9, so the rows are drawn in
    // the order 0, 2, 1.
    EXPECT_LT(top(0), top(2));
    EXPECT_LT(top(2), top(1)) << "0:07.5 comes before 0:09";
    // The row clicked is the second one drawn. Had its place been taken for its index, the
    // playhead would be at 432000.
    window.click(window.find(fw::ElementId("marker", 2)).point(0.3f, 0.5f));
    EXPECT_EQ(core.read().player.playhead, 360000u) << "the third marker, by its index";
}

TEST_F(PagesTest, FileLoudnessOffTargetOffersFixItWithTheChosenTarget) {
    open_file(48000 * 3, 0.5f);
    ViewWindow window = open_panel();
    window.draw();
    ASSERT_TRUE(window.try_find({"loudness-status"}));
    // A file already on target would make the click below pointless, so the level is checked to be
    // off first.
    ASSERT_NE(window.find("loudness-status").text(), "Ready");
    window.click(window.find("fix-loudness").point(0.5f, 0.5f));
    // The fix runs as a background job, so its step is in the history only after the jobs have
    // ended.
    settle();
    EXPECT_EQ(document().history.current_step().label.text(), "Match loudness");
    EXPECT_TRUE(window.find("reduce-noise").a11y()->disabled) << "no noise learned";
}

TEST_F(PagesTest, TheMixIsOnlyMovedFromAMeasuredLoudnessOffTarget) {
    // The measured loudness and true peak given to the session, the status text they lead to and
    // whether the fix button is shown.
    struct Case {
        std::optional<double> lufs;
        float true_peak;
        const char* status;
        bool button;
    };
    // A loudness of -12 is 4.0 above the target of -16, while -16.5 is near enough to be ready. At
    // -16 the peak of -0.5 alone brings the button, and without a measured loudness there is none
    // to correct, so no button.
    const Case cases[] = {
        {-16.5, -3.0f, "Ready", false},
        {-12.0, -3.0f, "4.0 dB too loud", true},
        {-16.0, -0.5f, "Peaks too high", true},
        {std::nullopt, -160.0f, "Too quiet to measure", false},
    };
    open(one_track_session(session::TrackKind::Dialogue), "episode");
    ViewWindow window = open_panel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        core.update([&](Editor& editor, EditorContext& cx) {
            // The measurement is put in place directly, without a job. It carries the document's
            // current generation, which marks it as belonging to the session as it is now.
            OpenDocument& document = *editor.active_document();
            dsp::LoudnessStats stats;
            stats.integrated_lufs = c.lufs;
            stats.true_peak_dbtp = c.true_peak;
            document.jobs.overview = std::make_shared<const SessionOverview>(
                SessionOverview{.loudness = stats, .generation = document.generation});
            cx.notify();
        });
        EXPECT_EQ(window.find("loudness-status").text(), c.status);
        EXPECT_EQ(window.try_find({"fix-mix-loudness"}).has_value(), c.button);
        // The button for a single file stays away in a session; the mix has its own.
        EXPECT_FALSE(window.try_find({"fix-loudness"}));
    }
    // The preset is changed before the click, so the stored target shows whether the command
    // follows the preference.
    settings::change_app(core.app, [](Preferences& p) { p.loudness = LoudnessPreset::Audiobook; });
    core.update([&](Editor& editor, EditorContext& cx) {
        OpenDocument& document = *editor.active_document();
        // The last case above left no measured loudness and so no button; -12 brings it back.
        dsp::LoudnessStats stats;
        stats.integrated_lufs = -12.0;
        document.jobs.overview = std::make_shared<const SessionOverview>(
            SessionOverview{.loudness = stats, .generation = document.generation});
        cx.notify();
    });
    window.click(window.find("fix-mix-loudness").point(0.5f, 0.5f));
    EXPECT_EQ(document().history.current_step().label.text(), "Match the loudness");
    const auto target = document().history.session()->loudness_target;
    // Has to hold before the target is dereferenced below.
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->lufs, LOUDNESS_TARGETS[4].lufs) << "the audiobook target";
}

TEST_F(PagesTest, MixerSendsSitAtTheFloorWithoutARoomAndTheMasterHasAFader) {
    ui::appearance::set_mode(Mode::Advanced, core.app);
    open(session_document(), "episode");
    set_tab(RightTab::Mixer);
    ViewWindow window = open_panel();
    // Needs a session with at least three tracks. The value is read from the slider's inner
    // "track" element, which is the one that carries it.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(window.find({fw::ElementId("mixer-send", i), "track"}).a11y()->value->value,
                  -60.0);
    }
    // The master has a slider of its own, looked up without an index, and it starts at 0.
    EXPECT_EQ(window.find({"master-volume", "track"}).a11y()->value->value, 0.0);
}

}  // namespace
}  // namespace sound_app::editor::view::panels
