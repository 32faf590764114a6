/*
 * Pins down the catalogue of effect kinds: identifiers, the live mask, parameter rows, texts and
 * the rounding of values. Many of the tests walk the numbers from 0 to COUNT - 1 through kind()
 * and read that kind's param_specs(). Calling effect_from_params({}) yields a kind's template
 * session setting, or nothing for an offline kind, so the same call serves both as a liveness
 * check and as the source of session keys and ranges. The translation function is state shared by
 * the whole process, so the test that installs one removes it again.
 */
#include "sound/dsp/effects/effect_catalogue.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "sound/document/effect.hpp"

namespace dsp {
namespace {

constexpr float QUIET_NAN = std::numeric_limits<float>::quiet_NaN();

// Dereferences the optional unchecked, so the number must be below EffectKind::COUNT.
EffectKind kind(std::uint8_t number) {
    return *EffectKind::from_number(number);
}

TEST(EffectCatalogue, IdentifiersParseBackToTheirKinds) {
    for (std::uint8_t n = 0; n < EffectKind::COUNT; ++n) {
        EXPECT_EQ(EffectKind::parse(kind(n).id()), kind(n)) << kind(n).id();
    }
    EXPECT_EQ(EffectKind::parse("de_esser"), EffectKind::DeEsser);
    EXPECT_EQ(EffectKind::parse("remove_dc"), EffectKind::RemoveDc);
    // Parsing takes the exact identifier only: a capital letter, a trailing space or an empty
    // string already makes it answer with nothing.
    for (const char* unknown : {"", "Compressor", "compressor ", "gain", "pitch_shift"}) {
        EXPECT_FALSE(EffectKind::parse(unknown)) << unknown;
    }
    // Kind numbers run from 0 to 31, so 32 is the first one refused.
    EXPECT_FALSE(EffectKind::from_number(32));
}

TEST(EffectCatalogue, LiveKindsAreTheTwentyWithASessionSetting) {
    EXPECT_TRUE(EffectKind(EffectKind::Hum).is_live());
    EXPECT_FALSE(EffectKind(EffectKind::Hiss).is_live());
    // Adding or removing a live kind changes this bit count as well as the conversion checked
    // below.
    EXPECT_EQ(std::popcount(EffectKind::LIVE_MASK), 20);
    for (std::uint8_t n = 0; n < EffectKind::COUNT; ++n) {
        // The mask and the conversion must agree for every kind. A kind marked live without a
        // session setting, or the reverse, fails here under its identifier.
        EXPECT_EQ(kind(n).is_live(), kind(n).effect_from_params({}).has_value()) << kind(n).id();
    }
}

TEST(EffectCatalogue, RowCountsAndSharedTables) {
    const std::pair<EffectKind, std::size_t> counts[] = {
        {EffectKind::NoiseReduction, 3}, {EffectKind::Gate, 4},       {EffectKind::Compressor, 6},
        {EffectKind::Equalizer, 17},     {EffectKind::GraphicEq, 10}, {EffectKind::Reverb, 6},
        {EffectKind::Pitch, 2},          {EffectKind::Reverse, 0},    {EffectKind::Invert, 0},
        {EffectKind::RemoveDc, 0},       {EffectKind::FadeIn, 1},     {EffectKind::Speed, 1},
    };
    for (const auto& [k, rows] : counts) {
        EXPECT_EQ(k.param_specs().size(), rows) << k.id();
    }
    // Compares the addresses of the tables, not their contents: both fades must view one table,
    // and a second table with equal rows would fail.
    EXPECT_EQ(EffectKind(EffectKind::FadeIn).param_specs().data(),
              EffectKind(EffectKind::FadeOut).param_specs().data());
}

TEST(EffectCatalogue, OfflineOnlyKindsHaveNoKeysAndLiveKindsOnlyKeys) {
    // A key names a field of the session setting. These kinds have no such setting, so their rows
    // have nothing to name and leave the key empty.
    const EffectKind unkeyed[] = {
        EffectKind::Hiss,          EffectKind::Clicks,    EffectKind::Clipping,
        EffectKind::MatchLoudness, EffectKind::Normalize, EffectKind::FadeIn,
        EffectKind::FadeOut,       EffectKind::Stretch,   EffectKind::Speed};
    for (const EffectKind k : unkeyed) {
        for (const ParamSpec& row : k.param_specs()) {
            EXPECT_TRUE(row.key.empty()) << k.id();
        }
    }
    for (std::uint8_t n = 0; n < EffectKind::COUNT; ++n) {
        if (!kind(n).is_live()) {
            continue;
        }
        for (const ParamSpec& row : kind(n).param_specs()) {
            EXPECT_FALSE(row.key.empty()) << kind(n).id();
        }
    }
}

// Each live kind's rows name the fields of its session setting, in order.
TEST(EffectCatalogue, LiveRowsFollowTheSessionFields) {
    for (std::uint8_t n = 0; n < EffectKind::COUNT; ++n) {
        const auto effect = kind(n).effect_from_params({});
        // Kinds without rows are skipped even when live: Invert and RemoveDc have no rows, though
        // their settings carry fields such as on and cutoff_hz.
        if (!effect || kind(n).param_specs().empty()) {
            continue;
        }
        const auto rows = kind(n).param_specs();
        // Must stop the test on a mismatch, because the loop uses the row number as the index into
        // the setting's fields.
        ASSERT_EQ(rows.size(), effect->param_count()) << kind(n).id();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(effect->param_key(i), rows[i].key) << kind(n).id();
        }
    }
}

// Every default lies in its row's range and every catalogue range inside
// the session setting's range, so normalised values pass the setting
// unchanged.
TEST(EffectCatalogue, RangesNestInTheSessionRanges) {
    for (std::uint8_t n = 0; n < EffectKind::COUNT; ++n) {
        const auto effect = kind(n).effect_from_params({});
        const auto rows = kind(n).param_specs();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ParamSpec& row = rows[i];
            // For a choice or a switch this also demands a whole number as default, since
            // normalising rounds those. The comparison is exact, so a default may not shift even
            // slightly.
            EXPECT_EQ(row.normalize(row.default_value), row.default_value) << kind(n).id() << i;
            // Only continuous rows have comparable limits. The mains row holds a choice number, 0
            // or 1, while the session field holds 50 or 60 hertz, so their ranges share no unit.
            if (!effect || row.control != ParamControl::Range || row.key == "mains_hz") {
                continue;
            }
            const auto range = effect->param_range(i);
            ASSERT_TRUE(range) << kind(n).id() << i;
            EXPECT_LE(range->min, row.min) << kind(n).id() << " " << row.key;
            EXPECT_GE(range->max, row.max) << kind(n).id() << " " << row.key;
        }
    }
}

