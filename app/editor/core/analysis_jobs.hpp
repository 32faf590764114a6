#pragma once
// The background measurements behind the loudness panels: a file's loudness
// and spectrum (Analyze), a session mix's loudness (the overview, kept per
// generation), and the search for short noises that stand out.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "app/editor/core/document_jobs.hpp"
#include "sound/buffer/sample_buffer.hpp"
#include "sound/document/media_cache.hpp"
#include "sound/document/session.hpp"

namespace sound_app::editor {

// Whether Analyze measures the selection or the whole file.
enum class AnalyzeRange : std::uint8_t { Selection, WholeFile };

// A short sound found by the noise search, with the band it occupies.
struct FoundSpan {
    std::uint64_t start = 0;  // frames, end exclusive
    std::uint64_t end = 0;
    float low = 0.0f;  // Hz
    float high = 0.0f;
    friend bool operator==(const FoundSpan&, const FoundSpan&) = default;
};

inline constexpr std::size_t MAX_FOUND_SPANS = 500;

}  // namespace sound_app::editor

namespace sound_app::editor::jobs {

// The loudness analysis and the 4096-point spectrum of frames start..end
// (clamped); the generation is left for the caller. A spectrum that fails
// is empty; a failing loudness analysis is the job's error.
std::expected<FileAnalysis, std::string> analyze(const audio::AudioBuffer& audio,
                                                 std::uint64_t start, std::uint64_t end);

// The loudness of the session's mix at gain 1, without a target.
std::expected<dsp::LoudnessStats, std::string> session_overview(const session::Session& session,
                                                                session::GuardedMediaCache& media);

// At most 500 short sounds that stand out from their surroundings, in time
// order.
std::vector<FoundSpan> find_noises(const audio::AudioBuffer& audio);

}  // namespace sound_app::editor::jobs
