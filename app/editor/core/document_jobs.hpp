#pragma once
// What the background jobs keep per open document: the running edit job's
// label and cancel flag, the learned noise print, and the results of the
// file analysis and the session overview with the generation they were
// taken at.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sound/dsp/loudness/loudness.hpp"
#include "sound/dsp/repair/noise_reduction.hpp"

namespace sound_app::editor {

// The measurement of a file's frames start..end.
struct FileAnalysis {
    dsp::LoudnessStats loudness;
    // dB per bin of a 4096-point FFT; empty when the spectrum failed.
    std::vector<float> spectrum;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t generation = 0;
};

// The loudness of a session's mix.
struct SessionOverview {
    dsp::LoudnessStats loudness;
    std::uint64_t generation = 0;
};

// A measurement that failed: not started again for the same content.
struct FailedMeasurement {
    std::uint64_t generation = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const FailedMeasurement&, const FailedMeasurement&) = default;
};

struct DocumentJobs {
    // The running edit job's label; none while no edit job runs.
    std::optional<std::string> busy_label;
    // Set to stop the running edit job: its body stops between steps and
    // its result is dropped.
    std::shared_ptr<std::atomic<bool>> edit_cancel;
    // The noise print learned from the document, for noise reduction.
    std::shared_ptr<const dsp::NoiseProfile> noise_profile;

    bool analysis_running = false;
    bool overview_running = false;
    std::shared_ptr<const FileAnalysis> analysis;
    std::shared_ptr<const SessionOverview> overview;
    std::optional<FailedMeasurement> analysis_failed;
    std::optional<std::uint64_t> overview_failed_at;
};

}  // namespace sound_app::editor