struct DisplayCase {
    EffectKind kind;
    std::size_t row;
    float value;
    std::string shown;
};

TEST(EffectCatalogue, DisplayOfValues) {
    // Values go to display() without being normalised first. A percentage is scaled before
    // rounding: 0.456 becomes 45.6 and reads "46 %". A choice is rounded to a label number: 1.6
    // becomes 2, past the two mains labels, and gives an empty text, while -3 falls back to the
    // first label.
    const DisplayCase cases[] = {
        {EffectKind::Compressor, 1, 3.0f, "3.0: 1"},
        {EffectKind::Compressor, 0, -18.0f, "-18 dB"},
        {EffectKind::Reverb, 0, 0.6f, "60 %"},
        {EffectKind::Echo, 1, 0.456f, "46 %"},
        {EffectKind::Hum, 0, 0.0f, "50 Hz"},
        {EffectKind::Hum, 0, 1.0f, "60 Hz"},
        {EffectKind::Hum, 0, 1.6f, ""},
        {EffectKind::Hum, 0, -3.0f, "50 Hz"},
        {EffectKind::Equalizer, 0, 0.5f, "On"},
        {EffectKind::Equalizer, 0, 0.49f, "Off"},
        {EffectKind::Equalizer, 3, -3.26f, "-3.3 dB"},
        {EffectKind::Filter, 2, 0.71f, "0.71"},
        {EffectKind::Filter, 0, 3.0f, "Remove one tone"},
        {EffectKind::Pitch, 0, 3.0f, "3 st"},
        {EffectKind::Pitch, 1, -25.0f, "-25 cents"},
        {EffectKind::MatchLoudness, 0, -16.0f, "-16.0 LUFS"},
        {EffectKind::Gate, 1, 2.0f, "2.0 ms"},
        {EffectKind::Clipping, 0, 97.0f, "97 %"},
    };
    for (const DisplayCase& c : cases) {
        EXPECT_EQ(c.kind.param_specs()[c.row].display(c.value), c.shown)
            << c.kind.id() << " " << c.row;
    }
}

