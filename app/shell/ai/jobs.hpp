#pragma once
// The read tools that measure audio: their work runs on the background
// executor over the file's shared audio (only the measured range is
// copied) and answers through a UI task.

#include <cstdint>
#include <memory>

#include "app/shell/ai/outcome.hpp"
#include "app/shell/ai/tool_rules.hpp"
#include "sound/document/media_cache.hpp"
#include "sound/document/session.hpp"
#include "sound/dsp/loudness/loudness.hpp"

namespace shell::ai {

using SharedAudioBuffer = std::shared_ptr<const audio::AudioBuffer>;

// The `data` of a loudness answer.
base::json::Value loudness_data(const dsp::LoudnessStats& stats);

// "Measured." with the loudness of the range.
assistant::ToolResult range_loudness(const audio::AudioBuffer& audio, FrameRange range);

inline constexpr std::uint32_t MAX_PEAK_POINTS = 400;
// "Levels read." with each channel's peak and RMS and an envelope of
// `points` peaks.
assistant::ToolResult peak_levels(const audio::AudioBuffer& audio, FrameRange range,
                                  std::uint32_t points, std::uint32_t rate);

// "Measured the whole mix." with the loudness of the session's mix.
assistant::ToolResult mix_loudness(const session::Session& session,
                                   session::GuardedMediaCache& media);

// The integrated loudness of the session's mix, or the refusal of a mix too
// quiet to measure.
std::expected<double, assistant::ToolError> measure_mix(const session::Session& session,
                                                        session::GuardedMediaCache& media);

// A UI task that yields the job's answer when the background job ends.
fw::Task<CallOutcome> answer_later(fw::App& app, fw::Fn<assistant::ToolResult()> job);

}  // namespace shell::ai
