#pragma once
// The transport's clock, length and recording-time texts.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace sound_app::editor::view {

// m:ss.t under an hour, else h:mm:ss.t; a rate of 0 counts as 1.
std::string clock_text(std::uint64_t frame, std::uint32_t rate);
// m:ss under an hour, else h:mm:ss, seconds truncated.
std::string length_text(std::uint64_t frames, std::uint32_t rate);
// Minutes and two-digit seconds, minutes not wrapped at 60.
std::string recording_time_text(std::chrono::seconds elapsed);
// One decimal, or "-" when absent.
std::string loudness_value(std::optional<double> lufs);

}  // namespace sound_app::editor::view