// A tiny dictionary that hands unknown words back unchanged, which is why the band label "31 Hz"
// reads the same in both languages.
std::string_view to_german(std::string_view english) {
    if (english == "Reduction") {
        return "Reduktion";
    }
    if (english == "On") {
        return "An";
    }
    if (english == "st") {
        return "HT";
    }
    return english;
}

TEST(EffectCatalogue, TextsFollowTheInstalledLanguage) {
    // The rows are fetched before the language is installed. The same references must then give
    // German and later English again, so texts have to be looked up at each call and not stored.
    const ParamSpec& reduction = EffectKind(EffectKind::Gate).param_specs()[3];
    const ParamSpec& band = EffectKind(EffectKind::GraphicEq).param_specs()[0];
    const ParamSpec& semitones = EffectKind(EffectKind::Pitch).param_specs()[0];
    EXPECT_EQ(reduction.label(), "Reduction");
    set_translate(to_german);
    EXPECT_EQ(reduction.label(), "Reduktion");
    EXPECT_EQ(band.label(), "31 Hz");
    EXPECT_EQ(EffectKind(EffectKind::Equalizer).param_specs()[0].display(1.0f), "An");
    EXPECT_EQ(semitones.display(2.0f), "2 HT");
    // Puts the English texts back. Without this, later tests in the same process would compare
    // their English expectations with German words.
    set_translate(nullptr);
    EXPECT_EQ(reduction.label(), "Reduction");
    // title(), technical_name() and description() return a callable text, hence the second pair of
    // parentheses.
    EXPECT_EQ(EffectKind(EffectKind::Compressor).title()(), "Even out volume");
    EXPECT_EQ(EffectKind(EffectKind::Compressor).technical_name()(), "Compressor");
    EXPECT_EQ(EffectKind(EffectKind::Reverse).description()(),
              "Turns the selection back to front.");
}

struct NormalizeCase {
    EffectKind kind;
    std::size_t row;
    float value;
    float normalized;
};

TEST(EffectCatalogue, RowNormalisation) {
    const float inf = std::numeric_limits<float>::infinity();
    // Finite values outside the range go to the nearer end: 1000 dB becomes 0 and a ratio of 0.5
    // becomes 1. NaN and both infinities give the row's default instead, so -inf yields 3 and not
    // the minimum 1. The chorus row is a range and keeps 2.5; rounding to whole voices happens
    // only on the way to the session setting.
    const NormalizeCase cases[] = {
        {EffectKind::Filter, 0, 2.5f, 3.0f},  // halves away from zero
        {EffectKind::Filter, 0, -1.0f, 0.0f},         {EffectKind::Filter, 0, 7.0f, 3.0f},
        {EffectKind::Filter, 0, 1.49f, 1.0f},         {EffectKind::Filter, 0, QUIET_NAN, 1.0f},
        {EffectKind::Filter, 3, 0.49f, 0.0f},         {EffectKind::Filter, 3, 0.5f, 1.0f},
        {EffectKind::Filter, 3, inf, 0.0f},           {EffectKind::Compressor, 0, 1000.0f, 0.0f},
        {EffectKind::Compressor, 1, QUIET_NAN, 3.0f}, {EffectKind::Compressor, 1, -inf, 3.0f},
        {EffectKind::Compressor, 1, 0.5f, 1.0f},      {EffectKind::Chorus, 2, 2.5f, 2.5f},
    };
    for (const NormalizeCase& c : cases) {
        EXPECT_EQ(c.kind.param_specs()[c.row].normalize(c.value), c.normalized)
            << c.kind.id() << " " << c.row << " " << c.value;
    }
}

}  // namespace
}  // namespace dsp
