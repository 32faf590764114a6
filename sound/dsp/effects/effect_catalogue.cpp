/*
 * Holds the constant table that describes every effect kind: its identifier, its texts and its
 * parameter rows. A kind's number is its index in that table, so lookups by kind are plain
 * indexing and parsing an identifier turns a table position back into a number. Rows are either
 * written out here or generated at compile time from the session's parameter tables, and both
 * sorts end up as the same row type. The row's own methods then make a raw value usable and turn
 * it into display text.
 */
#include "sound/dsp/effects/effect_catalogue.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace dsp {

namespace {

using U = ParamUnit;

// Names for the last argument of the row builders, which decides whether a row appears in the
// summary even at its default.
constexpr bool ALWAYS = true;
constexpr bool IF_CHANGED = false;

// Gives a getter, not a string, so that the tables can be compile-time constants; the text itself
// is obtained when the getter is called.
constexpr TextGetter text(std::string_view english) {
    return TextGetter::translated(english);
}

// Rows in the order of the catalogue's columns: key, label, range, default,
// decimals, display scale, unit, summary.
constexpr ParamSpec range(std::string_view key, std::string_view label, float min, float max,
                          float default_value, std::uint64_t decimals, float scale, ParamUnit unit,
                          bool shown) {
    // Designated initialisers have to follow the member order of ParamSpec, so reordering the
    // struct means reordering these too.
    return {.control = ParamControl::Range,
            .choices = {},
            .label = text(label),
            .key = key,
            .decimals = decimals,
            .min = min,
            .max = max,
            .default_value = default_value,
            .display_scale = scale,
            .always_show = shown,
            .unit = unit};
}

// The row keeps only a view of the choices, so the array passed in must outlive it; the arrays
// used here are namespace constants. The 0 and 1 for min and max are fillers: the upper limit of a
// choice comes from the number of choices.
constexpr ParamSpec choice(std::string_view key, std::string_view label,
                           std::span<const TextGetter> choices, float default_value, bool shown) {
    return {.control = ParamControl::Choice,
            .choices = choices,
            .label = text(label),
            .key = key,
            .decimals = 0,
            .min = 0.0f,
            .max = 1.0f,
            .default_value = default_value,
            .display_scale = 1.0f,
            .always_show = shown,
            .unit = U::None};
}

// The rows of a live kind come from the session's parameter table.
namespace table = session::effect_params;

// Carries the session table's wording over: fixed text stays the same in every language, other
// text goes through translation.
constexpr TextGetter getter(table::Text text) {
    return text.wording == table::Wording::Fixed ? TextGetter::fixed(text.english)
                                                 : TextGetter::translated(text.english);
}

template <class R, std::size_t I, std::size_t... J>
constexpr std::array<TextGetter, sizeof...(J)> choice_getters_of(std::index_sequence<J...>) {
    return {getter(table::Table<R>::PARAMS[I].row->choices[J])...};
}

// A variable template, so each parameter gets its own array with static storage that the row's
// view can point to for the whole run. A row without choices gives an empty array. The parameter's
// row pointer is followed at compile time, so a null one here would not compile.
template <class R, std::size_t I>
constexpr auto CHOICE_GETTERS = choice_getters_of<R, I>(
    std::make_index_sequence<table::Table<R>::PARAMS[I].row->choices.size()>{});

template <class R, std::size_t I>
constexpr ParamSpec spec_of() {
    constexpr const table::Param<R>& param = table::Table<R>::PARAMS[I];
    constexpr const table::Row& row = *param.row;
    return {.control = row.control,
            .choices = CHOICE_GETTERS<R, I>,
            .label = getter(row.label),
            .key = param.key,
            .decimals = row.decimals,
            .min = row.min,
            .max = row.max,
            .default_value = row.default_value,
            .display_scale = row.display_scale,
            .always_show = row.summary == table::Summary::Always,
            .unit = row.unit};
}

// Expands to one row per index, in table order. That order is also the order of an effect's value
// list, so moving a parameter in the session table moves its value too.
template <class R, std::size_t... I>
constexpr std::array<ParamSpec, sizeof...(I)> specs_of(std::index_sequence<I...>) {
    return {spec_of<R, I>()...};
}

// The full row array for setting type R, sized by its session table. Adding a parameter there adds
// a row here with no edit in this table. Being a namespace-level constant, it stays valid for the
// views held by the kind entries.
template <class R>
constexpr auto ROWS_OF =
    specs_of<R>(std::make_index_sequence<std::size(table::Table<R>::PARAMS)>{});

// For the second row this means a range of 0.5 to 4, a default of 1.5 and one decimal. It joins
// the summary only once its value differs from 1.5 by more than 0.0001.
constexpr ParamSpec NOISE_REDUCTION_ROWS[] = {
    range("reduction_db", "Reduction", 0, 40, 15, 0, 1, U::Db, ALWAYS),
    range("sensitivity", "Sensitivity", 0.5f, 4, 1.5f, 1, 1, U::None, IF_CHANGED),
    range("smoothing", "Smoothing", 0, 1, 0.5f, 2, 1, U::None, IF_CHANGED),
};

constexpr ParamSpec ADAPTIVE_NOISE_ROWS[] = {
    range("reduction_db", "Reduction", 0, 40, 12, 0, 1, U::Db, ALWAYS),
    range("sensitivity", "Sensitivity", 0.5f, 4, 1.5f, 1, 1, U::None, IF_CHANGED),
    range("smoothing", "Smoothing", 0, 1, 0.6f, 2, 1, U::None, IF_CHANGED),
};

constexpr ParamSpec HISS_ROWS[] = {
    range("", "Reduction", 0, 40, 12, 0, 1, U::Db, ALWAYS),
    range("", "From frequency", 1000, 12000, 4000, 0, 1, U::Hz, IF_CHANGED),
    range("", "Sensitivity", 0.5f, 4, 2, 1, 1, U::None, IF_CHANGED),
};

// Value lists go by position, not by key, so rows with an empty key still have a fixed place;
// inserting or reordering rows changes what existing lists mean.
constexpr ParamSpec CLICKS_ROWS[] = {
    range("", "Sensitivity", 1, 10, 5, 0, 1, U::None, ALWAYS),
};

constexpr ParamSpec CLIPPING_ROWS[] = {
    range("", "Detect above", 80, 100, 97, 0, 1, U::Percent, ALWAYS),
    range("", "Lower afterwards", -12, 0, -3, 0, 1, U::Db, IF_CHANGED),
};

constexpr ParamSpec MATCH_LOUDNESS_ROWS[] = {
    range("", "Loudness", -40, -5, -16, 1, 1, U::Lufs, ALWAYS),
    range("", "Peaks at most", -9, 0, -1, 1, 1, U::Db, IF_CHANGED),
};

constexpr TextGetter NORMALIZE_CHOICES[] = {text("Loudest point"), text("Loudness")};

// All three rows are always shown, which just fills the three-item summary. The defaults read "Aim
// for Loudest point, Loudest point -1.0 dB, Loudness -16.0 LUFS" in English.
constexpr ParamSpec NORMALIZE_ROWS[] = {
    choice("", "Aim for", NORMALIZE_CHOICES, 0, ALWAYS),
    range("", "Loudest point", -30, 0, -1, 1, 1, U::Db, ALWAYS),
    range("", "Loudness", -40, -5, -16, 1, 1, U::Lufs, ALWAYS),
};

// The position of a curve is the value stored for it, so new curves belong at the end. The default
// of 1 in the table below picks "Smooth".
constexpr TextGetter FADE_CURVES[] = {text("Straight"), text("Smooth"), text("Quick"), text("Slow"),
                                      text("Gentle S")};

// Fade in and fade out share this one table.
constexpr ParamSpec FADE_ROWS[] = {
    choice("", "Curve", FADE_CURVES, 1, ALWAYS),
};

// Held directly in percent, with a display scale of 1: 100 is shown as "100 %". This differs from
// rows that hold a fraction and scale it by 100 for display.
constexpr ParamSpec STRETCH_ROWS[] = {
    range("", "New length", 25, 400, 100, 0, 1, U::Percent, ALWAYS),
};

constexpr ParamSpec SPEED_ROWS[] = {
    range("", "Speed", 25, 400, 100, 0, 1, U::Percent, ALWAYS),
};

// The identifier and the rows are views, so an entry must refer to data with static storage, such
// as string literals and the constants above.
struct KindEntry {
    std::string_view id;
    TextGetter title;
    TextGetter technical_name;
    TextGetter description;
    std::span<const ParamSpec> rows;
};

// Leaving out the rows gives a kind without parameters, as for "reverse", "invert" and
// "remove_dc"; its value lists are then empty.
constexpr KindEntry entry(std::string_view id, std::string_view title, std::string_view technical,
                          std::string_view description, std::span<const ParamSpec> rows = {}) {
    return {id, text(title), text(technical), text(description), rows};
}

// In kind order.
constexpr std::array<KindEntry, EffectKind::COUNT> KINDS = {{
    entry("noise_reduction", "Reduce noise", "Noise Reduction (noise print)",
          "Takes away the noise you taught it, such as hiss or a fan.", NOISE_REDUCTION_ROWS),
    entry("adaptive_noise", "Quick noise cleanup", "Adaptive Noise Reduction",
          "Finds steady background noise by itself and lowers it.", ADAPTIVE_NOISE_ROWS),
    entry("hum", "Remove hum", "Hum Removal (DeHum)",
          "Removes the electrical buzz at 50 or 60 Hz and its overtones.",
          ROWS_OF<session::HumRemoval>),
    entry("hiss", "Remove hiss", "Hiss Reduction",
          "Lowers the high hiss of tape or a cheap microphone.", HISS_ROWS),
    entry("clicks", "Remove clicks", "DeClicker", "Takes out short clicks, pops and mouth sounds.",
          CLICKS_ROWS),
    entry("clipping", "Repair clipping", "DeClipper",
          "Rebuilds peaks that were cut flat because the recording was too loud.", CLIPPING_ROWS),
    entry("gate", "Quiet the gaps", "Noise Gate",
          "Turns the sound down between words so room noise disappears.", ROWS_OF<session::Gate>),
    entry("leveler", "Level out speech", "Speech Volume Leveler",
          "Lifts quiet speakers and tames loud ones so everyone is easy to hear.",
          ROWS_OF<session::Leveler>),
    entry("compressor", "Even out volume", "Compressor",
          "Brings quiet and loud parts closer together.", ROWS_OF<session::Compressor>),
    entry("limiter", "Keep below a ceiling", "Hard Limiter",
          "Stops peaks from going over a set level, without distortion.",
          ROWS_OF<session::Limiter>),
    entry("match_loudness", "Match loudness", "Match Loudness (LUFS)",
          "Sets the overall loudness for a podcast, radio or video platform, with safe peaks.",
          MATCH_LOUDNESS_ROWS),
    entry("normalize", "Make loudest point a level", "Normalize",
          "Turns the whole thing up or down so its loudest point reaches a level.", NORMALIZE_ROWS),
    entry("amplify", "Louder or quieter", "Amplify, Gain", "Changes the volume by a fixed amount.",
          ROWS_OF<session::Gain>),
    entry("fade_in", "Fade in", "Fade In", "Starts from silence and rises smoothly.", FADE_ROWS),
    entry("fade_out", "Fade out", "Fade Out", "Gets quieter smoothly until it is silent.",
          FADE_ROWS),
    entry("equalizer", "Equaliser", "Parametric EQ",
          "Makes parts of the sound brighter, warmer or thinner.", ROWS_OF<session::Equalizer>),
    entry("graphic_eq", "Ten-band equaliser", "Graphic EQ (10 bands)",
          "Ten sliders from deep bass to sparkle.", ROWS_OF<session::GraphicEq>),
    entry("filter", "Cut lows or highs", "High-pass, Low-pass, Notch Filter",
          "Removes everything below or above a frequency, or one narrow tone.",
          ROWS_OF<session::Filter>),
    entry("de_esser", "Soften S sounds", "De-esser",
          "Tames sharp S and SH sounds that sting the ear.", ROWS_OF<session::DeEsser>),
    entry("distortion", "Distortion", "Distortion, Overdrive",
          "Adds grit and crunch, like an overdriven amplifier.", ROWS_OF<session::Distortion>),
    entry("reverb", "Room sound", "Reverb",
          "Places the sound in a room, from a small booth to a large hall.",
          ROWS_OF<session::Reverb>),
    entry("echo", "Echo", "Delay, Echo", "Repeats the sound after a delay, fading each time.",
          ROWS_OF<session::Echo>),
    entry("chorus", "Chorus", "Chorus", "Makes one voice or instrument sound like several.",
          ROWS_OF<session::Chorus>),
    entry("flanger", "Flanger", "Flanger", "A sweeping, jet-like swoosh.",
          ROWS_OF<session::Flanger>),
    entry("phaser", "Phaser", "Phaser", "A soft, swirling movement in the sound.",
          ROWS_OF<session::Phaser>),
    entry("pitch", "Change pitch", "Pitch Shift", "Higher or lower without changing the length.",
          ROWS_OF<session::PitchShift>),
    entry("stretch", "Change length", "Time Stretch",
          "Longer or shorter without changing the pitch.", STRETCH_ROWS),
    entry("speed", "Speed", "Varispeed", "Faster and higher, or slower and lower, like a tape.",
          SPEED_ROWS),
    entry("reverse", "Play backwards", "Reverse", "Turns the selection back to front."),
    entry("channel_mixer", "Left and right", "Channel Mixer",
          "Mix stereo to mono, swap sides, keep one side or change the width.",
          ROWS_OF<session::ChannelMixer>),
    entry("invert", "Flip polarity", "Invert (Phase)",
          "Turns the wave upside down; useful when two microphones cancel out."),
    entry("remove_dc", "Re-centre the wave", "Remove DC Offset",
          "Fixes a recording whose wave sits off the centre line."),
}};

// A space and the unit's word; nothing at all when a language leaves the
// word empty, so no summary ends in a stray space.
std::string spaced(std::string_view word) {
    return word.empty() ? std::string() : fmt::format(" {}", word);
}

std::string unit_suffix(ParamUnit unit) {
    switch (unit) {
        case U::None:
            return {};
        case U::Db:
            return " dB";
        case U::Lufs:
            return " LUFS";
        case U::Ms:
            return " ms";
        case U::Hz:
            return " Hz";
        case U::Percent:
            return " %";
        case U::Ratio:
            return ": 1";
        case U::Semitones:
            return spaced(text("st")());
        case U::Cents:
            return spaced(text("cents")());
    }
    return {};
}

// Halves away from zero, as `std::round` does.
float nearest_whole(float value) {
    return std::round(value);
}

}  // namespace

