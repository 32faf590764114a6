#include "sound/dsp/effects/effect_catalogue.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

namespace dsp {

namespace {

using U = ParamUnit;

constexpr bool always = true;
constexpr bool if_changed = false;

constexpr TextGetter text(std::string_view english) {
    return TextGetter::translated(english);
}

// Rows in the order of the catalogue's columns: key, label, range, default,
// decimals, display scale, unit, summary.
constexpr ParamSpec range(std::string_view key, std::string_view label, float min, float max,
                          float default_value, std::uint64_t decimals, float scale, ParamUnit unit,
                          bool shown) {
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

constexpr TextGetter getter(table::Text text) {
    return text.wording == table::Wording::Fixed ? TextGetter::fixed(text.english)
                                                 : TextGetter::translated(text.english);
}

template <class R, std::size_t I, std::size_t... J>
constexpr std::array<TextGetter, sizeof...(J)> choice_getters_of(std::index_sequence<J...>) {
    return {getter(table::Table<R>::params[I].row->choices[J])...};
}

template <class R, std::size_t I>
constexpr auto choice_getters = choice_getters_of<R, I>(
    std::make_index_sequence<table::Table<R>::params[I].row->choices.size()>{});

template <class R, std::size_t I>
constexpr ParamSpec spec_of() {
    constexpr const table::Param<R>& param = table::Table<R>::params[I];
    constexpr const table::Row& row = *param.row;
    return {.control = row.control,
            .choices = choice_getters<R, I>,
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

template <class R, std::size_t... I>
constexpr std::array<ParamSpec, sizeof...(I)> specs_of(std::index_sequence<I...>) {
    return {spec_of<R, I>()...};
}

template <class R>
constexpr auto rows_of =
    specs_of<R>(std::make_index_sequence<std::size(table::Table<R>::params)>{});

constexpr ParamSpec noise_reduction_rows[] = {
    range("reduction_db", "Reduction", 0, 40, 15, 0, 1, U::Db, always),
    range("sensitivity", "Sensitivity", 0.5f, 4, 1.5f, 1, 1, U::None, if_changed),
    range("smoothing", "Smoothing", 0, 1, 0.5f, 2, 1, U::None, if_changed),
};

constexpr ParamSpec adaptive_noise_rows[] = {
    range("reduction_db", "Reduction", 0, 40, 12, 0, 1, U::Db, always),
    range("sensitivity", "Sensitivity", 0.5f, 4, 1.5f, 1, 1, U::None, if_changed),
    range("smoothing", "Smoothing", 0, 1, 0.6f, 2, 1, U::None, if_changed),
};

constexpr ParamSpec hiss_rows[] = {
    range("", "Reduction", 0, 40, 12, 0, 1, U::Db, always),
    range("", "From frequency", 1000, 12000, 4000, 0, 1, U::Hz, if_changed),
    range("", "Sensitivity", 0.5f, 4, 2, 1, 1, U::None, if_changed),
};

constexpr ParamSpec clicks_rows[] = {
    range("", "Sensitivity", 1, 10, 5, 0, 1, U::None, always),
};

constexpr ParamSpec clipping_rows[] = {
    range("", "Detect above", 80, 100, 97, 0, 1, U::Percent, always),
    range("", "Lower afterwards", -12, 0, -3, 0, 1, U::Db, if_changed),
};

constexpr ParamSpec match_loudness_rows[] = {
    range("", "Loudness", -40, -5, -16, 1, 1, U::Lufs, always),
    range("", "Peaks at most", -9, 0, -1, 1, 1, U::Db, if_changed),
};

constexpr TextGetter normalize_choices[] = {text("Loudest point"), text("Loudness")};

constexpr ParamSpec normalize_rows[] = {
    choice("", "Aim for", normalize_choices, 0, always),
    range("", "Loudest point", -30, 0, -1, 1, 1, U::Db, always),
    range("", "Loudness", -40, -5, -16, 1, 1, U::Lufs, always),
};

constexpr TextGetter fade_curves[] = {text("Straight"), text("Smooth"), text("Quick"), text("Slow"),
                                      text("Gentle S")};

// Fade in and fade out share this one table.
constexpr ParamSpec fade_rows[] = {
    choice("", "Curve", fade_curves, 1, always),
};

constexpr ParamSpec stretch_rows[] = {
    range("", "New length", 25, 400, 100, 0, 1, U::Percent, always),
};

constexpr ParamSpec speed_rows[] = {
    range("", "Speed", 25, 400, 100, 0, 1, U::Percent, always),
};

struct KindEntry {
    std::string_view id;
    TextGetter title;
    TextGetter technical_name;
    TextGetter description;
    std::span<const ParamSpec> rows;
};

constexpr KindEntry entry(std::string_view id, std::string_view title, std::string_view technical,
                          std::string_view description, std::span<const ParamSpec> rows = {}) {
    return {id, text(title), text(technical), text(description), rows};
}

// In kind order.
constexpr std::array<KindEntry, EffectKind::count> kinds = {{
    entry("noise_reduction", "Reduce noise", "Noise Reduction (noise print)",
          "Takes away the noise you taught it, such as hiss or a fan.", noise_reduction_rows),
    entry("adaptive_noise", "Quick noise cleanup", "Adaptive Noise Reduction",
          "Finds steady background noise by itself and lowers it.", adaptive_noise_rows),
    entry("hum", "Remove hum", "Hum Removal (DeHum)",
          "Removes the electrical buzz at 50 or 60 Hz and its overtones.",
          rows_of<session::HumRemoval>),
    entry("hiss", "Remove hiss", "Hiss Reduction",
          "Lowers the high hiss of tape or a cheap microphone.", hiss_rows),
    entry("clicks", "Remove clicks", "DeClicker", "Takes out short clicks, pops and mouth sounds.",
          clicks_rows),
    entry("clipping", "Repair clipping", "DeClipper",
          "Rebuilds peaks that were cut flat because the recording was too loud.", clipping_rows),
    entry("gate", "Quiet the gaps", "Noise Gate",
          "Turns the sound down between words so room noise disappears.", rows_of<session::Gate>),
    entry("leveler", "Level out speech", "Speech Volume Leveler",
          "Lifts quiet speakers and tames loud ones so everyone is easy to hear.",
          rows_of<session::Leveler>),
    entry("compressor", "Even out volume", "Compressor",
          "Brings quiet and loud parts closer together.", rows_of<session::Compressor>),
    entry("limiter", "Keep below a ceiling", "Hard Limiter",
          "Stops peaks from going over a set level, without distortion.",
          rows_of<session::Limiter>),
    entry("match_loudness", "Match loudness", "Match Loudness (LUFS)",
          "Sets the overall loudness for a podcast, radio or video platform, with safe peaks.",
          match_loudness_rows),
    entry("normalize", "Make loudest point a level", "Normalize",
          "Turns the whole thing up or down so its loudest point reaches a level.", normalize_rows),
    entry("amplify", "Louder or quieter", "Amplify, Gain", "Changes the volume by a fixed amount.",
          rows_of<session::Gain>),
    entry("fade_in", "Fade in", "Fade In", "Starts from silence and rises smoothly.", fade_rows),
    entry("fade_out", "Fade out", "Fade Out", "Gets quieter smoothly until it is silent.",
          fade_rows),
    entry("equalizer", "Equaliser", "Parametric EQ",
          "Makes parts of the sound brighter, warmer or thinner.", rows_of<session::Equalizer>),
    entry("graphic_eq", "Ten-band equaliser", "Graphic EQ (10 bands)",
          "Ten sliders from deep bass to sparkle.", rows_of<session::GraphicEq>),
    entry("filter", "Cut lows or highs", "High-pass, Low-pass, Notch Filter",
          "Removes everything below or above a frequency, or one narrow tone.",
          rows_of<session::Filter>),
    entry("de_esser", "Soften S sounds", "De-esser",
          "Tames sharp S and SH sounds that sting the ear.", rows_of<session::DeEsser>),
    entry("distortion", "Distortion", "Distortion, Overdrive",
          "Adds grit and crunch, like an overdriven amplifier.", rows_of<session::Distortion>),
    entry("reverb", "Room sound", "Reverb",
          "Places the sound in a room, from a small booth to a large hall.",
          rows_of<session::Reverb>),
    entry("echo", "Echo", "Delay, Echo", "Repeats the sound after a delay, fading each time.",
          rows_of<session::Echo>),
    entry("chorus", "Chorus", "Chorus", "Makes one voice or instrument sound like several.",
          rows_of<session::Chorus>),
    entry("flanger", "Flanger", "Flanger", "A sweeping, jet-like swoosh.",
          rows_of<session::Flanger>),
    entry("phaser", "Phaser", "Phaser", "A soft, swirling movement in the sound.",
          rows_of<session::Phaser>),
    entry("pitch", "Change pitch", "Pitch Shift", "Higher or lower without changing the length.",
          rows_of<session::PitchShift>),
    entry("stretch", "Change length", "Time Stretch",
          "Longer or shorter without changing the pitch.", stretch_rows),
    entry("speed", "Speed", "Varispeed", "Faster and higher, or slower and lower, like a tape.",
          speed_rows),
    entry("reverse", "Play backwards", "Reverse", "Turns the selection back to front."),
    entry("channel_mixer", "Left and right", "Channel Mixer",
          "Mix stereo to mono, swap sides, keep one side or change the width.",
          rows_of<session::ChannelMixer>),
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

float ParamSpec::normalize(float value) const {
    if (!std::isfinite(value)) {
        return default_value;
    }
    switch (control) {
        case ParamControl::Switch:
            return value >= 0.5f ? 1.0f : 0.0f;
        case ParamControl::Choice:
            if (choices.empty()) {
                return 0.0f;
            }
            return std::clamp(nearest_whole(value), 0.0f, static_cast<float>(choices.size() - 1));
        case ParamControl::Range:
            break;
    }
    return std::clamp(value, min, max);
}

std::string ParamSpec::display(float value) const {
    switch (control) {
        case ParamControl::Switch:
            return std::string(value >= 0.5f ? text("On")() : text("Off")());
        case ParamControl::Choice: {
            // A value that is not a number picks the first choice, as a
            // negative one does.
            const float rounded = nearest_whole(value);
            const float index = std::isnan(rounded) ? 0.0f : std::max(rounded, 0.0f);
            if (!(index < static_cast<float>(choices.size()))) {
                return {};
            }
            return std::string(choices[static_cast<std::size_t>(index)]());
        }
        case ParamControl::Range:
            break;
    }
    const std::uint64_t digits = display_scale > 1.0f ? 0 : decimals;
    return fmt::format("{:.{}f}{}", value * display_scale, digits, unit_suffix(unit));
}

std::optional<EffectKind> EffectKind::from_number(std::uint8_t number) {
    if (number >= count) {
        return std::nullopt;
    }
    return EffectKind(static_cast<Value>(number));
}

std::optional<EffectKind> EffectKind::parse(std::string_view id) {
    const auto found = std::ranges::find(kinds, id, &KindEntry::id);
    if (found == kinds.end()) {
        return std::nullopt;
    }
    return from_number(static_cast<std::uint8_t>(found - kinds.begin()));
}

std::string_view EffectKind::id() const {
    return kinds[value_].id;
}

TextGetter EffectKind::title() const {
    return kinds[value_].title;
}

TextGetter EffectKind::description() const {
    return kinds[value_].description;
}

TextGetter EffectKind::technical_name() const {
    return kinds[value_].technical_name;
}

std::span<const ParamSpec> EffectKind::param_specs() const {
    return kinds[value_].rows;
}

}  // namespace dsp
