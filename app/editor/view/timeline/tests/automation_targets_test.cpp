/*
 * Checks which automation targets a track's inserts offer and what each is called, and that the
 * translated timeline texts keep the placeholders of the English ones. The helpers build inserts
 * from a position in the settings variant; targets_of lists the targets of such a chain, and
 * parameter_label turns a target back into text against the same chain. A target names its insert
 * by kind and occurrence rather than by place, so several tests change the chain around one target
 * and look at what it still resolves to.
 */
#include "app/editor/view/timeline/automation_targets.hpp"

#include <gtest/gtest.h>

#include "app/ui/components/i18n/families.hpp"

namespace sound_app::editor::view::timeline::automation_targets {
namespace {

// Turns a runtime index into a variant alternative by testing it against every compile-time index:
// for 3, the fold emplaces alternative 3 and skips the others. An index past the last alternative
// matches none and leaves the settings as the insert was constructed.
session::Insert insert_of(std::size_t variant) {
    session::Insert insert;
    // Each setting of the variant at its defaults.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((variant == I ? (insert.effect.settings.emplace<I>(), 0) : 0), ...);
    }(std::make_index_sequence<std::variant_size_v<session::Effect::Settings>>{});
    return insert;
}

// Finds the position of a settings type in the variant, so that the tests name a type and go on
// working when the alternatives are reordered.
template <class T>
std::size_t variant_of() {
    return session::Effect::Settings(T{}).index();
}

// Labels come from a round trip: each target is resolved against the very inserts it was made
// from, so a target that does not find its insert again shows up as an empty text.
std::vector<std::string> labels_of(std::span<const session::Insert> inserts) {
    std::vector<std::string> labels;
    for (const session::automation::Target& target : targets_of(inserts)) {
        labels.push_back(parameter_label(inserts, target));
    }
    return labels;
}

// The automation menu of a track with one insert of each variant, in the
// variant order: what follows "Volume over time" and "Left and right over
// time".
TEST(AutomationLabels, GoldenTable) {
    // The row number is the variant index. An empty row stands for an effect without automatable
    // parameters, and a text that occurs several times, such as the equaliser's width, is expected
    // once per parameter, in parameter order.
    const std::vector<std::vector<std::string>> golden = {
        {"Louder or quieter: Change"},
        {},
        {},
        {"Equaliser: Low cut at", "Equaliser: Bass at", "Equaliser: Bass", "Equaliser: Body at",
         "Equaliser: Body", "Equaliser: Width", "Equaliser: Middle at", "Equaliser: Middle",
         "Equaliser: Width", "Equaliser: Presence at", "Equaliser: Presence", "Equaliser: Width",
         "Equaliser: Treble at", "Equaliser: Treble", "Equaliser: High cut at"},
        {"Ten-band equaliser: 31 Hz", "Ten-band equaliser: 63 Hz", "Ten-band equaliser: 125 Hz",
         "Ten-band equaliser: 250 Hz", "Ten-band equaliser: 500 Hz", "Ten-band equaliser: 1 kHz",
         "Ten-band equaliser: 2 kHz", "Ten-band equaliser: 4 kHz", "Ten-band equaliser: 8 kHz",
         "Ten-band equaliser: 16 kHz"},
        {"Cut lows or highs: Frequency", "Cut lows or highs: Width"},
        {"Even out volume: Threshold", "Even out volume: Strength", "Even out volume: Attack",
         "Even out volume: Release", "Even out volume: Softness",
         "Even out volume: Lift afterwards"},
        {"Keep below a ceiling: Ceiling", "Keep below a ceiling: Push in",
         "Keep below a ceiling: Release"},
        {"Quiet the gaps: Threshold", "Quiet the gaps: Attack", "Quiet the gaps: Release",
         "Quiet the gaps: Reduction"},
        {"Soften S sounds: Frequency", "Soften S sounds: Threshold",
         "Soften S sounds: Most reduction"},
        {"Level out speech: Target", "Level out speech: Most lift", "Level out speech: Response"},
        {"Remove hum: Overtones", "Remove hum: Width"},
        {"Room sound: Room size", "Room sound: Softness of walls", "Room sound: Gap before",
         "Room sound: Stereo width", "Room sound: Room level", "Room sound: Original level"},
        {"Echo: Delay", "Echo: Feedback", "Echo: Mix"},
        {"Chorus: Speed", "Chorus: Depth", "Chorus: Voices", "Chorus: Mix"},
        {"Flanger: Speed", "Flanger: Depth", "Flanger: Feedback", "Flanger: Mix"},
        {"Phaser: Speed", "Phaser: Stages", "Phaser: Feedback", "Phaser: Mix"},
        {"Distortion: Drive", "Distortion: Tone", "Distortion: Mix"},
        {"Left and right: Stereo width"},
        {"Change pitch: Semitones", "Change pitch: Fine tune"},
    };
    // A settings type added without a row stops the test here, before the loop, which would
    // otherwise pass without looking at it.
    ASSERT_EQ(golden.size(), std::variant_size_v<session::Effect::Settings>);
    for (std::size_t v = 0; v < golden.size(); ++v) {
        SCOPED_TRACE(v);
        const std::vector<session::Insert> inserts{insert_of(v)};
        // The track's own two targets come first, whatever the insert is, so even a variant with
        // an empty row yields two labels.
        std::vector<std::string> want{"Volume over time", "Left and right over time"};
        want.insert(want.end(), golden[v].begin(), golden[v].end());
        EXPECT_EQ(labels_of(inserts), want);
    }
}

// Puts an insert between two compressors, once with parameters of its own and once without, to
// show that the occurrence counts inserts of the same kind and not places in the chain.
TEST(AutomationTargets, OccurrencesCountEarlierInsertsOfTheSameKind) {
    const std::size_t compressor = variant_of<session::Compressor>();
    const std::size_t reverb = variant_of<session::Reverb>();
    const std::size_t invert = variant_of<session::Invert>();
    for (const std::size_t between : {reverb, invert}) {
        SCOPED_TRACE(between);
        const std::vector<session::Insert> inserts{insert_of(compressor), insert_of(between),
                                                   insert_of(compressor)};
        const std::vector<session::automation::Target> targets = targets_of(inserts);
        // The invert effect offers no parameters, so the second compressor's targets start at 14
        // with the reverb between and at 8 with the invert; the totals are 20 and 14.
        const std::size_t middle = between == reverb ? 6 : 0;
        ASSERT_EQ(targets.size(), 2 + 6 + middle + 6);
        for (std::size_t i = 2; i < 8; ++i) {
            EXPECT_EQ(targets[i].effect_kind, compressor);
            EXPECT_EQ(targets[i].occurrence, 0u);
        }
        for (std::size_t i = 8; i < 8 + middle; ++i) {
            EXPECT_EQ(targets[i].effect_kind, reverb);
            EXPECT_EQ(targets[i].occurrence, 0u);
        }
        // Going back 6 + middle places lands on the same parameter of the first compressor: 14
        // goes to 2 with the reverb between, 8 goes to 2 with the invert.
        for (std::size_t i = 8 + middle; i < targets.size(); ++i) {
            EXPECT_EQ(targets[i].effect_kind, compressor);
            EXPECT_EQ(targets[i].occurrence, 1u);
            // Both compressors read the same.
            EXPECT_EQ(parameter_label(inserts, targets[i]),
                      parameter_label(inserts, targets[i - 6 - middle]));
        }
    }
}

// The targets do not depend on the enabled flag: the switched-off gain still adds its one
// parameter to the two of the track, which makes three.
TEST(AutomationTargets, AnOffInsertStillOffersItsParameters) {
    session::Insert off = insert_of(variant_of<session::Gain>());
    off.enabled = false;
    const std::vector<session::Insert> inserts{off};
    EXPECT_EQ(targets_of(inserts).size(), 3u);
    EXPECT_EQ(targets_of({}).size(), 2u);  // volume and pan alone
}

// A target can outlive its insert, because it holds only a kind, an occurrence and a parameter
// number. Resolving it then gives an empty text, and callers can tell by that text that nothing is
// there.
TEST(AutomationLabels, ATargetWhoseInsertIsGoneIsEmpty) {
    const std::size_t compressor = variant_of<session::Compressor>();
    const std::vector<session::Insert> one{insert_of(compressor)};
    // Occurrences count from 0, so this asks for a second compressor in a chain that has one.
    const session::automation::Target second{
        .kind = session::automation::TargetKind::EffectParameter,
        .effect_kind = compressor,
        .occurrence = 1,
        .parameter = 0};
    EXPECT_EQ(parameter_label(one, second), "");
    const session::automation::Target first{
        .kind = session::automation::TargetKind::EffectParameter,
        .effect_kind = compressor,
        .occurrence = 0,
        .parameter = 0};
    EXPECT_EQ(parameter_label(one, first), "Even out volume: Threshold");
    EXPECT_EQ(parameter_label({}, first), "");  // the only compressor removed
    // The insert is found this time, but the number lies past the compressor's six parameters; the
    // text is empty here too.
    const session::automation::Target past{.kind = session::automation::TargetKind::EffectParameter,
                                           .effect_kind = compressor,
                                           .occurrence = 0,
                                           .parameter = 99};
    EXPECT_EQ(parameter_label(one, past), "");
}

TEST(TimelineTexts, EveryLanguageCarriesTheEnglishPlaceholders) {
    using timeline::TimelineTexts;
    // The definition file is expanded into one pair of field name and text per entry, so a text
    // added there is checked without touching this test. The macro has to be undefined afterwards
    // so that it can be defined anew elsewhere.
    const auto named = [](i18n::Language language) {
        const TimelineTexts& texts = TimelineTexts::of(language);
        return std::vector<ui::texts::NamedText>{
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/view/timeline/timeline_texts.def"
#undef I18N_TEXT
        };
    };
    // Index 0 is not visited; each later language is compared with English, and a failure prints
    // its code beside the list of faults.
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<i18n::Language>(l);
        EXPECT_EQ(ui::texts::placeholder_faults("TimelineTexts", named(i18n::Language::English),
                                                named(language)),
                  std::vector<std::string>{})
            << i18n::language_code(language);
    }
}

}  // namespace
}  // namespace sound_app::editor::view::timeline::automation_targets
