/*
 * Turns the arguments of a tool call into checked values, and frame positions back into text and
 * JSON. Refusals pair the InvalidArguments code with a fixed sentence from the rule namespace and
 * travel back as the error side of std::expected. Ranges are built on the seconds conversion, so
 * both ends get the same checks and the same limit. Effect names resolve to a kind plus a list of
 * values. Nothing here keeps state between calls.
 */
#include "app/shell/ai/tool_rules.hpp"

#include <fmt/format.h>
#include <array>
#include <cmath>
#include <limits>

#include "app/editor/texts/app_texts.hpp"

namespace shell::ai {

namespace {

assistant::ToolError invalid(std::string_view message) {
    return assistant::ToolError{assistant::ToolErrorCode::InvalidArguments, std::string(message)};
}

// NaN already fails the comparison; isfinite is what turns away positive infinity.
bool valid_seconds(double seconds) {
    return std::isfinite(seconds) && seconds >= 0.0;  // -0.0 passes as 0
}

std::uint64_t saturated_frames(double seconds, std::uint32_t rate) {
    const double frames = std::round(seconds * static_cast<double>(rate));
    // 2^64 is exactly representable; anything from there on saturates.
    if (!(frames < 18446744073709551616.0)) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    // The value is below 2^64 here and valid_seconds has ruled out negatives; outside that range
    // the cast would be undefined behaviour.
    return static_cast<std::uint64_t>(frames);
}

// A row's position is the index parse_target reports and target_label looks up, so moving a row
// also changes which label it gets.
struct TargetRow {
    std::string_view name;
    double loudness;
    double ceiling;
};
// In the editor's loudness preset order.
constexpr std::array<TargetRow, 5> TARGETS{{
    {"streaming", -14.0, -1.0},
    {"podcast", -16.0, -1.0},
    {"broadcast", -23.0, -1.0},
    {"broadcast_us", -24.0, -2.0},
    {"audiobook", -19.0, -3.0},
}};

// Rows of the equaliser, in order.
enum EqRow : std::size_t {
    // These are indices into the 17 values equalizer_preset starts from; a row added or moved here
    // needs the same change in that list.
    HighPass,
    HighPassHz,
    LowShelfHz,
    LowShelfDb,
    Band1Hz,
    Band1Db,
    Band1Q,
    Band2Hz,
    Band2Db,
    Band2Q,
    Band3Hz,
    Band3Db,
    Band3Q,
    HighShelfHz,
    HighShelfDb,
    LowPass,
    LowPassHz,
    EqRows,
};

// Starts from a list with the shelf and band gains at 0 and both pass switches off, then changes
// just the rows a preset needs. Without a preset, clear_voice is used. For "phone", rows 0 and 15
// become 1, the corners become 400 and 3200, and the gain at 1500 becomes 6.
std::expected<std::vector<float>, assistant::ToolError> equalizer_preset(
    std::optional<std::string_view> preset) {
    std::vector<float> v{0, 80, 100, 0, 250, 0, 1, 1500, 0, 1, 5000, 0, 1, 8000, 0, 0, 16000};
    const std::string_view name = preset.value_or("clear_voice");
    if (name == "clear_voice") {
        v[HighPass] = 1;
        v[Band1Db] = -2;
        v[Band3Db] = 3;
    } else if (name == "warm") {
        v[LowShelfDb] = 3;
        v[HighShelfDb] = -2;
    } else if (name == "bright") {
        v[Band3Db] = 2;
        v[HighShelfDb] = 4;
    } else if (name == "phone") {
        v[HighPass] = 1;
        v[HighPassHz] = 400;
        v[LowPass] = 1;
        v[LowPassHz] = 3200;
        v[Band2Db] = 6;
    } else if (name == "low_cut") {
        v[HighPass] = 1;
        v[HighPassHz] = 100;
    } else {
        return std::unexpected(invalid(rule::PRESETS));
    }
    return v;
}

EffectRequest normalized(dsp::EffectKind kind, std::vector<float> values) {
    dsp::EffectParams params{kind, std::move(values)};
    // Works on params in place, so the values are moved out only after this call.
    dsp::EffectKind::normalize_params(params);
    return {kind, std::move(params.values)};
}

}  // namespace

std::expected<std::uint64_t, assistant::ToolError> seconds_to_frame(double seconds,
                                                                    std::uint32_t rate,
                                                                    std::uint64_t limit) {
    if (!valid_seconds(seconds)) {
        return std::unexpected(invalid(rule::TIMES));
    }
    // Saturating before limiting makes a huge time land on the limit. At rate 48000 with a limit
    // of 60000, 2 s gives 96000 frames and comes back as 60000.
    return std::min(saturated_frames(seconds, rate), limit);
}

std::expected<FrameRange, assistant::ToolError> resolve_range(std::optional<double> start,
                                                              std::optional<double> end,
                                                              FrameRange selection,
                                                              std::uint32_t rate,
                                                              std::uint64_t length) {
    if (!start && !end) {
        // This path skips the end-after-start check, so an empty file without a selection gives
        // the range 0 to 0. A selection is returned as it came, not limited to the length.
        return selection.start < selection.end ? selection : FrameRange{0, length};
    }
    if (!start || !end) {
        return std::unexpected(invalid(rule::BOTH_OR_NEITHER));
    }
    const std::uint64_t first = VANTRO_TRY(seconds_to_frame(*start, rate, length));
    const std::uint64_t last = VANTRO_TRY(seconds_to_frame(*end, rate, length));
    // Compares limited frames, not seconds. With rate 48000 and length 96000, 3 s and 5 s both
    // become 96000 and are refused, as are two times that round to the same frame.
    if (first >= last) {
        return std::unexpected(invalid(rule::END_AFTER_START));
    }
    return FrameRange{first, last};
}

std::string format_position(std::uint64_t frames, std::uint32_t rate) {
    // The product with 1000 can exceed 64 bits, hence the wider type. A rate of 0 counts as 1 to
    // avoid dividing by zero. At 48000, 175752000 frames are 3661500 ms, written as 1:01:01.500.
    const unsigned __int128 per_second = rate == 0 ? 1 : rate;
    const auto ms =
        static_cast<std::uint64_t>(static_cast<unsigned __int128>(frames) * 1000 / per_second);
    const std::uint64_t millis = ms % 1000;
    const std::uint64_t seconds = ms / 1000 % 60;
    const std::uint64_t minutes = ms / 60'000;
    if (ms < 3'600'000) {
        return fmt::format("{}:{:02}.{:03}", minutes, seconds, millis);
    }
    return fmt::format("{}:{:02}:{:02}.{:03}", ms / 3'600'000, minutes % 60, seconds, millis);
}

// Rounds where format_position cuts, so the two can differ by a millisecond: 44099 frames at 44100
// give 1.0 here but "0:00.999" there.
base::json::Value time_value(std::uint64_t frames, std::uint32_t rate) {
    const double per_second = rate == 0 ? 1.0 : static_cast<double>(rate);
    return std::round(static_cast<double>(frames) / per_second * 1000.0) / 1000.0;
}

base::json::Value number_value(double value) {
    // JSON has no number for infinity or NaN.
    if (!std::isfinite(value)) {
        return nullptr;
    }
    return value;
}

std::expected<LoudnessTarget, assistant::ToolError> parse_target(std::string_view name) {
    for (std::size_t i = 0; i < TARGETS.size(); ++i) {
        if (TARGETS[i].name == name) {
            return LoudnessTarget{i, TARGETS[i].loudness, TARGETS[i].ceiling};
        }
    }
    return std::unexpected(invalid(rule::TARGETS));
}

std::string target_label(std::size_t index) {
    return std::string(
        sound_app::editor::app_texts::label_of(static_cast<std::uint8_t>(index)).value_or(""));
}

std::expected<EffectRequest, assistant::ToolError> resolve_effect(
    std::string_view name, std::optional<float> amount, std::optional<std::string_view> preset) {
    using K = dsp::EffectKind;
    // A non-finite amount counts as not given, so the effect's own default applies instead of a
    // refusal.
    if (amount && !std::isfinite(*amount)) {
        amount.reset();
    }
    if (name == "eq" || name == "equalizer") {
        return normalized(K::Equalizer, VANTRO_TRY(equalizer_preset(preset)));
    }
    if (name == "gain" || name == "amplify") {
        return normalized(K::Amplify, {amount.value_or(3.0f)});
    }
    if (name == "pitch") {
        return normalized(K::Pitch, {amount.value_or(0.0f), 0.0f});
    }
    if (name == "speed") {
        return normalized(K::Speed, {amount.value_or(100.0f)});
    }
    if (name == "normalize") {
        // The amount goes into the second value here, not the first as in the general case below.
        return normalized(K::Normalize, {0.0f, amount.value_or(-1.0f), -16.0f});
    }
    if (name == "remove_hum") {
        // Hum and clicks use fixed values: amount and preset have no influence, and normalized is
        // not called.
        return EffectRequest{K::Hum, {0.0f, 6.0f, 30.0f}};
    }
    if (name == "remove_clicks") {
        return EffectRequest{K::Clicks, {5.0f}};
    }
    if (name == "noise_reduction" || name == "adaptive_noise") {
        return normalized(K::AdaptiveNoise, {amount.value_or(12.0f), 1.5f, 0.6f});
    }
    const std::optional<K> kind = K::parse(name);
    if (!kind) {
        return std::unexpected(invalid(rule::UNKNOWN_EFFECT));
    }
    std::vector<float> values = kind->default_params();
    // For other effects the amount replaces the first parameter. An effect without parameters
    // ignores it, since front() on an empty vector is undefined.
    if (amount && !values.empty()) {
        values.front() = *amount;
    }
    return normalized(*kind, std::move(values));
}

}  // namespace shell::ai
