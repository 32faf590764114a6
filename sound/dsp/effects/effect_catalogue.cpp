#include "sound/dsp/effects/effect_catalogue.hpp"

#include <algorithm>
#include <array>
#include <cmath>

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

constexpr ParamSpec on_off(std::string_view key, std::string_view label, bool shown) {
    return {.control = ParamControl::Switch,
            .choices = {},
            .label = text(label),
            .key = key,
            .decimals = 0,
            .min = 0.0f,
            .max = 1.0f,
            .default_value = 0.0f,
            .display_scale = 1.0f,
            .always_show = shown,
            .unit = U::None};
}

constexpr ParamSpec band_gain(std::string_view key, std::string_view label) {
    ParamSpec row = range(key, "", -18, 18, 0, 1, 1, U::Db, always);
    row.label = TextGetter::fixed(label);
    return row;
}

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

constexpr TextGetter mains_choices[] = {TextGetter::fixed("50 Hz"), TextGetter::fixed("60 Hz")};

constexpr ParamSpec hum_rows[] = {
    choice("mains_hz", "Mains", mains_choices, 0, always),
    range("harmonics", "Overtones", 1, 10, 6, 0, 1, U::None, if_changed),
    range("q", "Width", 5, 100, 30, 0, 1, U::None, if_changed),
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

constexpr ParamSpec gate_rows[] = {
    range("threshold_db", "Threshold", -80, 0, -45, 0, 1, U::Db, always),
    range("attack_ms", "Attack", 0.1f, 100, 2, 1, 1, U::Ms, if_changed),
    range("release_ms", "Release", 10, 2000, 200, 0, 1, U::Ms, if_changed),
    range("reduction_db", "Reduction", -80, 0, -40, 0, 1, U::Db, always),
};

constexpr ParamSpec leveler_rows[] = {
    range("target_db", "Target", -40, -6, -20, 0, 1, U::Db, always),
    range("max_gain_db", "Most lift", 0, 24, 12, 0, 1, U::Db, if_changed),
    range("response_ms", "Response", 100, 3000, 800, 0, 1, U::Ms, if_changed),
};

constexpr ParamSpec compressor_rows[] = {
    range("threshold_db", "Threshold", -60, 0, -18, 0, 1, U::Db, always),
    range("ratio", "Strength", 1, 20, 3, 1, 1, U::Ratio, always),
    range("attack_ms", "Attack", 0.1f, 200, 10, 1, 1, U::Ms, if_changed),
    range("release_ms", "Release", 10, 2000, 150, 0, 1, U::Ms, if_changed),
    range("knee_db", "Softness", 0, 24, 6, 0, 1, U::Db, if_changed),
    range("makeup_db", "Lift afterwards", 0, 24, 0, 0, 1, U::Db, if_changed),
};

constexpr ParamSpec limiter_rows[] = {
    range("ceiling_db", "Ceiling", -20, 0, -1, 1, 1, U::Db, always),
    range("input_db", "Push in", 0, 24, 0, 1, 1, U::Db, if_changed),
    range("release_ms", "Release", 10, 1000, 100, 0, 1, U::Ms, if_changed),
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

constexpr ParamSpec amplify_rows[] = {
    range("db", "Change", -40, 24, 0, 1, 1, U::Db, always),
};

constexpr TextGetter fade_curves[] = {text("Straight"), text("Smooth"), text("Quick"), text("Slow"),
                                      text("Gentle S")};

// Fade in and fade out share this one table.
constexpr ParamSpec fade_rows[] = {
    choice("", "Curve", fade_curves, 1, always),
};

constexpr ParamSpec equalizer_rows[] = {
    on_off("high_pass", "Low cut", if_changed),
    range("high_pass_hz", "Low cut at", 20, 500, 80, 0, 1, U::Hz, if_changed),
    range("low_shelf_hz", "Bass at", 30, 500, 100, 0, 1, U::Hz, if_changed),
    range("low_shelf_db", "Bass", -18, 18, 0, 1, 1, U::Db, always),
    range("band1_hz", "Body at", 60, 2000, 250, 0, 1, U::Hz, if_changed),
    range("band1_db", "Body", -18, 18, 0, 1, 1, U::Db, always),
    range("band1_q", "Width", 0.2f, 10, 1, 1, 1, U::None, if_changed),
    range("band2_hz", "Middle at", 200, 8000, 1500, 0, 1, U::Hz, if_changed),
    range("band2_db", "Middle", -18, 18, 0, 1, 1, U::Db, always),
    range("band2_q", "Width", 0.2f, 10, 1, 1, 1, U::None, if_changed),
    range("band3_hz", "Presence at", 1000, 16000, 5000, 0, 1, U::Hz, if_changed),
    range("band3_db", "Presence", -18, 18, 0, 1, 1, U::Db, always),
    range("band3_q", "Width", 0.2f, 10, 1, 1, 1, U::None, if_changed),
    range("high_shelf_hz", "Treble at", 2000, 18000, 8000, 0, 1, U::Hz, if_changed),
    range("high_shelf_db", "Treble", -18, 18, 0, 1, 1, U::Db, always),
    on_off("low_pass", "High cut", if_changed),
    range("low_pass_hz", "High cut at", 1000, 20000, 16000, 0, 1, U::Hz, if_changed),
};

constexpr ParamSpec graphic_eq_rows[] = {
    band_gain("b31", "31 Hz"),   band_gain("b63", "63 Hz"),   band_gain("b125", "125 Hz"),
    band_gain("b250", "250 Hz"), band_gain("b500", "500 Hz"), band_gain("b1k", "1 kHz"),
    band_gain("b2k", "2 kHz"),   band_gain("b4k", "4 kHz"),   band_gain("b8k", "8 kHz"),
    band_gain("b16k", "16 kHz"),
};

constexpr TextGetter filter_choices[] = {text("Cut highs"), text("Cut lows"), text("Keep a band"),
                                         text("Remove one tone")};

constexpr ParamSpec filter_rows[] = {
    choice("kind", "What to cut", filter_choices, 1, always),
    range("freq_hz", "Frequency", 20, 20000, 100, 0, 1, U::Hz, always),
    range("q", "Width", 0.3f, 20, 0.71f, 2, 1, U::None, if_changed),
    on_off("steep", "Steeper", if_changed),
};

constexpr ParamSpec de_esser_rows[] = {
    range("freq_hz", "Frequency", 2000, 12000, 6000, 0, 1, U::Hz, if_changed),
    range("threshold_db", "Threshold", -60, 0, -30, 0, 1, U::Db, always),
    range("max_reduction_db", "Most reduction", 0, 24, 10, 0, 1, U::Db, if_changed),
};

constexpr ParamSpec distortion_rows[] = {
    range("drive_db", "Drive", 0, 40, 12, 0, 1, U::Db, always),
    range("tone_hz", "Tone", 500, 16000, 5000, 0, 1, U::Hz, if_changed),
    range("mix", "Mix", 0, 1, 1, 0, 100, U::Percent, if_changed),
};

constexpr ParamSpec reverb_rows[] = {
    range("room", "Room size", 0, 1, 0.6f, 0, 100, U::Percent, always),
    range("damping", "Softness of walls", 0, 1, 0.4f, 0, 100, U::Percent, if_changed),
    range("predelay_ms", "Gap before", 0, 200, 20, 0, 1, U::Ms, if_changed),
    range("width", "Stereo width", 0, 1, 1, 0, 100, U::Percent, if_changed),
    range("wet", "Room level", 0, 1, 0.25f, 0, 100, U::Percent, always),
    range("dry", "Original level", 0, 1, 1, 0, 100, U::Percent, if_changed),
};

constexpr ParamSpec echo_rows[] = {
    range("delay_ms", "Delay", 10, 2000, 350, 0, 1, U::Ms, always),
    range("feedback", "Feedback", 0, 0.95f, 0.4f, 0, 100, U::Percent, if_changed),
    range("mix", "Mix", 0, 1, 0.35f, 0, 100, U::Percent, always),
    on_off("ping_pong", "Bounce left and right", if_changed),
};

constexpr ParamSpec chorus_rows[] = {
    range("rate_hz", "Speed", 0.05f, 5, 0.8f, 2, 1, U::Hz, if_changed),
    range("depth", "Depth", 0, 1, 0.5f, 0, 100, U::Percent, always),
    range("voices", "Voices", 1, 6, 3, 0, 1, U::None, if_changed),
    range("mix", "Mix", 0, 1, 0.45f, 0, 100, U::Percent, always),
};

constexpr ParamSpec flanger_rows[] = {
    range("rate_hz", "Speed", 0.05f, 5, 0.3f, 2, 1, U::Hz, if_changed),
    range("depth", "Depth", 0, 1, 0.7f, 0, 100, U::Percent, always),
    range("feedback", "Feedback", -0.95f, 0.95f, 0.5f, 0, 100, U::Percent, if_changed),
    range("mix", "Mix", 0, 1, 0.5f, 0, 100, U::Percent, always),
};

constexpr ParamSpec phaser_rows[] = {
    range("rate_hz", "Speed", 0.05f, 5, 0.5f, 2, 1, U::Hz, if_changed),
    range("stages", "Stages", 2, 12, 6, 0, 1, U::None, if_changed),
    range("feedback", "Feedback", 0, 0.95f, 0.5f, 0, 100, U::Percent, if_changed),
    range("mix", "Mix", 0, 1, 0.5f, 0, 100, U::Percent, always),
};

constexpr ParamSpec pitch_rows[] = {
    range("semitones", "Semitones", -12, 12, 0, 0, 1, U::Semitones, always),
    range("cents", "Fine tune", -100, 100, 0, 0, 1, U::Cents, if_changed),
};

constexpr ParamSpec stretch_rows[] = {
    range("", "New length", 25, 400, 100, 0, 1, U::Percent, always),
};

constexpr ParamSpec speed_rows[] = {
    range("", "Speed", 25, 400, 100, 0, 1, U::Percent, always),
};

constexpr TextGetter channel_mixer_choices[] = {
    text("Mix to mono"), text("Swap sides"), text("Left only"), text("Right only"), text("Width")};

constexpr ParamSpec channel_mixer_rows[] = {
    choice("mode", "What to do", channel_mixer_choices, 0, always),
    range("width", "Stereo width", 0, 2, 1, 0, 100, U::Percent, if_changed),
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
          "Removes the electrical buzz at 50 or 60 Hz and its overtones.", hum_rows),
    entry("hiss", "Remove hiss", "Hiss Reduction",
          "Lowers the high hiss of tape or a cheap microphone.", hiss_rows),
    entry("clicks", "Remove clicks", "DeClicker", "Takes out short clicks, pops and mouth sounds.",
          clicks_rows),
    entry("clipping", "Repair clipping", "DeClipper",
          "Rebuilds peaks that were cut flat because the recording was too loud.", clipping_rows),
    entry("gate", "Quiet the gaps", "Noise Gate",
          "Turns the sound down between words so room noise disappears.", gate_rows),
    entry("leveler", "Level out speech", "Speech Volume Leveler",
          "Lifts quiet speakers and tames loud ones so everyone is easy to hear.", leveler_rows),
    entry("compressor", "Even out volume", "Compressor",
          "Brings quiet and loud parts closer together.", compressor_rows),
    entry("limiter", "Keep below a ceiling", "Hard Limiter",
          "Stops peaks from going over a set level, without distortion.", limiter_rows),
    entry("match_loudness", "Match loudness", "Match Loudness (LUFS)",
          "Sets the overall loudness for a podcast, radio or video platform, with safe peaks.",
          match_loudness_rows),
    entry("normalize", "Make loudest point a level", "Normalize",
          "Turns the whole thing up or down so its loudest point reaches a level.", normalize_rows),
    entry("amplify", "Louder or quieter", "Amplify, Gain", "Changes the volume by a fixed amount.",
          amplify_rows),
    entry("fade_in", "Fade in", "Fade In", "Starts from silence and rises smoothly.", fade_rows),
    entry("fade_out", "Fade out", "Fade Out", "Gets quieter smoothly until it is silent.",
          fade_rows),
    entry("equalizer", "Equaliser", "Parametric EQ",
          "Makes parts of the sound brighter, warmer or thinner.", equalizer_rows),
    entry("graphic_eq", "Ten-band equaliser", "Graphic EQ (10 bands)",
          "Ten sliders from deep bass to sparkle.", graphic_eq_rows),
    entry("filter", "Cut lows or highs", "High-pass, Low-pass, Notch Filter",
          "Removes everything below or above a frequency, or one narrow tone.", filter_rows),
    entry("de_esser", "Soften S sounds", "De-esser",
          "Tames sharp S and SH sounds that sting the ear.", de_esser_rows),
    entry("distortion", "Distortion", "Distortion, Overdrive",
          "Adds grit and crunch, like an overdriven amplifier.", distortion_rows),
    entry("reverb", "Room sound", "Reverb",
          "Places the sound in a room, from a small booth to a large hall.", reverb_rows),
    entry("echo", "Echo", "Delay, Echo", "Repeats the sound after a delay, fading each time.",
          echo_rows),
    entry("chorus", "Chorus", "Chorus", "Makes one voice or instrument sound like several.",
          chorus_rows),
    entry("flanger", "Flanger", "Flanger", "A sweeping, jet-like swoosh.", flanger_rows),
    entry("phaser", "Phaser", "Phaser", "A soft, swirling movement in the sound.", phaser_rows),
    entry("pitch", "Change pitch", "Pitch Shift", "Higher or lower without changing the length.",
          pitch_rows),
    entry("stretch", "Change length", "Time Stretch",
          "Longer or shorter without changing the pitch.", stretch_rows),
    entry("speed", "Speed", "Varispeed", "Faster and higher, or slower and lower, like a tape.",
          speed_rows),
    entry("reverse", "Play backwards", "Reverse", "Turns the selection back to front."),
    entry("channel_mixer", "Left and right", "Channel Mixer",
          "Mix stereo to mono, swap sides, keep one side or change the width.", channel_mixer_rows),
    entry("invert", "Flip polarity", "Invert (Phase)",
          "Turns the wave upside down; useful when two microphones cancel out."),
    entry("remove_dc", "Re-centre the wave", "Remove DC Offset",
          "Fixes a recording whose wave sits off the centre line."),
}};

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
            return fmt::format(" {}", text("st")());
        case U::Cents:
            return fmt::format(" {}", text("cents")());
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
            const float index = std::max(nearest_whole(value), 0.0f);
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
