// The effect sheet drawn by the Qt back end, offscreen, for a few kinds,
// light and dark at scale 1 and 2 and in German at scale 1, kept under
// build/.../renders/editor_sheets/ for people to look at; the texts are
// checked for ink and the equaliser's curve for its colour where the
// filter's gain puts it.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>

#include "app/editor/sheets/effect_sheet.hpp"
#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "framework/pack/theme.hpp"

namespace sound_app::editor::sheets {
namespace {

using dsp::EffectKind;
using ui::testing::ViewHarness;
using ui::testing::renders::Renders;
using ui::testing::renders::RenderVariant;

// Pairs a state name, which goes into the name of the shot, with the values a sheet opens on. Each
// test opens a case in a fresh window and passes it through shoot(), which sets theme and scale,
// draws, takes the picture and checks the header for ink. The same window serves several variants,
// so nothing may rely on the theme or scale a previous shot left behind. Language and effect
// translator are global state that tests change and the fixture's destructor puts back.
struct Case {
    const char* state;
    EffectSheetStart start;
};

// Empty `params` stand for the kind's defaults. The start says no selection and no learned noise;
// a case that needs either sets it afterwards, as cases() does for amplify and noise reduction.
EffectSheetStart start(EffectKind kind, EffectTarget target, bool show_all,
                       std::vector<float> params = {}) {
    return {.kind = kind,
            .target = target,
            .params = params.empty() ? kind.default_params() : std::move(params),
            .noise_seconds = std::nullopt,
            .has_selection = false,
            .show_all = show_all};
}

std::vector<Case> cases() {
    std::vector<float> shaped = EffectKind(EffectKind::Equalizer).default_params();
    shaped[3] = 12.0f;  // bass
    shaped[8] = -9.0f;  // middle
    Case amplify{"amplify", start(EffectKind::Amplify, FileTarget{}, true, {4.5f})};
    amplify.start.has_selection = true;
    Case noise{"noise-learned", start(EffectKind::NoiseReduction, FileTarget{}, true)};
    noise.start.noise_seconds = 3.0f;
    // The order matters: other tests take the loudness case as cases()[1] and the equaliser as
    // cases()[2], so a new case belongs at the end.
    return {
        amplify,
        {"loudness-simple", start(EffectKind::MatchLoudness, FileTarget{0}, false)},
        {"equaliser-simple", start(EffectKind::Equalizer, FileTarget{}, false, shaped)},
        noise,
        {"track-chorus", start(EffectKind::Chorus, TrackTarget{.track_id = 1, .slot = 0}, true)},
    };
}

class EffectSheetRenders : public ::testing::Test {
protected:
    EffectSheetRenders() { Renders::use_qt_services(harness); }
    // Runs after a failed test too, so neither a German language setting nor the translator leaks
    // into the next one.
    ~EffectSheetRenders() override {
        i18n::language::store(0);
        dsp::set_translate(nullptr);
    }

    // The sheet gets an empty editor handle, so only its drawing can be tested here, not its
    // edits. Waiting until the app is parked lets the opening finish before the first shot.
    ui::testing::ViewWindow open(const EffectSheetStart& start) {
        ui::testing::ViewWindow window = harness.open({720, 900}, [](fw::Window&, fw::App& a) {
            return fw::div().size_full().bg(fw::pack::theme_color(a, "background"));
        });
        open_effect_sheet(start, {}, window.window(), harness.app());
        harness.app().run_until_parked();
        return window;
    }

    ui::testing::renders::Shot shoot(ui::testing::ViewWindow& window, std::string_view state,
                                     const RenderVariant& variant) {
        SCOPED_TRACE(std::string(state) + "-" + variant.name());
        harness.set_theme(variant.theme);
        window.set_scale_factor(variant.scale);
        window.draw();
        ui::testing::renders::Shot shot =
            renders.shoot(harness, window, "effect-sheet", state, variant);
        // Read after the theme is set, so a dark shot is compared with the dark background and not
        // with the light one.
        const fw::Hsla card = fw::pack::theme_color(harness.app(), "background");
        for (const char* id : {"sheet-title", "effect-reset"}) {
            EXPECT_GT(shot.ink(window.find(id).bounds(), card), 20) << id;
        }
        // Kinds whose other name is their title ("Chorus") have no such line.
        if (const auto also_called = window.try_find({"effect-also-called"})) {
            EXPECT_GT(shot.ink(also_called->bounds(), card), 20) << "effect-also-called";
        }
        return shot;
    }

