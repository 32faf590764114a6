/*
 * Turns frame counts, elapsed seconds and loudness into the short texts the transport shows. Times
 * are cut down to their last shown digit, not rounded up.
 */
#include "app/editor/view/transport/transport_time.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace sound_app::editor::view {

// For example, 3,000,000 frames at 48000 Hz are 625 tenths: tenth 5, seconds 62 % 60 = 2, minutes
// 625 / 600 = 1, so "1:02.5".
std::string clock_text(std::uint64_t frame, std::uint32_t rate) {
    // Ten times a frame count can pass 64 bits.
    const auto tenths =
        static_cast<unsigned __int128>(frame) * 10 / std::max<std::uint32_t>(rate, 1);
    const auto tenth = static_cast<unsigned>(tenths % 10);
    const auto seconds = static_cast<unsigned>(tenths / 10 % 60);
    // 35999 tenths read 59:59.9; one more needs the hour form, 1:00:00.0.
    if (tenths <= 35999) {
        return fmt::format("{}:{:02}.{}", static_cast<unsigned>(tenths / 600), seconds, tenth);
    }
    return fmt::format("{}:{:02}:{:02}.{}", static_cast<std::uint64_t>(tenths / 36000),
                       static_cast<unsigned>(tenths / 600 % 60), seconds, tenth);
}

std::string length_text(std::uint64_t frames, std::uint32_t rate) {
    const std::uint64_t seconds = frames / std::max<std::uint32_t>(rate, 1);
    if (seconds <= 3599) {
        return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
    }
    return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string recording_time_text(std::chrono::seconds elapsed) {
    // Clamped while still signed, since a negative count would wrap to a huge one.
    const auto seconds = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.count(), 0));
    return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
}

std::string loudness_value(std::optional<double> lufs) {
    return lufs ? fmt::format("{:.1f}", *lufs) : std::string("-");
}

}  // namespace sound_app::editor::view
