/*
 * Pairs a default-built instance of each effect with rows that spell out its settings as plain
 * literals. variants() builds the table on its first call and hands out the same one from then on.
 * The numbers are not read from the effects, so a changed default or range there has to be entered
 * here as well. A row's position counts too: one inserted in the middle shifts the parameter
 * number of those after it.
 */
#pragma once
// The published settings of every effect, as the user-facing tables give them: key,
// default and range, in parameter order. Shared by the effect tests.

#include <cstdint>
#include <string_view>
#include <vector>

#include "sound/document/effect.hpp"

namespace published_settings {

// Tells how to read the three floats of a Row. A Switch runs from 0 to 1, with 0 for off and 1 for
// on. A Choice holds the index of an option, so the filter's kind with 1, 0, 3 starts at the
// second of four. A Count takes whole numbers, as harmonics does from 1 to 20, and a Number may
// lie anywhere in its range.
enum class Type { Number, Count, Switch, Choice };

// Rows are filled by position, and the default comes before the range: {"ratio", T::Number, 3, 1,
// 50} means 3 by default, from 1 to 50. The default lies within min and max and may equal one of
// them, as mains_hz does with 50 from 50 to 60.
struct Row {
    // Refers to a string literal in the table, which lives as long as the program, so copying a
    // Row is cheap and leaves nothing dangling.
    std::string_view key;
    Type type;
    float fallback;  // the default, taken as a number
    float min;
    float max;
};

struct Variant {
    session::Effect effect;  // the default settings
    // A Row does not name its effect, so keys such as mix or release_ms that several effects use
    // have a meaning only together with the effect beside them.
    std::vector<Row> rows;
};

// The function is inline, so all sources that include this header share one table. Its first call
// builds it, which is thread-safe for a local static, and the reference stays good until the
// program's static objects are destroyed.
inline const std::vector<Variant>& variants() {
    using T = Type;
    using namespace session;
    // In each entry the first inner braces make the Effect and the second the list of rows. Whole
    // numbers may stand without a fraction, since they convert to float exactly; brace
    // initialisation rejects an integer constant that does not.
    static const std::vector<Variant> TABLE = {
        {{Gain{}}, {{"db", T::Number, 0, -96, 24}}},
        {{Invert{}}, {{"on", T::Switch, 1, 0, 1}}},
        {{RemoveDc{}}, {{"cutoff_hz", T::Number, 5, 1, 40}}},
        {{Equalizer{}},
         {{"high_pass", T::Switch, 0, 0, 1},
          {"high_pass_hz", T::Number, 80, 10, 2000},
          {"low_shelf_hz", T::Number, 120, 20, 2000},
          {"low_shelf_db", T::Number, 0, -24, 24},
          {"band1_hz", T::Number, 300, 20, 20000},
          {"band1_db", T::Number, 0, -24, 24},
          {"band1_q", T::Number, 1, 0.1f, 30},
          {"band2_hz", T::Number, 1500, 20, 20000},
          {"band2_db", T::Number, 0, -24, 24},
          {"band2_q", T::Number, 1, 0.1f, 30},
          {"band3_hz", T::Number, 5000, 20, 20000},
          {"band3_db", T::Number, 0, -24, 24},
          {"band3_q", T::Number, 1, 0.1f, 30},
          {"high_shelf_hz", T::Number, 8000, 500, 20000},
          {"high_shelf_db", T::Number, 0, -24, 24},
          {"low_pass", T::Switch, 0, 0, 1},
          {"low_pass_hz", T::Number, 16000, 200, 24000}}},
        {{GraphicEq{}},
         {{"b31", T::Number, 0, -24, 24},
          {"b63", T::Number, 0, -24, 24},
          {"b125", T::Number, 0, -24, 24},
          {"b250", T::Number, 0, -24, 24},
          {"b500", T::Number, 0, -24, 24},
          {"b1k", T::Number, 0, -24, 24},
          {"b2k", T::Number, 0, -24, 24},
          {"b4k", T::Number, 0, -24, 24},
          {"b8k", T::Number, 0, -24, 24},
          {"b16k", T::Number, 0, -24, 24}}},
        {{Filter{}},
         {{"kind", T::Choice, 1, 0, 3},
          {"freq_hz", T::Number, 100, 10, 24000},
          {"q", T::Number, 0.707f, 0.1f, 30},
          {"steep", T::Switch, 0, 0, 1}}},
        {{Compressor{}},
         {{"threshold_db", T::Number, -20, -80, 0},
          {"ratio", T::Number, 3, 1, 50},
          {"attack_ms", T::Number, 10, 0.1f, 500},
          {"release_ms", T::Number, 150, 1, 5000},
          {"knee_db", T::Number, 6, 0, 24},
          {"makeup_db", T::Number, 0, -24, 24}}},
        {{Limiter{}},
         {{"ceiling_db", T::Number, -1, -24, 0},
          {"input_db", T::Number, 0, -24, 24},
          {"release_ms", T::Number, 100, 1, 2000}}},
        {{Gate{}},
         {{"threshold_db", T::Number, -45, -96, 0},
          {"attack_ms", T::Number, 2, 0.1f, 500},
          {"release_ms", T::Number, 200, 1, 5000},
          {"reduction_db", T::Number, -40, -96, 0}}},
        {{DeEsser{}},
         {{"freq_hz", T::Number, 6000, 2000, 16000},
          {"threshold_db", T::Number, -30, -60, 0},
          {"max_reduction_db", T::Number, 10, 0, 24}}},
        {{Leveler{}},
         {{"target_db", T::Number, -20, -40, 0},
          {"max_gain_db", T::Number, 12, 0, 24},
          {"response_ms", T::Number, 800, 50, 5000}}},
        {{HumRemoval{}},
         {{"mains_hz", T::Number, 50, 50, 60},
          {"harmonics", T::Count, 6, 1, 20},
          {"q", T::Number, 30, 1, 200}}},
        {{Reverb{}},
         {{"room", T::Number, 0.6f, 0, 1},
          {"damping", T::Number, 0.4f, 0, 1},
          {"predelay_ms", T::Number, 20, 0, 200},
          {"width", T::Number, 1, 0, 1},
          {"wet", T::Number, 0.25f, 0, 1},
          {"dry", T::Number, 1, 0, 1}}},
        {{Echo{}},
         {{"delay_ms", T::Number, 350, 1, 2000},
          {"feedback", T::Number, 0.4f, 0, 0.95f},
          {"mix", T::Number, 0.35f, 0, 1},
          {"ping_pong", T::Switch, 0, 0, 1}}},
        {{Chorus{}},
         {{"rate_hz", T::Number, 0.8f, 0.01f, 10},
          {"depth", T::Number, 0.5f, 0, 1},
          {"voices", T::Count, 3, 1, 6},
          {"mix", T::Number, 0.45f, 0, 1}}},
        {{Flanger{}},
         {{"rate_hz", T::Number, 0.3f, 0.01f, 10},
          {"depth", T::Number, 0.7f, 0, 1},
          {"feedback", T::Number, 0.5f, -0.95f, 0.95f},
          {"mix", T::Number, 0.5f, 0, 1}}},
        {{Phaser{}},
         {{"rate_hz", T::Number, 0.5f, 0.01f, 10},
          {"stages", T::Count, 6, 2, 12},
          {"feedback", T::Number, 0.5f, 0, 0.95f},
          {"mix", T::Number, 0.5f, 0, 1}}},
        {{Distortion{}},
         {{"drive_db", T::Number, 12, 0, 40},
          {"tone_hz", T::Number, 5000, 200, 20000},
          {"mix", T::Number, 1, 0, 1}}},
        {{ChannelMixer{}}, {{"mode", T::Choice, 0, 0, 4}, {"width", T::Number, 1, 0, 2}}},
        {{PitchShift{}},
         {{"semitones", T::Number, 0, -24, 24}, {"cents", T::Number, 0, -100, 100}}},
    };
    return TABLE;
}

}  // namespace published_settings
