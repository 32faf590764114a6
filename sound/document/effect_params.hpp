/*
 * Describes every effect parameter at compile time, so generic code can handle any record without
 * naming its fields. `Table` is specialised once per record, its entries join a key and a member
 * pointer to a stored range and an optional editor row, and `params_of` hands the entries out as a
 * span. The primary template has no definition, so a record without a table fails to compile. An
 * entry's position is the parameter's number and its place in the JSON array form, so inserting or
 * reordering entries changes what existing numbers and arrays mean.
 */
#pragma once
// The parameter table of every effect variant: each parameter's key, the
// record field that holds it and its stored range, and the row the editor
// shows for it (control, label, range, default, display). The document's
// numbering, range checks and JSON form read it, and so do the effect
// catalogue's rows of the live kinds, their conversions and the live
// parameter rules above the document. A record's stored defaults are its
// fields' initialisers.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "sound/document/effect.hpp"

namespace session::effect_params {

// A pointer to member of one of the five field types, chosen by the type of the member given. A
// field of a new type needs an alternative here and matching branches in the JSON reader and
// writer.
template <class R>
using Field =
    std::variant<float R::*, std::uint32_t R::*, bool R::*, FilterKind R::*, MixMode R::*>;

// How the editor sets a value: a slider over a range, an on/off switch or
// one of several choices.
enum class Control : std::uint8_t { Range, Switch, Choice };

// The unit a row's value is shown in; `None` serves switches, choices, counts and plain numbers
// such as the filter widths.
enum class Unit : std::uint8_t {
    None,
    Db,
    Lufs,
    Ms,
    Hz,
    // Rows in percent hold fractions and pair this unit with a display scale of 100, so a stored
    // 0.25 stands for 25 percent.
    Percent,
    Ratio,
    Semitones,
    Cents,
};

// Whether an interface text is translated or reads the same in every
// language ("31 Hz").
enum class Wording : std::uint8_t { Translated, Fixed };

// Holds a view, not a copy, so the text must outlive it; the tables pass string literals. With
// `wording` left out a text counts as translated, so only the fixed ones have to say so.
struct Text {
    std::string_view english;
    Wording wording = Wording::Translated;
};

// Whether the rack summary shows a value always or only away from its
// default.
enum class Summary : std::uint8_t { Always, IfChanged };

// The editor's row of one parameter. Its range and default are the
// editor's, which may be narrower than the stored range.
struct Row {
    // Decides how the members below are to be read: the choice spans matter for `Choice` alone,
    // `min` and `max` for `Range`.
    Control control;
    Text label;
    // Labels of the choice values 0, 1, 2 ...; empty unless `Choice`.
    std::span<const Text> choices;
    // The stored value of each choice, where it is not the choice's index.
    std::span<const float> choice_values;
    // Digits after the decimal point. The percent rows combine 0 with a scale of 100, which fits
    // whole percents and not the raw fraction.
    std::uint64_t decimals;
    // The range of a `Range` value (0 and 1 elsewhere).
    float min;
    float max;
    // A new effect's value; for `Choice` rows the index of the default.
    float default_value;
    // Applied for display only: 100 for fractions shown in percent.
    float display_scale;
    Summary summary;
    Unit unit;
};

// One parameter: its key, the record field that holds it, its inclusive
// stored range and its editor row (none for the kinds without rows).
// Numbers and counts are held to the stored range; switches and choices
// are never refused, and their range is the one they have taken as a
// number.
template <class R>
struct Param {
    // Must be unique within its table, as lookup takes the first match. Renaming a key makes data
    // saved under the old one read as the default without an error, because unknown keys are
    // skipped.
    std::string_view key;
    Field<R> field;
    float min;
    // For a field held as an enum this has to be the index of the last enumerator: 3 for the four
    // filter kinds, 4 for the five mix modes.
    float max;
    std::optional<Row> row;
};

// Builds a slider row. `min`, `max` and `default_value` are in stored units, before scaling: echo
// feedback passes 0.95, not 95. Numeric arguments convert to one another silently, so swapping
// `decimals` and `scale` would still compile.
constexpr Row range(std::string_view label, float min, float max, float default_value,
                    std::uint64_t decimals, float scale, Unit unit, Summary summary) {
    return {.control = Control::Range,
            .label = {label},
            .choices = {},
            .choice_values = {},
            .decimals = decimals,
            .min = min,
            .max = max,
            .default_value = default_value,
            .display_scale = scale,
            .summary = summary,
            .unit = unit};
}

// The default is fixed at 0, so this suits switches that start off, as the four using it do in
// their records. One that starts on would need its default changed afterwards.
constexpr Row on_off(std::string_view label, Summary summary) {
    return {.control = Control::Switch,
            .label = {label},
            .choices = {},
            .choice_values = {},
            .decimals = 0,
            .min = 0.0f,
            .max = 1.0f,
            .default_value = 0.0f,
            .display_scale = 1.0f,
            .summary = summary,
            .unit = Unit::None};
}

// `default_value` is an index into `choices`, even when `values` is given. The fixed 0 and 1 do
// not limit that index: a filter has choices 0 to 3. Leave `values` empty when the index is itself
// the stored value; otherwise give one entry per choice, in the same order. Both spans only refer
// to their arrays, which must outlive the row.
constexpr Row choice(std::string_view label, std::span<const Text> choices, float default_value,
                     Summary summary, std::span<const float> values = {}) {
    return {.control = Control::Choice,
            .label = {label},
            .choices = choices,
            .choice_values = values,
            .decimals = 0,
            .min = 0.0f,
            .max = 1.0f,
            .default_value = default_value,
            .display_scale = 1.0f,
            .summary = summary,
            .unit = Unit::None};
}

// A slider row for one graphic equaliser band, from -18 to 18 dB. The wording is changed
// afterwards because `range` leaves labels marked as translated, and a frequency reads the same
// everywhere.
constexpr Row band_gain(std::string_view label) {
    Row row = range(label, -18.0f, 18.0f, 0.0f, 1, 1.0f, Unit::Db, Summary::Always);
    row.label.wording = Wording::Fixed;
    return row;
}

// Must follow the order of `FilterKind`, since the position is the stored value: "Cut lows" at 1
// stands for `HighPass`.
inline constexpr Text FILTER_CHOICES[] = {
    {"Cut highs"}, {"Cut lows"}, {"Keep a band"}, {"Remove one tone"}};
// Runs parallel to `MAINS_VALUES`: choice 1 is labelled "60 Hz" and stores 60.
inline constexpr Text MAINS_CHOICES[] = {{"50 Hz", Wording::Fixed}, {"60 Hz", Wording::Fixed}};
// Settings hold the mains frequency in hertz, the editor a choice.
inline constexpr float MAINS_VALUES[] = {50.0f, 60.0f};
// Must follow the order of `MixMode`, from `MixToMono` at 0 to `Width` at 4.
inline constexpr Text CHANNEL_MIXER_CHOICES[] = {
    {"Mix to mono"}, {"Swap sides"}, {"Left only"}, {"Right only"}, {"Width"}};

// Table<R>::params lists the parameters of record R in index order.
template <class R>
struct Table;

// clang-format off
template <>
struct Table<Gain> {
  // The stored range is wider than the slider: -60 dB is a valid setting although the editor only
  // goes down to -40.
  static constexpr Param<Gain> PARAMS[] = {
      {"db", &Gain::db, -96.0f, 24.0f, range("Change", -40.0f, 24.0f, 0.0f, 1, 1.0f, Unit::Db, Summary::Always)},
  };
};

// Has no editor row, so code that walks the rows must allow for an empty one. The parameter still
// counts, as number 0.
template <>
struct Table<Invert> {
  static constexpr Param<Invert> PARAMS[] = {
      {"on", &Invert::on, 0.0f, 1.0f, std::nullopt},
  };
};

// No editor row here either, yet the stored range of 1 to 40 Hz still applies to the value.
template <>
struct Table<RemoveDc> {
  static constexpr Param<RemoveDc> PARAMS[] = {
      {"cutoff_hz", &RemoveDc::cutoff_hz, 1.0f, 40.0f, std::nullopt},
  };
};

template <>
struct Table<Equalizer> {
  // Numbers run from `high_pass` at 0 to `low_pass_hz` at 16. Three rows share the label "Width",
  // so only the key or the number identifies a parameter. Row defaults are separate from the
  // record's: the bass frequency is 100 in its row, while JSON without `low_shelf_hz` gives 120.
  // The five gains are always in the summary, the rest only once changed.
  static constexpr Param<Equalizer> PARAMS[] = {
      {"high_pass", &Equalizer::high_pass, 0.0f, 1.0f, on_off("Low cut", Summary::IfChanged)},
      {"high_pass_hz", &Equalizer::high_pass_hz, 10.0f, 2000.0f, range("Low cut at", 20.0f, 500.0f, 80.0f, 0, 1.0f, Unit::Hz, Summary::IfChanged)},
      {"low_shelf_hz", &Equalizer::low_shelf_hz, 20.0f, 2000.0f, range("Bass at", 30.0f, 500.0f, 100.0f, 0, 1.0f, Unit::Hz, Summary::IfChanged)},
      {"low_shelf_db", &Equalizer::low_shelf_db, -24.0f, 24.0f, range("Bass", -18.0f, 18.0f, 0.0f, 1, 1.0f, Unit::Db, Summary::Always)},
      {"band1_hz", &Equalizer::band1_hz, 20.0f, 20000.0f, range("Body at", 60.0f, 2000.0f, 250.0f, 0, 1.0f, Unit::Hz, Summary::IfChanged)},
      {"band1_db", &Equalizer::band1_db, -24.0f, 24.0f, range("Body", -18.0f, 18.0f, 0.0f, 1, 1.0f, Unit::Db, Summary::Always)},
      {"band1_q", &Equalizer::band1_q, 0.1f, 30.0f, range("Width", 0.2f, 10.0f, 1.0f, 1, 1.0f, Unit::None, Summary::IfChanged)},
      {"band2_hz", &Equalizer::band2_hz, 20.0f, 20000.0f, range("Middle at", 200.0f, 8000.0f, 1500.0f, 0, 1.0f, Unit::Hz, Summary::IfChanged)},
      {"band2_db", &Equalizer::band2_db, -24.0f, 24.0f, range("Middle", -18.0f, 18.0f, 0.0f, 1, 1.0f, Unit::Db, Summary::Always)},
      {"band2_q", &Equalizer::band2_q, 0.1f, 30.0f, range("Width", 0.2f, 10.0f, 1.0f, 1, 1.0f, Unit::None, Summary::IfChanged)},
      {"band3_hz", &Equalizer::band3_hz, 20.0f, 20000.0f, range("Presence at", 1000.0f, 16000.0f, 5000.0f, 0, 1.0f, Unit::Hz, Summary::IfChanged)},
      {"band3_db", &Equalizer::band3_db, -24.0f, 24.0f, range("Presence", -18.0f, 18.0f, 0.0f, 1, 1.0f, Unit::Db, Summary::Always)},
      {"band3_q", &Equalizer::band3_q, 0.1f, 30.0f, range("Width", 0.2f, 10.0f, 1.0f, 1, 1.0f, Unit::None, Summary::IfChanged)},
      {"high_shelf_hz", &Equalizer::high_shelf_hz, 500.0f, 20000.0f, range("Treble at", 2000.0f, 18000.0f, 8000.0f, 0, 1.0f, Unit::Hz, Summary::IfChanged)},
      {"high_shelf_db", &Equalizer::high_shelf_db, -24.0f, 24.0f, range("Treble", -18.0f, 18.0f, 0.0f, 1, 1.0f, Unit::Db, Summary::Always)},
      {"low_pass", &Equalizer::low_pass, 0.0f, 1.0f, on_off("High cut", Summary::IfChanged)},
      {"low_pass_hz", &Equalizer::low_pass_hz, 200.0f, 24000.0f, range("High cut at", 1000.0f, 20000.0f, 16000.0f, 0, 1.0f, Unit::Hz, Summary::IfChanged)},
  };
};

template <>
struct Table<GraphicEq> {
  // Each band may store up to 24 dB either way, 6 more than its slider reaches.
  static constexpr Param<GraphicEq> PARAMS[] = {
      {"b31", &GraphicEq::b31, -24.0f, 24.0f, band_gain("31 Hz")},
      {"b63", &GraphicEq::b63, -24.0f, 24.0f, band_gain("63 Hz")},
      {"b125", &GraphicEq::b125, -24.0f, 24.0f, band_gain("125 Hz")},
      {"b250", &GraphicEq::b250, -24.0f, 24.0f, band_gain("250 Hz")},
      {"b500", &GraphicEq::b500, -24.0f, 24.0f, band_gain("500 Hz")},
      {"b1k", &GraphicEq::b1k, -24.0f, 24.0f, band_gain("1 kHz")},
      {"b2k", &GraphicEq::b2k, -24.0f, 24.0f, band_gain("2 kHz")},
      {"b4k", &GraphicEq::b4k, -24.0f, 24.0f, band_gain("4 kHz")},
      {"b8k", &GraphicEq::b8k, -24.0f, 24.0f, band_gain("8 kHz")},
      {"b16k", &GraphicEq::b16k, -24.0f, 24.0f, band_gain("16 kHz")},
  };
};

template <>
struct Table<Filter> {
  // The default choice 1 is `HighPass`, the same as the record's initialiser. Width needs two
  // decimals because its useful values lie close together near 0.71.
  static constexpr Param<Filter> PARAMS[] = {
      {"kind", &Filter::kind, 0.0f, 3.0f, choice("What to cut", FILTER_CHOICES, 1.0f, Summary::Always)},
      {"freq_hz", &Filter::freq_hz, 10.0f, 24000.0f, range("Frequency", 20.0f, 20000.0f, 100.0f, 0, 1.0f, Unit::Hz, Summary::Always)},
      {"q", &Filter::q, 0.1f, 30.0f, range("Width", 0.3f, 20.0f, 0.71f, 2, 1.0f, Unit::None, Summary::IfChanged)},
      {"steep", &Filter::steep, 0.0f, 1.0f, on_off("Steeper", Summary::IfChanged)},
  };
};

template <>
struct Table<Compressor> {
  // `makeup_db` may be negative when stored, while its slider only lifts, from 0 to 24. The ratio
  // starts at 1, the point where a compressor leaves the level unchanged.
  static constexpr Param<Compressor> PARAMS[] = {
      {"threshold_db", &Compressor::threshold_db, -80.0f, 0.0f, range("Threshold", -60.0f, 0.0f, -18.0f, 0, 1.0f, Unit::Db, Summary::Always)},
      {"ratio", &Compressor::ratio, 1.0f, 50.0f, range("Strength", 1.0f, 20.0f, 3.0f, 1, 1.0f, Unit::Ratio, Summary::Always)},
      {"attack_ms", &Compressor::attack_ms, 0.1f, 500.0f, range("Attack", 0.1f, 200.0f, 10.0f, 1, 1.0f, Unit::Ms, Summary::IfChanged)},
      {"release_ms", &Compressor::release_ms, 1.0f, 5000.0f, range("Release", 10.0f, 2000.0f, 150.0f, 0, 1.0f, Unit::Ms, Summary::IfChanged)},
      {"knee_db", &Compressor::knee_db, 0.0f, 24.0f, range("Softness", 0.0f, 24.0f, 6.0f, 0, 1.0f, Unit::Db, Summary::IfChanged)},
      {"makeup_db", &Compressor::makeup_db, -24.0f, 24.0f, range("Lift afterwards", 0.0f, 24.0f, 0.0f, 0, 1.0f, Unit::Db, Summary::IfChanged)},
  };
};

template <>
struct Table<Limiter> {
  // The ceiling cannot exceed 0 dB in either range. `input_db` may be stored down to -24, though
  // the slider starts at 0.
  static constexpr Param<Limiter> PARAMS[] = {
      {"ceiling_db", &Limiter::ceiling_db, -24.0f, 0.0f, range("Ceiling", -20.0f, 0.0f, -1.0f, 1, 1.0f, Unit::Db, Summary::Always)},
      {"input_db", &Limiter::input_db, -24.0f, 24.0f, range("Push in", 0.0f, 24.0f, 0.0f, 1, 1.0f, Unit::Db, Summary::IfChanged)},
      {"release_ms", &Limiter::release_ms, 1.0f, 2000.0f, range("Release", 10.0f, 1000.0f, 100.0f, 0, 1.0f, Unit::Ms, Summary::IfChanged)},
  };
};

template <>
struct Table<Gate> {
  // `reduction_db` is a negative level change, so -80 is the strongest setting on the slider and 0
  // means no reduction.
  static constexpr Param<Gate> PARAMS[] = {
      {"threshold_db", &Gate::threshold_db, -96.0f, 0.0f, range("Threshold", -80.0f, 0.0f, -45.0f, 0, 1.0f, Unit::Db, Summary::Always)},
      {"attack_ms", &Gate::attack_ms, 0.1f, 500.0f, range("Attack", 0.1f, 100.0f, 2.0f, 1, 1.0f, Unit::Ms, Summary::IfChanged)},
      {"release_ms", &Gate::release_ms, 1.0f, 5000.0f, range("Release", 10.0f, 2000.0f, 200.0f, 0, 1.0f, Unit::Ms, Summary::IfChanged)},
      {"reduction_db", &Gate::reduction_db, -96.0f, 0.0f, range("Reduction", -80.0f, 0.0f, -40.0f, 0, 1.0f, Unit::Db, Summary::Always)},
  };
};

template <>
struct Table<DeEsser> {
  // `max_reduction_db` is a positive amount, the opposite sign to the gate's `reduction_db`, so
  // values cannot be carried from one to the other as they stand.
  static constexpr Param<DeEsser> PARAMS[] = {
      {"freq_hz", &DeEsser::freq_hz, 2000.0f, 16000.0f, range("Frequency", 2000.0f, 12000.0f, 6000.0f, 0, 1.0f, Unit::Hz, Summary::IfChanged)},
      {"threshold_db", &DeEsser::threshold_db, -60.0f, 0.0f, range("Threshold", -60.0f, 0.0f, -30.0f, 0, 1.0f, Unit::Db, Summary::Always)},
      {"max_reduction_db", &DeEsser::max_reduction_db, 0.0f, 24.0f, range("Most reduction", 0.0f, 24.0f, 10.0f, 0, 1.0f, Unit::Db, Summary::IfChanged)},
  };
};

template <>
struct Table<Leveler> {
  // The target slider stops at -6 dB although up to 0 may be stored; the lowest target, -40, is
  // the same in both ranges.
  static constexpr Param<Leveler> PARAMS[] = {
      {"target_db", &Leveler::target_db, -40.0f, 0.0f, range("Target", -40.0f, -6.0f, -20.0f, 0, 1.0f, Unit::Db, Summary::Always)},
      {"max_gain_db", &Leveler::max_gain_db, 0.0f, 24.0f, range("Most lift", 0.0f, 24.0f, 12.0f, 0, 1.0f, Unit::Db, Summary::IfChanged)},
      {"response_ms", &Leveler::response_ms, 50.0f, 5000.0f, range("Response", 100.0f, 3000.0f, 800.0f, 0, 1.0f, Unit::Ms, Summary::IfChanged)},
  };
};

template <>
struct Table<HumRemoval> {
  // The mains row defaults to index 0, which `MAINS_VALUES` turns into 50; the stored range is in
  // hertz, not in indices. `harmonics` is an integer field whose limits are written as floats, as
  // for every count.
  static constexpr Param<HumRemoval> PARAMS[] = {
      {"mains_hz", &HumRemoval::mains_hz, 50.0f, 60.0f, choice("Mains", MAINS_CHOICES, 0.0f, Summary::Always, MAINS_VALUES)},
      {"harmonics", &HumRemoval::harmonics, 1.0f, 20.0f, range("Overtones", 1.0f, 10.0f, 6.0f, 0, 1.0f, Unit::None, Summary::IfChanged)},
      {"q", &HumRemoval::q, 1.0f, 200.0f, range("Width", 5.0f, 100.0f, 30.0f, 0, 1.0f, Unit::None, Summary::IfChanged)},
  };
};

template <>
struct Table<Reverb> {
  // The levels, room, damping and width are fractions from 0 to 1 shown in percent; only
  // `predelay_ms` is shown unscaled.
  static constexpr Param<Reverb> PARAMS[] = {
      {"room", &Reverb::room, 0.0f, 1.0f, range("Room size", 0.0f, 1.0f, 0.6f, 0, 100.0f, Unit::Percent, Summary::Always)},
      {"damping", &Reverb::damping, 0.0f, 1.0f, range("Softness of walls", 0.0f, 1.0f, 0.4f, 0, 100.0f, Unit::Percent, Summary::IfChanged)},
      {"predelay_ms", &Reverb::predelay_ms, 0.0f, 200.0f, range("Gap before", 0.0f, 200.0f, 20.0f, 0, 1.0f, Unit::Ms, Summary::IfChanged)},
      {"width", &Reverb::width, 0.0f, 1.0f, range("Stereo width", 0.0f, 1.0f, 1.0f, 0, 100.0f, Unit::Percent, Summary::IfChanged)},
      {"wet", &Reverb::wet, 0.0f, 1.0f, range("Room level", 0.0f, 1.0f, 0.25f, 0, 100.0f, Unit::Percent, Summary::Always)},
      {"dry", &Reverb::dry, 0.0f, 1.0f, range("Original level", 0.0f, 1.0f, 1.0f, 0, 100.0f, Unit::Percent, Summary::IfChanged)},
  };
};

template <>
struct Table<Echo> {
  // Feedback stops at 0.95 because at a gain of 1 the repeats would no longer fade out.
  static constexpr Param<Echo> PARAMS[] = {
      {"delay_ms", &Echo::delay_ms, 1.0f, 2000.0f, range("Delay", 10.0f, 2000.0f, 350.0f, 0, 1.0f, Unit::Ms, Summary::Always)},
      {"feedback", &Echo::feedback, 0.0f, 0.95f, range("Feedback", 0.0f, 0.95f, 0.4f, 0, 100.0f, Unit::Percent, Summary::IfChanged)},
      {"mix", &Echo::mix, 0.0f, 1.0f, range("Mix", 0.0f, 1.0f, 0.35f, 0, 100.0f, Unit::Percent, Summary::Always)},
      {"ping_pong", &Echo::ping_pong, 0.0f, 1.0f, on_off("Bounce left and right", Summary::IfChanged)},
  };
};

template <>
struct Table<Chorus> {
  // The slowest speed on the slider, 0.05 Hz, would show as 0.1 with a single decimal, hence two.
  static constexpr Param<Chorus> PARAMS[] = {
      {"rate_hz", &Chorus::rate_hz, 0.01f, 10.0f, range("Speed", 0.05f, 5.0f, 0.8f, 2, 1.0f, Unit::Hz, Summary::IfChanged)},
      {"depth", &Chorus::depth, 0.0f, 1.0f, range("Depth", 0.0f, 1.0f, 0.5f, 0, 100.0f, Unit::Percent, Summary::Always)},
      {"voices", &Chorus::voices, 1.0f, 6.0f, range("Voices", 1.0f, 6.0f, 3.0f, 0, 1.0f, Unit::None, Summary::IfChanged)},
      {"mix", &Chorus::mix, 0.0f, 1.0f, range("Mix", 0.0f, 1.0f, 0.45f, 0, 100.0f, Unit::Percent, Summary::Always)},
  };
};

template <>
struct Table<Flanger> {
  // Feedback is signed here, unlike in the echo and phaser tables, and runs from -95 to 95 percent
  // on display.
  static constexpr Param<Flanger> PARAMS[] = {
      {"rate_hz", &Flanger::rate_hz, 0.01f, 10.0f, range("Speed", 0.05f, 5.0f, 0.3f, 2, 1.0f, Unit::Hz, Summary::IfChanged)},
      {"depth", &Flanger::depth, 0.0f, 1.0f, range("Depth", 0.0f, 1.0f, 0.7f, 0, 100.0f, Unit::Percent, Summary::Always)},
      {"feedback", &Flanger::feedback, -0.95f, 0.95f, range("Feedback", -0.95f, 0.95f, 0.5f, 0, 100.0f, Unit::Percent, Summary::IfChanged)},
      {"mix", &Flanger::mix, 0.0f, 1.0f, range("Mix", 0.0f, 1.0f, 0.5f, 0, 100.0f, Unit::Percent, Summary::Always)},
  };
};

template <>
struct Table<Phaser> {
  // `stages` has the same limits, 2 to 12, in storage and on the slider, so every valid count can
  // be reached in the editor.
  static constexpr Param<Phaser> PARAMS[] = {
      {"rate_hz", &Phaser::rate_hz, 0.01f, 10.0f, range("Speed", 0.05f, 5.0f, 0.5f, 2, 1.0f, Unit::Hz, Summary::IfChanged)},
      {"stages", &Phaser::stages, 2.0f, 12.0f, range("Stages", 2.0f, 12.0f, 6.0f, 0, 1.0f, Unit::None, Summary::IfChanged)},
      {"feedback", &Phaser::feedback, 0.0f, 0.95f, range("Feedback", 0.0f, 0.95f, 0.5f, 0, 100.0f, Unit::Percent, Summary::IfChanged)},
      {"mix", &Phaser::mix, 0.0f, 1.0f, range("Mix", 0.0f, 1.0f, 0.5f, 0, 100.0f, Unit::Percent, Summary::Always)},
  };
};

template <>
struct Table<Distortion> {
  // The mix is fully wet by default and shown only when changed, so an untouched distortion lists
  // just its drive in the summary.
  static constexpr Param<Distortion> PARAMS[] = {
      {"drive_db", &Distortion::drive_db, 0.0f, 40.0f, range("Drive", 0.0f, 40.0f, 12.0f, 0, 1.0f, Unit::Db, Summary::Always)},
      {"tone_hz", &Distortion::tone_hz, 200.0f, 20000.0f, range("Tone", 500.0f, 16000.0f, 5000.0f, 0, 1.0f, Unit::Hz, Summary::IfChanged)},
      {"mix", &Distortion::mix, 0.0f, 1.0f, range("Mix", 0.0f, 1.0f, 1.0f, 0, 100.0f, Unit::Percent, Summary::IfChanged)},
  };
};

template <>
struct Table<ChannelMixer> {
  // Width goes up to 2, shown as 200 percent; the default of 1 is 100 percent.
  static constexpr Param<ChannelMixer> PARAMS[] = {
      {"mode", &ChannelMixer::mode, 0.0f, 4.0f, choice("What to do", CHANNEL_MIXER_CHOICES, 0.0f, Summary::Always)},
      {"width", &ChannelMixer::width, 0.0f, 2.0f, range("Stereo width", 0.0f, 2.0f, 1.0f, 0, 100.0f, Unit::Percent, Summary::IfChanged)},
  };
};

template <>
struct Table<PitchShift> {
  // `semitones` is a float, so a fraction such as 1.5 can be stored even though the row shows no
  // decimals. The 100 cents either way make up one semitone.
  static constexpr Param<PitchShift> PARAMS[] = {
      {"semitones", &PitchShift::semitones, -24.0f, 24.0f, range("Semitones", -12.0f, 12.0f, 0.0f, 0, 1.0f, Unit::Semitones, Summary::Always)},
      {"cents", &PitchShift::cents, -100.0f, 100.0f, range("Fine tune", -100.0f, 100.0f, 0.0f, 0, 1.0f, Unit::Cents, Summary::IfChanged)},
  };
};

// clang-format on

template <class R>
std::span<const Param<R>> params_of() {
    // The table is a static constant, so the span stays valid for the whole run and its size is
    // the number of parameters.
    return Table<R>::PARAMS;
}

}  // namespace session::effect_params
