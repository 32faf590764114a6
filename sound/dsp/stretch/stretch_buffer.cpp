#include "sound/dsp/stretch/stretch_buffer.hpp"

#include <span>
#include <vector>

#include "sound/dsp/float_mode.hpp"
#include "sound/dsp/stretch/stretch.hpp"

namespace dsp {
namespace {

constexpr std::uint64_t engine_frame_limit = std::uint64_t{1} << 31;

stretch::UniqueHandle make_engine(std::int32_t channels, float rate,
                                  std::optional<std::uint32_t> seed) {
    return stretch::UniqueHandle(seed ? stretch::stretch_create(channels, rate, *seed)
                                      : stretch::stretch_create(channels, rate));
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

    const stretch::UniqueHandle engine = make_engine(
        static_cast<std::int32_t>(channels), static_cast<float>(buffer.sample_rate()), seed);
    if (!engine) {
        return std::unexpected(AudioError::invalid("sample rate too low to stretch"));
    }
    // A NaN pitch is not 0 and is applied as it is.
    if (semitones != 0.0f) {
        stretch::stretch_set_pitch_semitones(engine.get(), semitones, 0.0f);
    }

    const SubnormalsFlushed flushed;
    std::vector<float> output;
    {
        const std::vector<float> input = buffer.interleave();
        output.assign(channels * std::max<std::uint64_t>(target_frames, 1), 0.0f);
        const bool done = stretch::stretch_process_all(
            engine.get(), input.data(), static_cast<std::int32_t>(input.size() / channels),
            output.data(), static_cast<std::int32_t>(output.size() / channels));
        if (!done) {
            return std::unexpected(AudioError::invalid("audio too short to stretch"));
        }
    }
    return AudioBuffer::from_interleaved(
        buffer.sample_rate(), channels,
        std::span<const float>(output).first(channels * target_frames));
}

}  // namespace dsp