// Non-finite input is dealt with first, because clamping would let a NaN through. Infinity also
// gives the default and not the nearest limit.
float ParamSpec::normalize(float value) const {
    if (!std::isfinite(value)) {
        return default_value;
    }
    switch (control) {
        case ParamControl::Switch:
            return value >= 0.5f ? 1.0f : 0.0f;
        case ParamControl::Choice:
            // Without this check, size() - 1 below would wrap round to a huge upper limit.
            if (choices.empty()) {
                return 0.0f;
            }
            // Rounds before limiting, so the result is a whole index that can be cast safely. With
            // five choices, 2.5 becomes 3 and 9 becomes 4.
            return std::clamp(nearest_whole(value), 0.0f, static_cast<float>(choices.size() - 1));
        case ParamControl::Range:
            break;
    }
    return std::clamp(value, min, max);
}

// Shows the value as given, without normalising it: a range value outside min..max is printed as
// it is, and a choice past the end gives an empty string.
std::string ParamSpec::display(float value) const {
    switch (control) {
        case ParamControl::Switch:
            return std::string(value >= 0.5f ? text("On")() : text("Off")());
        case ParamControl::Choice: {
            // A value that is not a number picks the first choice, as a
            // negative one does.
            const float rounded = nearest_whole(value);
            const float index = std::isnan(rounded) ? 0.0f : std::max(rounded, 0.0f);
            // Compared as floats before the cast, since converting an infinite or too large float
            // to an integer is undefined. The check also covers an empty list of choices.
            if (!(index < static_cast<float>(choices.size()))) {
                return {};
            }
            return std::string(choices[static_cast<std::size_t>(index)]());
        }
        case ParamControl::Range:
            break;
    }
    // A scaled value is shown whole, whatever decimals the row asks for: 0.6 with a scale of 100
    // gives "60 %". With a scale of 1 the row's decimals apply.
    const std::uint64_t digits = display_scale > 1.0f ? 0 : decimals;
    return fmt::format("{:.{}f}{}", value * display_scale, digits, unit_suffix(unit));
}

