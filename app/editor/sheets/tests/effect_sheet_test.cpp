// The effect sheet over the real editor core (its services faked) in a
// headless window, driven through the framework's input path: the rows
// each kind shows, typed values through the sliders' number parser, the
// rack and apply hand-overs, the track's live values, and the response
// curve against the equaliser's measured gain.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "app/editor/commands/new_documents.hpp"
#include "app/editor/commands/track_effects.hpp"
#include "app/editor/core/play/tests/play_fixture.hpp"
#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/editor/sheets/effect_sheet.hpp"
#include "app/editor/sheets/effect_sheet_texts.hpp"
#include "app/editor/sheets/sheet_texts.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/testing/view_harness.hpp"
#include "framework/pack/root.hpp"
#include "sound/dsp/filters/filters.hpp"

namespace sound_app::editor::sheets {
namespace {

using dsp::EffectKind;

// Runs the effect sheet against an editor whose documents the tests fill and read back. A test
// usually pushes a file, opens a sheet on the state read at that moment, clicks or types, and then
// compares the document's rack, history or the texts on screen. File sheets change the document
// only when a footer button is pressed, while the derived track fixture checks that changes arrive
// at once. The remaining tests need no window: they compare the drawn curve with a measured filter
// and check the translated texts. Tests that switch the global language or translator put it back
// themselves.
class EffectSheetTest : public ::testing::Test {
protected:
    // Gives the area behind the sheet the focus first, so a test can tell whether closing a sheet
    // returns it there.
    EffectSheetTest() {
        window.update([&](auto&, fw::Window& w, auto&) { fw::focus(w, base_focus); });
    }

