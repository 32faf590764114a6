#pragma once
// "Fix my recording": one undoable repair of a spoken recording. It measures
// the loudness, looks for mains hum, runs a fixed chain of repairs over the
// whole file (hum removal only when hum was found) and reports the loudness
// before and after.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "app/editor/core/edit_jobs.hpp"

namespace sound_app::editor {

struct FixReport {
    std::optional<double> before;  // integrated LUFS; none when unmeasurable
    std::optional<double> after;
    bool hum_removed = false;
};

// Filled once by the job, emptied once by the notice.
struct FixReportSlot {
    std::mutex lock;
    std::optional<FixReport> report;
};

// A loudness target of the preferences: the matching step's two values.
struct LoudnessTargetRow {
    float lufs;
    float ceiling_dbtp;
};
inline constexpr std::array<LoudnessTargetRow, 5> LOUDNESS_TARGETS{{
    {-14.0f, -1.0f},
    {-16.0f, -1.0f},
    {-23.0f, -1.0f},
    {-24.0f, -2.0f},
    {-19.0f, -3.0f},
}};

}  // namespace sound_app::editor

namespace sound_app::editor::meters {

struct HumProbe {
    bool found = false;
    float frequency = 0.0f;
    float prominence = 0.0f;  // dB above the neighbourhood
    float level = 0.0f;       // dB
};

// How the spectral peak at `hz` stands above the bins 6 to 15 Hz on either
// side of it, in a spectrum of one dB value per bin of width `bin_hz`.
HumProbe peak_near(std::span<const float> spectrum_db, float bin_hz, float hz);

}  // namespace sound_app::editor::meters

namespace sound_app::editor::jobs {

// The mains frequency choice of the hum remover (0: 50 Hz, 1: 60 Hz), none
// when the first 30 seconds show no hum.
std::optional<float> mains_hum(const audio::AudioBuffer& audio);

// The repair chain as rack items, in order; each item's values within its
// kind's ranges. `target` indexes LOUDNESS_TARGETS.
std::vector<RackItem> fix_chain(std::optional<float> mains, std::size_t target);

// The repair over the whole length of the selected channels; the report
// slot is filled on success.
EditOutcome fix_recording(EditJob job, std::size_t target,
                          const std::shared_ptr<FixReportSlot>& report);

}  // namespace sound_app::editor::jobs