    ViewHarness harness;
    Renders renders{"editor_sheets"};
};

TEST_F(EffectSheetRenders, KindsAndTargets) {
    for (const Case& c : cases()) {
        ui::testing::ViewWindow window = open(c.start);
        for (const RenderVariant& variant : ui::testing::renders::RENDER_VARIANTS) {
            shoot(window, c.state, variant);
        }
    }
}

// The stroke crosses the left end at the bass shelf's +12 dB and the
// middle band's dip at 1.5 kHz.
TEST_F(EffectSheetRenders, TheCurveIsPaintedAtTheFiltersGain) {
    const Case equaliser = cases()[2];
    ui::testing::ViewWindow window = open(equaliser.start);
    for (const RenderVariant& variant : ui::testing::renders::RENDER_VARIANTS) {
        const ui::testing::renders::Shot shot = shoot(window, "equaliser-curve", variant);
        // Looked up after each shot, so the box belongs to the frame just drawn at this variant's
        // scale.
        const fw::Bounds box = window.find("effect-curve").bounds();
        const std::vector<fw::Point> points = response_curve(equaliser.start.params, box);
        ASSERT_FALSE(points.empty());
        const fw::Hsla line = ui::palette::current(harness.app()).primary;
        const fw::Hsla card = fw::pack::theme_color(harness.app(), "background");
        // Turns a frequency into an index on a logarithmic axis from 20 Hz to 20 kHz, a ratio of
        // 1000. With 400 points, 1500 Hz gives log(75) / log(1000) = 0.625 and so index 250. 20
        // kHz itself would give points.size(), one past the end.
        const auto column = [&](double hz) {
            return static_cast<std::size_t>(std::log(hz / 20.0) / std::log(1000.0) *
                                            static_cast<double>(points.size()));
        };
        // The bass shelf, the middle dip and a place to the right of both are sampled, so a flat
        // or shifted stroke would miss at least one.
        for (const std::size_t j : {std::size_t{2}, column(1500.0), column(8000.0)}) {
            EXPECT_TRUE(shot.shows(points[j], line, card, 60)) << j;
        }
    }
}

// The kinds whose German names, choices and switches run longest.
std::vector<Case> long_german_cases() {
    return {
        {"normalize", start(EffectKind::Normalize, FileTarget{}, true)},
        {"echo", start(EffectKind::Echo, FileTarget{}, true)},
        {"filter", start(EffectKind::Filter, FileTarget{}, true)},
        {"channel-mixer", start(EffectKind::ChannelMixer, FileTarget{}, true)},
        {"fade-in", start(EffectKind::FadeIn, FileTarget{}, true)},
        {"reverb", start(EffectKind::Reverb, FileTarget{}, true)},
    };
}

// A text inside `element` painted cut short with "…".
std::optional<std::string> cut_text(const fw::testing::ElementRef& element) {
    // Looks at the element's own lines first, then goes down through its children and stops at the
    // first hit. Returning the line instead of a bool makes a failed comparison print the text
    // that was cut.
    for (const std::string& line : element.lines()) {
        if (line.find("…") != std::string::npos) {
            return line;
        }
    }
    for (const fw::testing::ElementRef& child : element.children()) {
        if (auto cut = cut_text(child)) {
            return cut;
        }
    }
    return std::nullopt;
}

// The sheet shows the kind's German texts whole, choices included, and the
// English ones once the language is switched back.
TEST_F(EffectSheetRenders, GermanTexts) {
    i18n::language::store(1);
    // The effect names and descriptions come from the dsp catalogue, which needs this hook to
    // follow the language; storing the language alone is not enough.
    dsp::set_translate(ui::texts::translate_effect_text);
    std::vector<Case> all = cases();
    std::ranges::move(long_german_cases(), std::back_inserter(all));
    for (const Case& c : all) {
        SCOPED_TRACE(c.state);
        // Needed in every round, because the end of the loop body leaves the language at English.
        i18n::language::store(1);
        ui::testing::ViewWindow window = open(c.start);
        for (const RenderVariant& variant :
             {RenderVariant{ui::testing::Theme::Light, 1}, {ui::testing::Theme::Dark, 2}}) {
            shoot(window, std::string(c.state) + "-german", variant);
            EXPECT_EQ(cut_text(window.find("effect-sheet")), std::nullopt);
        }
        const EffectKind kind = c.start.kind;
        const std::string_view german = kind.description()();
        // Without this check a missing translation would go unnoticed: the German text would equal
        // the English one and the search below would still find it.
        EXPECT_NE(german, kind.description().english());
        EXPECT_EQ(window.find("sheet-title").text(), kind.title()());
        EXPECT_NE(window.find("effect-sheet").text().find(german), std::string::npos);
        // As a change in the settings does.
        i18n::language::store(0);
        // The same window stays open, so this shows that an open sheet takes its texts anew at a
        // redraw and does not keep those it was opened with.
        harness.app().refresh_windows();
        window.draw();
        EXPECT_EQ(window.find("sheet-title").text(), kind.title().english());
        EXPECT_NE(window.find("effect-sheet").text().find(kind.description().english()),
                  std::string::npos);
    }
}

// The loudness targets of Match loudness, in every language: each target
// whole inside its button, the row wrapping rather than cutting.
TEST_F(EffectSheetRenders, TheLoudnessTargetsInEveryLanguage) {
    dsp::set_translate(ui::texts::translate_effect_text);
    const Case loudness = cases()[1];
    for (std::uint8_t l = 0; l < i18n::LANGUAGE_COUNT; ++l) {
        i18n::language::store(l);
        const std::string code(i18n::language_code(static_cast<i18n::Language>(l)));
        SCOPED_TRACE(code);
        // A new window for each language, opened after the language is stored, so no text or
        // layout carries over from the previous one.
        ui::testing::ViewWindow window = open(loudness.start);
        for (const RenderVariant& variant :
             {RenderVariant{ui::testing::Theme::Light, 1}, {ui::testing::Theme::Dark, 2}}) {
            shoot(window, std::string(loudness.state) + "-" + code, variant);
            EXPECT_EQ(cut_text(window.find("effect-sheet")), std::nullopt);
        }
        // Cut text is not the only way to fail: a label can be whole and still stick out of its
        // button, so the five presets are checked one by one.
        for (std::uint64_t k = 0; k < 5; ++k) {
            EXPECT_TRUE(
                ui::testing::renders::texts_inside(window, {"effect-presets", {"preset", k}}))
                << k;
        }
    }
}

}  // namespace
}  // namespace sound_app::editor::sheets
