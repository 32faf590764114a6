/*
 * Measures audio and packs the figures as tool answers with JSON data. A range is sliced out of
 * one buffer, while the whole mix is first rendered from the session and its media; both then go
 * through the same loudness analysis. Failures of rendering or analysis come back as tool errors.
 * The measuring functions block until they are done, so answer_later puts such a job on the
 * background executor and adapts its result to a call outcome.
 */
#include "app/shell/ai/jobs.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/editor/core/edit_jobs.hpp"

namespace shell::ai {

namespace {

using Json = base::json::Value;

// Linear magnitude that matches the decibel floor: 20 * log10(1e-8) is -160, so levels meet the
// floor without a jump and the logarithm is not taken of zero.
constexpr double SILENCE = 1e-8;

float db_or_floor(double magnitude) {
    return magnitude <= SILENCE ? -160.0f : static_cast<float>(20.0 * std::log10(magnitude));
}

// Splits a tool result into the separate output and error alternatives of CallOutcome. The task is
// taken by value, so this coroutine's frame owns the job while it waits.
fw::Task<CallOutcome> outcome_of(fw::Task<assistant::ToolResult> job) {
    assistant::ToolResult result = co_await job;
    if (!result) {
        co_return std::move(result.error());
    }
    co_return std::move(*result);
}

}  // namespace

Json loudness_data(const dsp::LoudnessStats& stats) {
    const auto optional_number = [](const std::optional<double>& value) {
        return value ? number_value(*value) : Json(nullptr);
    };
    Json dc = Json::array();
    for (const float offset : stats.dc_offset) {
        dc.push_back(number_value(offset));
    }
    Json data = Json::object();
    data["integrated_lufs"] = optional_number(stats.integrated_lufs);
    data["loudness_range_lu"] = optional_number(stats.loudness_range_lu);
    data["true_peak_dbtp"] = number_value(stats.true_peak_dbtp);
    data["peak_db"] = number_value(stats.peak_db);
    data["rms_db"] = number_value(stats.rms_db);
    data["dc_offset"] = std::move(dc);
    data["clipped_percent"] = number_value(stats.clipped_percent);
    // The comparison is strict: -0.5 dBTP sets the flag, exactly -1.0 does not.
    data["true_peak_too_high_for_streaming"] = stats.true_peak_dbtp > -1.0f;
    return data;
}

assistant::ToolResult range_loudness(const audio::AudioBuffer& audio, FrameRange range) {
    auto stats = dsp::analyze_loudness(audio.slice(range.start, range.end));
    if (!stats) {
        return std::unexpected(
            assistant::ToolError{assistant::ToolErrorCode::Failed, stats.error().fmt()});
    }
    return assistant::ToolOutput{
        .text = "Measured.", .data = loudness_data(*stats), .image = std::nullopt};
}

assistant::ToolResult peak_levels(const audio::AudioBuffer& audio, FrameRange range,
                                  std::uint32_t points, std::uint32_t rate) {
    const audio::AudioBuffer piece = audio.slice(range.start, range.end);
    const audio::AudioBuffer::Channels& channels = piece.channels();
    Json levels = Json::array();
    for (const auto& samples : channels) {
        float peak = 0.0f;
        double squares = 0.0;
        for (const float sample : samples) {
            if (!std::isnan(sample)) {
                peak = std::max(peak, std::abs(sample));
            }
            squares += static_cast<double>(sample) * sample;
        }
        const double rms =
            std::sqrt(squares / static_cast<double>(std::max<std::size_t>(samples.size(), 1)));
        levels.push_back({{"peak_db", number_value(db_or_floor(peak))},
                          {"rms_db", number_value(db_or_floor(rms))}});
    }
    // At least one frame is assumed so the windows below are well formed; for an empty range the
    // size check then skips the channels and the points report -160.
    const std::uint64_t len = std::max<std::uint64_t>(piece.frames(), 1);
    const double per_second = rate == 0 ? 1.0 : static_cast<double>(rate);
    Json envelope = Json::array();
    for (std::uint64_t i = 0; i < points; ++i) {
        // Window i covers frames a up to but not including b. With 10 frames and 4 points the
        // windows are 0-2, 2-5, 5-7 and 7-10, so they join without gaps. With 2 frames and 4
        // points, a + 1 keeps each window one frame long and frames repeat: 0, 0, 1, 1.
        const std::uint64_t a = i * len / points;
        const std::uint64_t b = std::min(std::max(a + 1, (i + 1) * len / points), len);
        float peak = 0.0f;
        for (const auto& samples : channels) {
            if (samples.size() < b) {
                continue;
            }
            for (std::uint64_t f = a; f < b; ++f) {
                if (!std::isnan(samples[f])) {
                    peak = std::max(peak, std::abs(samples[f]));
                }
            }
        }
        // Rounded to a tenth of a decibel: a peak of 0.5 gives 200 * log10(0.5) = -60.2, which
        // rounds to -60 and becomes -6.0.
        const float level = peak <= SILENCE
                                ? -160.0f
                                : static_cast<float>(std::round(200.0 * std::log10(peak)) / 10.0);
        // Times count from the start of the buffer, not of the range: frame 1000 of a range
        // starting at 44100 gives 1.023 seconds at rate 44100. With a rate of 0 the value is the
        // frame number.
        envelope.push_back(
            {{"at",
              std::round(static_cast<double>(a + range.start) / per_second * 1000.0) / 1000.0},
             {"peak_db", number_value(level)}});
    }
    Json data = Json::object();
    data["channels"] = std::move(levels);
    data["envelope"] = std::move(envelope);
    return assistant::ToolOutput{
        .text = "Levels read.", .data = std::move(data), .image = std::nullopt};
}

assistant::ToolResult mix_loudness(const session::Session& session,
                                   session::GuardedMediaCache& media) {
    auto mix = sound_app::editor::jobs::mixdown(session, media);
    if (!mix) {
        return std::unexpected(assistant::ToolError{assistant::ToolErrorCode::Failed, mix.error()});
    }
    auto stats = dsp::analyze_loudness(*mix);
    if (!stats) {
        return std::unexpected(
            assistant::ToolError{assistant::ToolErrorCode::Failed, stats.error().fmt()});
    }
    return assistant::ToolOutput{
        .text = "Measured the whole mix.", .data = loudness_data(*stats), .image = std::nullopt};
}

std::expected<double, assistant::ToolError> measure_mix(const session::Session& session,
                                                        session::GuardedMediaCache& media) {
    auto mix = sound_app::editor::jobs::mixdown(session, media);
    if (!mix) {
        return std::unexpected(assistant::ToolError{assistant::ToolErrorCode::Failed, mix.error()});
    }
    auto stats = dsp::analyze_loudness(*mix);
    if (!stats) {
        return std::unexpected(
            assistant::ToolError{assistant::ToolErrorCode::Failed, stats.error().fmt()});
    }
    // mix_loudness reports a missing value as null, but a plain number is promised here, so an
    // absent or infinite loudness is refused.
    if (!stats->integrated_lufs || !std::isfinite(*stats->integrated_lufs)) {
        return std::unexpected(assistant::ToolError{assistant::ToolErrorCode::InvalidArguments,
                                                    "The mix is too quiet to measure."});
    }
    return *stats->integrated_lufs;
}

// The job must own or share whatever it reads, since it may still be running after the caller has
// returned.
fw::Task<CallOutcome> answer_later(fw::App& app, fw::Fn<assistant::ToolResult()> job) {
    return outcome_of(app.background().spawn(std::move(job)));
}

}  // namespace shell::ai