// The range check comes before the cast, so a kind made from a stored number is always a valid
// index into the table: 31 is accepted, 32 gives none.
std::optional<EffectKind> EffectKind::from_number(std::uint8_t number) {
    if (number >= COUNT) {
        return std::nullopt;
    }
    return EffectKind(static_cast<Value>(number));
}

// The match is exact and case-sensitive. The position found is the kind number: "gate" is entry 6,
// which is EffectKind::Gate. This holds only while the table and the enum keep the same order.
std::optional<EffectKind> EffectKind::parse(std::string_view id) {
    const auto found = std::ranges::find(KINDS, id, &KindEntry::id);
    if (found == KINDS.end()) {
        return std::nullopt;
    }
    return from_number(static_cast<std::uint8_t>(found - KINDS.begin()));
}

// Indexes without a bounds check, as the getters below do, relying on the kind holding one of the
// enum's values.
std::string_view EffectKind::id() const {
    return KINDS[value_].id;
}

TextGetter EffectKind::title() const {
    return KINDS[value_].title;
}

TextGetter EffectKind::description() const {
    return KINDS[value_].description;
}

TextGetter EffectKind::technical_name() const {
    return KINDS[value_].technical_name;
}

// The view points at static tables, so callers may keep it; it is empty for kinds without
// parameters.
std::span<const ParamSpec> EffectKind::param_specs() const {
    return KINDS[value_].rows;
}

}  // namespace dsp