    // A two-second stereo file, its rack holding `rack`.
    void open_file(std::vector<RackItem> rack = {}, Selection selection = {}) {
        // Each call pushes one more document, and the rack and selection go to the one that is now
        // active. Calling it again inside a test therefore starts from a clean file without a new
        // fixture.
        fx.update([&](Editor& e, EditorContext& cx) {
            e.push_document(
                cx,
                OpenDocument(testing::file_with_markers(testing::steady_audio(2, 96000, 0.1f), {}),
                             std::nullopt, "take", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
            e.active_document()->rack = std::move(rack);
            e.active_document()->selection = selection;
        });
    }

    void open(EffectKind kind, std::optional<std::size_t> rack_item = std::nullopt,
              settings::Mode mode = settings::Mode::Advanced) {
        // The start values are read from the editor here, so selection, rack and noise profile
        // must be in place before the call.
        auto start = file_effect_start(fx.read(), kind, rack_item, mode);
        // A failed ASSERT leaves only this helper, not the test that called it; the steps after it
        // then fail for want of a sheet.
        ASSERT_TRUE(start.has_value());
        // The sheet receives a weak handle, so it does not keep the editor alive.
        open_effect_sheet(std::move(*start), fx.editor->downgrade(), window.window(), fx.app);
        settle();
    }

    // Pending work runs first and the drawing follows, so lookups find the elements of the new
    // state and not those of the frame before.
    void settle() {
        fx.app.run_until_parked();
        window.draw();
    }

    void click(std::initializer_list<fw::ElementId> path) {
        window.click(window.find(path).point(0.5, 0.5));
        settle();
    }

    // Types into the value entry of row `row`'s slider.
    void enter(std::size_t row, const std::string& typed) {
        // The click puts the slider's value into edit mode. Selecting and deleting the old number
        // makes `typed` replace it, and an empty `typed` commits an empty entry; Enter is what
        // commits.
        click({fw::ElementId("param", row), "value"});
        window.key("ctrl-a");
        window.key("backspace");
        window.type_text(typed);
        window.key("enter");
        settle();
    }

    std::size_t sheets_open() {
        return fw::pack::Root::of(window.window()).read(fx.app).sheet_count();
    }
    std::string text_of(std::initializer_list<fw::ElementId> path) {
        return window.find(path).text();
    }
    // Uses try_find because a missing element is an expected answer here.
    bool shows(fw::ElementId id) { return window.try_find({std::move(id)}).has_value(); }
    // Needs an active document, so open_file() or a session has to come first. Fetched anew on
    // each call, which keeps checks after an edit on the current state.
    const OpenDocument& document() { return *fx.read().active_document(); }

    // The order of these members is the order of their construction: the harness takes the
    // fixture's app, and the window takes the harness and the focus handle. Moving one up would
    // use another before it exists.
    testing::EditorFixture fx;
    ui::testing::ViewHarness harness{fx.app};
    fw::FocusHandle base_focus = fw::FocusHandle::create();
    ui::testing::ViewWindow window = harness.open({800, 900}, [this](fw::Window&, fw::App&) {
        return fw::div().id("editor-area").size_full().track_focus(base_focus);
    });
};

TEST_F(EffectSheetTest, AFileSheetShowsTheKindsTextsScopeAndFooter) {
    open_file();
    open(EffectKind::Amplify);
    EXPECT_EQ(text_of({"sheet-title"}), "Louder or quieter");
    EXPECT_EQ(text_of({"effect-also-called"}), "Also called: Amplify, Gain");
    EXPECT_EQ(text_of({"effect-scope"}), "No selection: applies to the whole file.");
    EXPECT_EQ(text_of({fw::ElementId("param", 0), "value"}), "0 dB");
    EXPECT_EQ(text_of({"effect-preview"}), "Preview");
    EXPECT_EQ(text_of({"effect-rack"}), "Add to rack");
    EXPECT_EQ(text_of({"effect-apply"}), "Apply");
    // The file sheet has its own footer, so the plain OK and Cancel buttons of other sheets must
    // not appear next to it.
    EXPECT_FALSE(shows("sheet-ok"));
    EXPECT_FALSE(shows("sheet-cancel"));
    EXPECT_FALSE(shows("effect-remove"));
}

// The other-names line says what the title does not: a name that reads as
// the title is left out, and the line with it when no other is left.
TEST_F(EffectSheetTest, TheOtherNamesLineLeavesOutTheTitle) {
    open_file();
    struct Case {
        EffectKind::Value kind;
        std::optional<std::string> line;
    };
    const Case cases[] = {
        {EffectKind::Echo, "Also called: Delay"},
        {EffectKind::Chorus, std::nullopt},
        {EffectKind::FadeIn, std::nullopt},
        {EffectKind::Reverb, "Also called: Reverb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EffectKind(c.kind).id()));
        open(c.kind);
        if (c.line) {
            EXPECT_EQ(text_of({"effect-also-called"}), *c.line);
        } else {
            EXPECT_FALSE(shows("effect-also-called"));
        }
        EXPECT_TRUE(shows("sheet-title"));
        // Closed before the next round; otherwise the previous kind's sheet would still be open
        // when the next one is checked.
        fw::pack::close_sheet(window.window(), fx.app);
        settle();
    }
}

TEST_F(EffectSheetTest, KindExtrasAndTheScopeFollowTheDocument) {
    const struct {
        EffectKind kind;
        Selection selection;
        bool noise;
        const char* id;
        const char* text;
    } cases[] = {
        {EffectKind::Amplify,
         {.start = 10, .end = 900},
         false,
         "effect-scope",
         "Applies to the selection."},
        {EffectKind::NoiseReduction,
         {},
         false,
         "effect-noise",
         "1. Select a moment with only noise and click Learn noise. 2. Select all or part of the "
         "file and reduce the noise."},
        {EffectKind::NoiseReduction, {}, true, "effect-noise", "Noise learned from 2.5 s."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new document for each case, so a selection or a learned profile from the case before
        // cannot affect the text.
        open_file({}, c.selection);
        if (c.noise) {
            // Set before open(), as the sheet takes the learned length from the document when it
            // opens. The 2.46 s are shown with one decimal as 2.5 s.
            fx.update([](Editor& e, EditorContext&) {
                auto profile = std::make_shared<dsp::NoiseProfile>();
                profile->seconds = 2.46f;
                e.active_document()->jobs.noise_profile = std::move(profile);
            });
        }
        open(c.kind);
        EXPECT_EQ(text_of({c.id}), c.text);
        window.key("escape");
        settle();
        ASSERT_EQ(sheets_open(), 0u);
    }
    // Kinds without rows: the header, the scope line and the footer only.
    for (const EffectKind kind : {EffectKind::Reverse, EffectKind::Invert, EffectKind::RemoveDc}) {
        open(kind);
        EXPECT_FALSE(shows(fw::ElementId("param", 0)));
        EXPECT_FALSE(shows("more-settings"));
        EXPECT_TRUE(shows("effect-apply"));
        window.key("escape");
        settle();
    }
}

// Typed entries go through the slider's number parser and its limits; the
// sheet stores the value divided back by the display scale.
TEST_F(EffectSheetTest, TypedValuesAreParsedLimitedAndScaledBack) {
    // Sums are worked out ("2+3" gives 5), a trailing unit is accepted, and text without a number
    // leaves the default. Values outside the range stop at its end, so 100 becomes 24 dB. Chorus
    // row 1 is shown in percent but stored as a fraction: "33.7" is rounded to 34 on the slider
    // and kept as 0.34.
    const struct {
        EffectKind kind;
        std::size_t row;
        const char* typed;
        float stored;
        const char* shown;
    } cases[] = {
        {EffectKind::Amplify, 0, "6", 6.0f, "6 dB"},
        {EffectKind::Amplify, 0, "-3.25", -3.2f, "-3.2 dB"},
        {EffectKind::Amplify, 0, "2+3", 5.0f, "5 dB"},
        {EffectKind::Amplify, 0, "100", 24.0f, "24 dB"},
        {EffectKind::Amplify, 0, "-100", -40.0f, "-40 dB"},
        {EffectKind::Amplify, 0, "loud", 0.0f, "0 dB"},
        {EffectKind::Amplify, 0, "", 0.0f, "0 dB"},
        {EffectKind::Chorus, 1, "30", 0.3f, "30 %"},
        {EffectKind::Chorus, 1, "250", 1.0f, "100 %"},
        {EffectKind::Chorus, 1, "33.7", 0.34f, "34 %"},
        {EffectKind::MatchLoudness, 0, "-23 LUFS", -23.0f, "-23 LUFS"},
    };
    open_file();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        open(c.kind);
        enter(c.row, c.typed);
        EXPECT_EQ(text_of({fw::ElementId("param", c.row), "value"}), c.shown);
        // Adding to the rack is how the stored value becomes visible, as the sheet offers no other
        // access. All cases share one file, so the rack grows and the newest item is the last.
        click({"effect-rack"});
        ASSERT_FALSE(document().rack.empty());
        // A tolerance, because dividing by the display scale in floating point need not give the
        // exact literal.
        EXPECT_NEAR(document().rack.back().values[c.row], c.stored, 1e-5f);
    }
}

TEST_F(EffectSheetTest, ChoicesAndSwitchesStoreWholeValues) {
    // A fade's curve read from a rack item at 2.6 shows the fourth segment
    // until it is changed.
    open_file({RackItem{.fx = EffectKind::FadeIn, .values = {2.6f}, .on = true}});
    open(EffectKind::FadeIn, 0);
    // 2.6 rounds to 3, and segments count from zero, so index 3 is the fourth.
    EXPECT_EQ(window.find({fw::ElementId("param-choice", 0), std::uint64_t{3}}).a11y()->selected,
              std::optional(true));
    click({fw::ElementId("param-choice", 0), std::uint64_t{4}});
    click({"effect-rack"});
    // Opened from item 0, the sheet writes back into that item, and the choice is stored as a
    // whole 4 with nothing left of the 2.6.
    EXPECT_EQ(document().rack[0].values, std::vector<float>{4.0f});

    open(EffectKind::Equalizer);
    click({fw::ElementId("param-switch", 0)});
    // The equaliser's rows are taller than the window: its footer is
    // scrolled to.
    window.scroll(window.find("effect-sheet").point(0.5, 0.5), {0, -3000});
    settle();
    click({"effect-rack"});
    // This sheet was opened without a rack item, so its values are in a new last item; a switch
    // that is on is stored as 1.
    EXPECT_EQ(document().rack.back().values[0], 1.0f);
}

TEST_F(EffectSheetTest, SimpleModeHidesTheRowsTheSummarySkipsUntilAsked) {
    open_file();
    // In simple mode only the target is shown at first and the second row waits behind the button.
    // The button disappears once it has been used, as nothing is left to reveal.
    open(EffectKind::MatchLoudness, std::nullopt, settings::Mode::Simple);
    EXPECT_TRUE(shows(fw::ElementId("param", 0)));
    EXPECT_FALSE(shows(fw::ElementId("param", 1)));
    EXPECT_EQ(text_of({"more-settings"}), "1 more setting");  // the count's own form
    click({"more-settings"});
    EXPECT_TRUE(shows(fw::ElementId("param", 1)));
    EXPECT_FALSE(shows("more-settings"));
}

TEST_F(EffectSheetTest, ALoudnessPresetSetsTargetAndCeilingTogether) {
    open_file();
    open(EffectKind::MatchLoudness);
    EXPECT_EQ(text_of({fw::ElementId("preset", 3)}), "US television: -24 LUFS");
    click({fw::ElementId("preset", 3)});
    EXPECT_EQ(text_of({fw::ElementId("param", 0), "value"}), "-24 LUFS");
    click({"effect-rack"});
    // The preset changed the second value as well, though only the first one's text was checked
    // above.
    EXPECT_EQ(document().rack.back().values, (std::vector<float>{-24.0f, -2.0f}));
}

TEST_F(EffectSheetTest, TheRackButtonAppendsOrUpdatesTheItemItWasOpenedFrom) {
    // Switched off, so an update that wrongly turned the item on would differ from the expected
    // rack.
    const RackItem boost{.fx = EffectKind::Amplify, .values = {3.0f}, .on = false};
    const struct {
        std::optional<std::size_t> index;
        const char* label;
        std::vector<RackItem> after;
    } cases[] = {
        {std::nullopt,
         "Add to rack",
         {boost, RackItem{.fx = EffectKind::Amplify, .values = {6.0f}, .on = true}}},
        // The item keeps its switch; its values are replaced.
        {0, "Update rack", {RackItem{.fx = EffectKind::Amplify, .values = {6.0f}, .on = false}}},
        // Past the rack: the defaults, and a new item.
        {5,
         "Update rack",
         {boost, RackItem{.fx = EffectKind::Amplify, .values = {6.0f}, .on = true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case starts from a rack holding just `boost`, so index 0 is an existing item and
        // index 5 is past the end.
        open_file({boost});
        open(EffectKind::Amplify, c.index);
        EXPECT_EQ(text_of({"effect-rack"}), c.label);
        // Only the existing item supplies its 3 dB; without an index or with one past the rack the
        // sheet opens on the default.
        EXPECT_EQ(text_of({fw::ElementId("param", 0), "value"}),
                  c.index == std::size_t{0} ? "3 dB" : "0 dB");
        enter(0, "6");
        // Emptied so that the toast found below must come from this click and not from an earlier
        // case.
        fx.log->clear();
        click({"effect-rack"});
        EXPECT_EQ(sheets_open(), 0u);
        EXPECT_EQ(document().rack, c.after);
        EXPECT_EQ(fx.read().panels.right_tab, RightTab::Effects);
        EXPECT_NE(std::ranges::find(*fx.log, "toast Added to the effect rack."), fx.log->end());
    }
}

TEST_F(EffectSheetTest, ResetRestoresTheCataloguesDefaultsNotTheItems) {
    open_file({RackItem{.fx = EffectKind::Chorus, .values = {2.0f, 0.9f, 5.0f, 0.1f}, .on = true}});
    open(EffectKind::Chorus, 0);
    // Shows that the sheet did open on the item's values; if it had started on the defaults, the
    // reset would prove nothing.
    EXPECT_EQ(text_of({fw::ElementId("param", 1), "value"}), "90 %");
    click({"effect-reset"});
    click({"effect-rack"});
    EXPECT_EQ(document().rack[0].values, EffectKind(EffectKind::Chorus).default_params());
}

TEST_F(EffectSheetTest, ApplyClosesTheSheetThenEditsTheFileUnderTheKindsTitle) {
    open_file();
    open(EffectKind::Amplify);
    // The slider keeps steps of a tenth, so 6.0206 becomes 6.0 dB. That turns the file's level of
    // 0.1 into about 0.1995, which is why the check below allows 0.001 around 0.2.
    enter(0, "6.0206");
    // Counted before the click, since apply must add exactly one step to the history.
    const std::size_t steps = document().history.steps().size();
    click({"effect-apply"});
    EXPECT_EQ(sheets_open(), 0u);
    EXPECT_EQ(window.focused(), base_focus);
    EXPECT_EQ(document().history.steps().size(), steps + 1);
    EXPECT_EQ(document().history.current_step().label.text(), "Louder or quieter");
    EXPECT_NEAR(document().history.audio_file()->audio->buffer().channels()[0][100], 0.2f, 1e-3f);
    // Apply edits the audio directly and leaves no item in the rack.
    EXPECT_TRUE(document().rack.empty());
}

// The preview through the real engine, without a device.
TEST(EffectSheetPreview, PreviewTogglesAndPlaysTheActiveFile) {
    ::setenv("SOUND_NO_AUDIO", "", 1);
    // Built after the variable is set, so the setting is already there while the engine starts up.
    play::testing::PlayFixture fixture;
    fixture.update([](Editor& e, EditorContext& cx) {
        e.push_document(
            cx,
            OpenDocument(testing::file_with_markers(testing::steady_audio(2, 96000, 0.1f), {}),
                         std::nullopt, "take", OpenDocument::standard_size_of()),
            OpenDocument::NO_TASK);
    });
    ui::testing::ViewHarness harness{fixture.app};
    ui::testing::ViewWindow window =
        harness.open({800, 900}, [](fw::Window&, fw::App&) { return fw::div().size_full(); });
    auto start = file_effect_start(fixture.read(), EffectKind::Amplify, std::nullopt,
                                   settings::Mode::Simple);
    ASSERT_TRUE(start);
    open_effect_sheet(std::move(*start), fixture.editor->downgrade(), window.window(), fixture.app);
    // Lets pending work finish and draws, so the button can be found even right after opening.
    // After the click it moves the app's clock on by 400 ms, runs what has become due and draws
    // again, so label and player state are read after the change and without real waiting.
    const auto press = [&] {
        fixture.app.run_until_parked();
        window.draw();
        window.click(window.find("effect-preview").point(0.5, 0.5));
        fixture.app.run_until_parked();
        fixture.app.advance_clock(std::chrono::milliseconds(400));
        fixture.app.run_until_parked();
        window.draw();
    };
    press();
    EXPECT_EQ(window.find("effect-preview").text(), "Stop preview");
    EXPECT_TRUE(fixture.read().player.preview_playing);
    press();
    EXPECT_EQ(window.find("effect-preview").text(), "Preview");
    EXPECT_FALSE(fixture.read().player.preview_playing);
    // Starting and stopping the preview must leave the sheet open, unlike the rack and apply
    // buttons.
    EXPECT_EQ(fw::pack::Root::of(window.window()).read(fixture.app).sheet_count(), 1u);
    ::unsetenv("SOUND_NO_AUDIO");
}

class TrackEffectSheetTest : public EffectSheetTest {
protected:
    // Runs after the base constructor, so window and focus already exist. It builds a session with
    // one track holding one Amplify and opens the sheet on slot 0; each derived test starts with
    // that sheet open.
    void SetUp() override {
        fx.update([&](Editor& e, EditorContext& cx) {
            commands::create_session(e, cx, 48000, 1);
            OpenDocument& doc = *e.active_document();
            track_id = (*doc.history.session()->tracks)[0]->id;
            // The command below works on the selected track, so the selection must name this track
            // before the effect is added.
            doc.selection.track = track_id;
            (void)commands::add_effect_to_selected_track(e, cx, EffectKind::Amplify);
        });
        auto start = track_effect_start(fx.read(), track_id, 0, settings::Mode::Advanced);
        ASSERT_TRUE(start.has_value());
        open_effect_sheet(std::move(*start), fx.editor->downgrade(), window.window(), fx.app);
        settle();
    }
    // Goes through the history to the current session each time. Call it again after an edit
    // instead of keeping the reference, which could belong to an earlier step.
    const ::session::Track& track() { return *(*document().history.session()->tracks)[0]; }

    std::uint64_t track_id = 0;
};

TEST_F(TrackEffectSheetTest, EveryChangeReachesTheTrackAtOnceAndDoneCloses) {
    EXPECT_FALSE(shows("effect-scope"));
    EXPECT_FALSE(shows("effect-apply"));
    enter(0, "-6");
    // Read before any button is pressed: the typed value alone must have reached the track.
    EXPECT_EQ(std::get<::session::Gain>(track().inserts[0].effect.settings).db, -6.0f);
    EXPECT_EQ(document().history.current_step().label.text(), "Track effects");
    click({"effect-reset"});
    EXPECT_EQ(std::get<::session::Gain>(track().inserts[0].effect.settings).db, 0.0f);
    click({"effect-done"});
    EXPECT_EQ(sheets_open(), 0u);
    EXPECT_EQ(track().inserts.size(), 1u);
    // The track has a single insert, so slot 1 does not exist and no start values come back.
    EXPECT_FALSE(track_effect_start(fx.read(), track_id, 1, settings::Mode::Advanced));
}

TEST_F(TrackEffectSheetTest, RemoveTakesTheEffectOffTheTrack) {
    click({"effect-remove"});
    EXPECT_EQ(sheets_open(), 0u);
    EXPECT_TRUE(track().inserts.empty());
    EXPECT_EQ(document().history.current_step().label.text(), "Track effects");
}

TEST_F(TrackEffectSheetTest, ASheetWhoseEditorIsGoneDoesNothing) {
    // Drops the editor while the sheet, holding only a weak handle, is still open. Typing and
    // Remove must then cope without it, and Remove must still close the sheet. Nothing after this
    // line may read the document.
    fx.editor.reset();
    enter(0, "-6");
    click({"effect-remove"});
    EXPECT_EQ(sheets_open(), 0u);
}

// The gain of the equaliser's own filter at `hz`, measured on a sine run
// through it at 48 kHz once it has settled.
double measured_gain_db(std::span<const float> values, double hz) {
    // Built from the same parameter list the curve is drawn from, so both sides of the comparison
    // describe one setting.
    const auto effect = EffectKind(EffectKind::Equalizer).effect_from_params(values);
    dsp::FilterChain chain(std::get<::session::Equalizer>(effect->settings), 48000.0f);
    const std::size_t frames = 96000;
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = 0.25f * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz *
                                                         static_cast<double>(i) / 48000.0));
    }
    // Copied because the chain works in place and would overwrite the signal it is to be compared
    // with.
    std::vector<float> input = samples;
    std::array<std::span<float>, 1> channels{samples};
    chain.process(dsp::ChannelList(channels), 0, frames);
    double in = 0.0;
    double out = 0.0;
    // Skips the first 48000 frames, one second, in which the filter is still settling. The sums
    // are energies, hence the factor 10: doubling the amplitude gives four times the energy, or
    // about 6 dB.
    for (std::size_t i = frames / 2; i < frames; ++i) {
        in += static_cast<double>(input[i]) * input[i];
        out += static_cast<double>(samples[i]) * samples[i];
    }
    return 10.0 * std::log10(out / in);
}

TEST(EffectSheetCurve, TheCurvesHeightIsTheFiltersMeasuredGain) {
    const fw::Bounds bounds{{10, 50}, {400, 110}};
    std::vector<float> values = EffectKind(EffectKind::Equalizer).default_params();
    const std::vector<fw::Point> flat = response_curve(values, bounds);
    // One point for each unit of the box's width of 400.
    ASSERT_EQ(flat.size(), 400u);
    for (const fw::Point& p : flat) {
        // The box runs from y = 50 to 160, so 0 dB lies on its middle, 105.
        EXPECT_NEAR(p.y, 105.0f, 1e-3f) << p.x;
    }
    values[3] = 12.0f;  // bass +12 dB
    values[8] = -9.0f;  // middle -9 dB
    values[15] = 1.0f;  // high cut on
    const std::vector<fw::Point> shaped = response_curve(values, bounds);
    ASSERT_EQ(shaped.size(), 400u);
    for (const std::size_t column : {10u, 100u, 210u, 280u, 390u}) {
        // Goes from a column back to its frequency on the logarithmic axis: column 100 of 400
        // gives 20 * 1000^0.25, about 112 Hz.
        const double hz = 20.0 * std::pow(1000.0, static_cast<double>(column) / 400.0);
        // The drawn curve stops at 24 dB either way, so the measured gain has to be limited in the
        // same manner before they are compared.
        const double db = std::clamp(measured_gain_db(values, hz), -24.0, 24.0);
        SCOPED_TRACE(hz);
        EXPECT_EQ(shaped[column].x, 10.0f + static_cast<float>(column));
        // From the middle, 24 dB takes up 51 units: half the height, 55, less a margin of 4. At
        // +12 dB the curve is therefore at 105 - 25.5 = 79.5. The tolerance of 0.3 units is about
        // 0.14 dB.
        EXPECT_NEAR(shaped[column].y, 105.0 - db / 24.0 * 51.0, 0.3);
    }
}

TEST(EffectSheetCurve, GainsBeyondTheRangeArePinnedInsideTheEdge) {
    const fw::Bounds bounds{{0, 0}, {300, 110}};
    std::vector<float> values = EffectKind(EffectKind::Equalizer).default_params();
    // One band at +18 dB would stay within the range of 24; only the two together at 200 Hz go
    // beyond it.
    values[2] = 200.0f;  // bass at 200 Hz, +18 dB
    values[3] = 18.0f;
    values[4] = 200.0f;  // body at 200 Hz, +18 dB
    values[5] = 18.0f;
    float highest = 110.0f;
    // y grows downwards, so the highest place on the curve is the smallest y; the search starts
    // from the bottom edge.
    for (const fw::Point& p : response_curve(values, bounds)) {
        highest = std::min(highest, p.y);
    }
    // Middle 55 less the 51 units for 24 dB leaves 4, so the stroke stays inside the box and is
    // not drawn on its edge.
    EXPECT_FLOAT_EQ(highest, 4.0f);
}

TEST(EffectSheetTexts, EveryLanguageKeepsThePlaceholders) {
    const auto english = EffectSheetTexts::named(i18n::Language::English);
    // Starts at 1 because language 0 is English, the one the others are compared with.
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<i18n::Language>(l);
        // Compared with an empty list and not just tested for emptiness, so a failure prints the
        // faults themselves.
        EXPECT_EQ(ui::texts::placeholder_faults("EffectSheetTexts", english,
                                                EffectSheetTexts::named(language)),
                  std::vector<std::string>{});
    }
}

TEST(EffectSheetTexts, MoreSettingsTakesTheCountsPluralForm) {
    struct Case {
        i18n::Language language;
        std::uint32_t count;
        const char* text;
    };
    // Picked where the grammar changes: Slovak has one form for 2 to 4 and another from 5, and
    // Romanian puts "de" before the noun from 20 on.
    const Case cases[] = {
        {i18n::Language::English, 1, "1 more setting"},
        {i18n::Language::English, 2, "2 more settings"},
        {i18n::Language::German, 1, "1 weitere Einstellung"},
        {i18n::Language::Slovak, 3, "3 ďalšie nastavenia"},
        {i18n::Language::Slovak, 5, "5 ďalších nastavení"},
        {i18n::Language::Romanian, 1, "Încă 1 setare"},
        {i18n::Language::Romanian, 20, "Încă 20 de setări"},
    };
    for (const Case& c : cases) {
        i18n::language::store(static_cast<std::uint8_t>(c.language));
        EXPECT_EQ(i18n::plural(EffectSheetTexts::current().more_settings(), c.count), c.text);
    }
    // The language is global, so later tests would otherwise read Romanian texts.
    i18n::language::store(0);
}

// The slider's unit word and the rack summary's come from two tables; in
// every language they are the same word.
TEST(EffectSheetTexts, PitchUnitsMatchTheCataloguesSummary) {
    dsp::set_translate(ui::texts::translate_effect_text);
    // Fetched once, outside the loop: the specs stay the same, and display() must look up the unit
    // in the current language at each call.
    const auto rows = EffectKind(EffectKind::Pitch).param_specs();
    for (std::size_t l = 0; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<i18n::Language>(l);
        SCOPED_TRACE(std::string(i18n::language_code(language)));
        // Has to come before display(), which takes no language argument, while the expected words
        // are asked for by language.
        i18n::language::store(static_cast<std::uint8_t>(l));
        EXPECT_EQ(rows[0].display(3), "3 " + std::string(SheetTexts::of(language).semitones_unit));
        EXPECT_EQ(rows[1].display(-20),
                  "-20 " + std::string(EffectSheetTexts::of(language).cents_unit));
    }
    // Both settings outlive the test, so both are put back, the translator included.
    i18n::language::store(0);
    dsp::set_translate(nullptr);
}

}  // namespace
}  // namespace sound_app::editor::sheets
