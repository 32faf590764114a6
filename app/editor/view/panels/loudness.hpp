#pragma once
// The loudness check of the Fixes page: how a measured loudness stands
// against the chosen target, and the bar with its menu that chooses the
// target (an application preference).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/view/elements.hpp"

namespace sound_app::editor::view::panels {

// The targets as the status judges them: integrated loudness and the
// true-peak ceiling, by the preference's index.
struct StatusTarget {
    double lufs;
    double ceiling_dbtp;
};
inline constexpr std::array<StatusTarget, 5> STATUS_TARGETS{{
    {-14.0, -0.9},
    {-16.0, -0.9},
    {-23.0, -0.9},
    {-24.0, -1.9},
    {-19.0, -2.9},
}};

struct LoudnessStatus {
    std::string text;
    bool ready = false;
    friend bool operator==(const LoudnessStatus&, const LoudnessStatus&) = default;
};
// None as the loudness: too quiet to measure. An index past the table
// counts as the last target.
LoudnessStatus loudness_status(std::optional<double> integrated_lufs, double true_peak_dbtp,
                               std::size_t target);

// The full-width drop-down "loudness-target-button" showing the chosen
// target; its menu "loudness-target" holds "target-0" … "target-4".
// `name` is what a screen reader calls it (its section's title); the
// chosen target is its value.
fw::AnyElement loudness_target_bar(std::string name, fw::Window& window, fw::App& app);
// Stores the target unless it is the current one already.
void choose_loudness_target(fw::App& app, std::uint8_t index);

}  // namespace sound_app::editor::view::panels
