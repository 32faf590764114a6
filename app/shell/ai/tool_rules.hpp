#pragma once
// The small rules every tool shares: seconds to frames, the range a call
// names, positions as text, the loudness targets and the effect names an
// assistant may use.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/assistant/wire.hpp"
#include "base/json.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

namespace shell::ai {

struct FrameRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const FrameRange&, const FrameRange&) = default;
};

// round(seconds × rate), saturated, then limited to `limit`; refused when
// negative or not finite.
std::expected<std::uint64_t, assistant::ToolError> seconds_to_frame(double seconds,
                                                                    std::uint32_t rate,
                                                                    std::uint64_t limit);

// Neither end: the selection when it is a range, else the whole file. Both:
// each limited to the length, and the start must come before the end.
std::expected<FrameRange, assistant::ToolError> resolve_range(std::optional<double> start,
                                                              std::optional<double> end,
                                                              FrameRange selection,
                                                              std::uint32_t rate,
                                                              std::uint64_t length);

// "m:ss.mmm", from an hour on "h:mm:ss.mmm"; milliseconds cut, not rounded.
std::string format_position(std::uint64_t frames, std::uint32_t rate);

// A time for the assistant: seconds rounded to the millisecond.
base::json::Value time_value(std::uint64_t frames, std::uint32_t rate);
// A single-precision value widened; null when not finite.
base::json::Value number_value(double value);

struct LoudnessTarget {
    std::size_t index = 0;
    double loudness = 0.0;
    double ceiling = 0.0;
};
std::expected<LoudnessTarget, assistant::ToolError> parse_target(std::string_view name);
// The target's label in the interface language.
std::string target_label(std::size_t index);

struct EffectRequest {
    dsp::EffectKind kind;
    std::vector<float> values;
};
std::expected<EffectRequest, assistant::ToolError> resolve_effect(
    std::string_view name, std::optional<float> amount, std::optional<std::string_view> preset);

namespace rule {
inline constexpr std::string_view TIMES = "Times are seconds from 0.";
inline constexpr std::string_view BOTH_OR_NEITHER = "Give both start and end, or neither.";
inline constexpr std::string_view END_AFTER_START = "end must come after start.";
inline constexpr std::string_view TARGETS =
    "target is podcast, streaming, broadcast, broadcast_us or audiobook.";
inline constexpr std::string_view UNKNOWN_EFFECT = "Unknown effect; call list_effects.";
inline constexpr std::string_view PRESETS =
    "preset is clear_voice, warm, bright, phone or low_cut.";
}  // namespace rule

}  // namespace shell::ai
