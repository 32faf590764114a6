// The rack summary of every effect kind: at its defaults (only the rows
// always shown) and with every row moved off its default (the first three
// rows that differ, in row order), plus the edge cases of the value texts.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "sound/dsp/effects/effect_catalogue.hpp"

namespace dsp {
namespace {

// Each row moved off its default: a range to its maximum (its minimum when
// that is the default), a switch flipped, a choice to its last label.
std::vector<float> changed(EffectKind kind) {
    // Gets one value per row, in row order, because summary() matches values to rows by position.
    std::vector<float> values;
    for (const ParamSpec& spec : kind.param_specs()) {
        switch (spec.control) {
            case ParamControl::Switch:
                // Uses the same threshold as the display, where 0.5 and above reads as "On", so
                // the flipped value always shows the other word.
                values.push_back(spec.default_value >= 0.5f ? 0.0f : 1.0f);
                break;
            case ParamControl::Choice:
                // Needs at least one label, since the unsigned size would wrap around at zero. The
                // mains row has two labels, giving 1, which reads "60 Hz".
                values.push_back(static_cast<float>(spec.choices.size() - 1));
                break;
            case ParamControl::Range:
                // Most rows go to their maximum. Distortion's Mix already starts there, so it
                // drops to its minimum and appears as "Mix 0 %".
                values.push_back(spec.default_value == spec.max ? spec.min : spec.max);
                break;
        }
    }
    return values;
}

// Expected texts for one kind, written out in full so that a changed label, unit, default or limit
// shows up as a failure. They are English and hold only while no translation is installed.
struct Row {
    const char* id;
    const char* at_defaults;
    const char* changed;
};

// Every kind in catalogue order.
const Row ROWS[] = {
    {"noise_reduction", "Reduction 15 dB", "Reduction 40 dB, Sensitivity 4.0, Smoothing 1.00"},
    {"adaptive_noise", "Reduction 12 dB", "Reduction 40 dB, Sensitivity 4.0, Smoothing 1.00"},
    {"hum", "Mains 50 Hz", "Mains 60 Hz, Overtones 10, Width 100"},
    {"hiss", "Reduction 12 dB", "Reduction 40 dB, From frequency 12000 Hz, Sensitivity 4.0"},
    {"clicks", "Sensitivity 5", "Sensitivity 10"},
    {"clipping", "Detect above 97 %", "Detect above 100 %, Lower afterwards 0 dB"},
    {"gate", "Threshold -45 dB, Reduction -40 dB",
     "Threshold 0 dB, Attack 100.0 ms, Release 2000 ms"},
    {"leveler", "Target -20 dB", "Target -6 dB, Most lift 24 dB, Response 3000 ms"},
    {"compressor", "Threshold -18 dB, Strength 3.0: 1",
     "Threshold 0 dB, Strength 20.0: 1, Attack 200.0 ms"},
    {"limiter", "Ceiling -1.0 dB", "Ceiling 0.0 dB, Push in 24.0 dB, Release 1000 ms"},
    {"match_loudness", "Loudness -16.0 LUFS", "Loudness -5.0 LUFS, Peaks at most 0.0 dB"},
    {"normalize", "Aim for Loudest point, Loudest point -1.0 dB, Loudness -16.0 LUFS",
     "Aim for Loudness, Loudest point 0.0 dB, Loudness -5.0 LUFS"},
    {"amplify", "Change 0.0 dB", "Change 24.0 dB"},
    {"fade_in", "Curve Smooth", "Curve Gentle S"},
    {"fade_out", "Curve Smooth", "Curve Gentle S"},
    {"equalizer", "Bass 0.0 dB, Body 0.0 dB, Middle 0.0 dB",
     "Low cut On, Low cut at 500 Hz, Bass at 500 Hz"},
    {"graphic_eq", "31 Hz 0.0 dB, 63 Hz 0.0 dB, 125 Hz 0.0 dB",
     "31 Hz 18.0 dB, 63 Hz 18.0 dB, 125 Hz 18.0 dB"},
    {"filter", "What to cut Cut lows, Frequency 100 Hz",
     "What to cut Remove one tone, Frequency 20000 Hz, Width 20.00"},
    {"de_esser", "Threshold -30 dB", "Frequency 12000 Hz, Threshold 0 dB, Most reduction 24 dB"},
    {"distortion", "Drive 12 dB", "Drive 40 dB, Tone 16000 Hz, Mix 0 %"},
    {"reverb", "Room size 60 %, Room level 25 %",
     "Room size 100 %, Softness of walls 100 %, Gap before 200 ms"},
    {"echo", "Delay 350 ms, Mix 35 %", "Delay 2000 ms, Feedback 95 %, Mix 100 %"},
    {"chorus", "Depth 50 %, Mix 45 %", "Speed 5.00 Hz, Depth 100 %, Voices 6"},
    {"flanger", "Depth 70 %, Mix 50 %", "Speed 5.00 Hz, Depth 100 %, Feedback 95 %"},
    {"phaser", "Mix 50 %", "Speed 5.00 Hz, Stages 12, Feedback 95 %"},
    {"pitch", "Semitones 0 st", "Semitones 12 st, Fine tune 100 cents"},
    {"stretch", "New length 100 %", "New length 400 %"},
    {"speed", "Speed 100 %", "Speed 400 %"},
    {"reverse", "", ""},
    {"channel_mixer", "What to do Mix to mono", "What to do Width, Stereo width 200 %"},
    {"invert", "", ""},
    {"remove_dc", "", ""},
};

TEST(EffectSummary, EveryKindAtItsDefaultsAndWithEveryRowChanged) {
    // The table is indexed by kind number, so its length must be confirmed before the loop or
    // ROWS[n] could read past the end.
    ASSERT_EQ(std::size(ROWS), EffectKind::COUNT);
    for (std::uint8_t n = 0; n < EffectKind::COUNT; ++n) {
        const EffectKind kind = *EffectKind::from_number(n);
        const Row& row = ROWS[n];
        // Also ties the table to the catalogue's order: a kind inserted in the middle stops the
        // test here, before texts of the wrong kind are compared.
        ASSERT_EQ(kind.id(), row.id);
        EXPECT_EQ(kind.summary(kind.default_params()), row.at_defaults) << row.id;
        // The limit of three can push out a row that is shown at the defaults. Gate names its
        // Reduction when untouched, but with every row changed, Threshold, Attack and Release fill
        // all the places.
        EXPECT_EQ(kind.summary(changed(kind)), row.changed) << row.id;
    }
}

// Returns a reference into the kind's own table, not a copy, so that table has to outlive the
// call. Asking for a control the kind lacks throws, which ends the test instead of checking some
// other row.
const ParamSpec& first_row_of(EffectKind kind, ParamControl control) {
    for (const ParamSpec& spec : kind.param_specs()) {
        if (spec.control == control) {
            return spec;
        }
    }
    throw std::logic_error("no such row");
}

TEST(EffectSummary, SwitchesAndChoicesReadTheirValuesAsTheyRound) {
    const ParamSpec& low_cut = first_row_of(EffectKind::Equalizer, ParamControl::Switch);
    EXPECT_EQ(low_cut.display(0.49f), "Off");
    EXPECT_EQ(low_cut.display(0.5f), "On");
    EXPECT_EQ(low_cut.display(std::numeric_limits<float>::quiet_NaN()), "Off");
    const ParamSpec& what = first_row_of(EffectKind::Filter, ParamControl::Choice);
    // Guards the access to choices[3] below.
    ASSERT_GE(what.choices.size(), 4u);
    EXPECT_EQ(what.display(2.5f), what.choices[3]());  // halves away from zero
    EXPECT_EQ(what.display(-0.4f), what.choices[0]());
    // Displaying NaN falls to the first label, not to the row's default, which is label 1 for this
    // row. Normalising differs here: it turns NaN into that default.
    EXPECT_EQ(what.display(std::numeric_limits<float>::quiet_NaN()), what.choices[0]());
    // One past the last label gives an empty text. display() does not pull a too large choice back
    // to the last label, as normalize() does.
    EXPECT_EQ(what.display(static_cast<float>(what.choices.size())), "");
}

TEST(EffectSummary, RangesWriteTheirUnitAndScale) {
    const EffectKind compressor = EffectKind::Compressor;
    std::vector<float> values = compressor.default_params();
    values[1] = 4.0f;  // the ratio, one decimal
    EXPECT_EQ(compressor.summary(values), "Threshold -18 dB, Strength 4.0: 1");
    const EffectKind amplify = EffectKind::Amplify;
    // Amplify has a single row that is always shown, so a list of one value produces its whole
    // summary.
    EXPECT_EQ(amplify.summary(std::vector<float>{-6.0f}), "Change -6.0 dB");
    // A display scale above 1 writes no decimals, whatever the row says.
    const EffectKind reverb = EffectKind::Reverb;
    std::vector<float> room = reverb.default_params();
    room[0] = 0.7f;
    // Compares only the 14 characters of the first item, so the other reverb rows may change
    // without touching this check.
    EXPECT_EQ(reverb.summary(room).substr(0, 14), "Room size 70 %");
    // A value within 0.0001 of its default, or not a number, is unchanged.
    std::vector<float> near = compressor.default_params();
    // Rows 2 and 3 are hidden at their defaults. If either counted as changed, a third item would
    // follow Threshold and Strength and the two summaries would differ.
    near[2] += 0.00005f;
    near[3] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(compressor.summary(near), compressor.summary(compressor.default_params()));
}

TEST(EffectSummary, AnEmptyUnitWordLeavesNoTrailingSpace) {
    // A language whose words for semitones and cents are empty.
    set_translate([](std::string_view english) -> std::string_view {
        // An empty view is a valid translation here and is used as the word itself; the English
        // word does not come back in its place.
        return english == "st" || english == "cents" ? std::string_view() : english;
    });
    const EffectKind pitch = EffectKind::Pitch;
    // The text is built while the language is installed, and English is restored before the
    // comparison, so a failure leaves nothing behind for later tests.
    const std::string summary = pitch.summary(changed(pitch));
    set_translate(nullptr);
    // The space before a unit is written only if the unit has text. Otherwise the result would
    // read "Semitones 12 , Fine tune 100 ".
    EXPECT_EQ(summary, "Semitones 12, Fine tune 100");
}

}  // namespace
}  // namespace dsp
