#include "sound/dsp/stretch/stretch_buffer.hpp"

#include "base/expected.hpp"

#include <cmath>
#include <span>
#include <vector>

#include "sound/dsp/float_mode.hpp"
#include "sound/dsp/stretch/stretch.hpp"

namespace dsp {
namespace {

constexpr std::uint64_t engine_frame_limit = std::uint64_t{1} << 31;

// The longest stretch one engine makes. Beyond twice the length its blocks
// take input less than half an interval apart and the phases it chains
// across bands no longer fit a steady tone, so longer stretches are made
// of equal stages no longer than this, each of which keeps tones clean.
constexpr double longest_stage = 1.35;

stretch::UniqueHandle make_engine(std::int32_t channels, float rate,
                                  std::optional<std::uint32_t> seed) {
    return stretch::UniqueHandle(seed ? stretch::stretch_create(channels, rate, *seed)
                                      : stretch::stretch_create(channels, rate));
}

// The length after each stage, the last being the target; one entry when
// the engine takes the whole stretch at once (at most twice the length, or
// when a stage would be shorter than the engine accepts).
std::vector<std::uint64_t> stage_lengths(std::uint64_t frames, std::uint64_t target_frames,
                                         std::uint64_t shortest) {
    const double ratio = static_cast<double>(target_frames) / static_cast<double>(frames);
    if (ratio <= 2.0) {
        return {target_frames};
    }
    const auto stages = static_cast<int>(std::ceil(std::log(ratio) / std::log(longest_stage)));
    std::vector<std::uint64_t> lengths;
    for (int stage = 1; stage < stages; ++stage) {
        const double length =
            static_cast<double>(target_frames) *
            std::pow(ratio, static_cast<double>(stage - stages) / static_cast<double>(stages));
        lengths.push_back(static_cast<std::uint64_t>(std::llround(length)));
        if (lengths.back() < shortest) {
            return {target_frames};
        }
    }
    lengths.push_back(target_frames);
    return lengths;
}

// One engine's stretch of `input` (interleaved) to `target_frames`.
std::expected<std::vector<float>, AudioError> stretch_once(std::span<const float> input,
                                                           std::size_t channels, float rate,
                                                           std::uint64_t target_frames,
                                                           float semitones,
                                                           std::optional<std::uint32_t> seed) {
    const stretch::UniqueHandle engine =
        make_engine(static_cast<std::int32_t>(channels), rate, seed);
    if (!engine) {
        return std::unexpected(AudioError::invalid("sample rate too low to stretch"));
    }
    // A NaN pitch is not 0 and is applied as it is.
    if (semitones != 0.0f) {
        stretch::stretch_set_pitch_semitones(engine.get(), semitones, 0.0f);
    }
    std::vector<float> output(channels * std::max<std::uint64_t>(target_frames, 1), 0.0f);
    const bool done = stretch::stretch_process_all(
        engine.get(), input.data(), static_cast<std::int32_t>(input.size() / channels),
        output.data(), static_cast<std::int32_t>(output.size() / channels));
    if (!done) {
        return std::unexpected(AudioError::invalid("audio too short to stretch"));
    }
    output.resize(channels * target_frames);
    return output;
}

// Twice the output latency of an engine at `rate`: the shortest output it
// makes.
std::uint64_t shortest_output(float rate) {
    const stretch::UniqueHandle engine = make_engine(1, rate, 0);
    return engine ? 2 * static_cast<std::uint64_t>(stretch::stretch_output_latency(engine.get()))
                  : 0;
}

}  // namespace

std::expected<AudioBuffer, AudioError> stretch_buffer(const AudioBuffer& buffer,
                                                      std::uint64_t target_frames, float semitones,
                                                      std::optional<std::uint32_t> seed) {
    const std::size_t channels = buffer.channel_count();
    if (channels == 0) {
        return AudioBuffer::create(buffer.sample_rate(), {});
    }
    if (buffer.frames() >= engine_frame_limit || target_frames >= engine_frame_limit) {
        return std::unexpected(AudioError::limit("audio too long to stretch"));
    }
    if (buffer.frames() == 0) {
        return AudioBuffer::silent(buffer.sample_rate(), channels, target_frames);
    }

    const auto rate = static_cast<float>(buffer.sample_rate());
    const SubnormalsFlushed flushed;
    std::vector<float> samples = buffer.interleave();
    // The pitch moves in the first stage, the shortest.
    float stage_semitones = semitones;
    for (const std::uint64_t length :
         stage_lengths(buffer.frames(), target_frames, shortest_output(rate))) {
        samples = VANTRO_TRY(stretch_once(samples, channels, rate, length, stage_semitones, seed));
        stage_semitones = 0.0f;
    }
    return AudioBuffer::from_interleaved(buffer.sample_rate(), channels, samples);
}

}  // namespace dsp
