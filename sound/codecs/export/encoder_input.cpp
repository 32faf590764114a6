/*
 * Narrows to two channels before resampling, so the resampler never works on channels that would
 * be dropped.
 */
#include "sound/codecs/export/encoder_input.hpp"

#include "base/expected.hpp"

#include "sound/dsp/resample.hpp"

namespace codec {

std::expected<EncoderInput, audio::AudioError> EncoderInput::prepare(
    const audio::AudioBuffer& audio, std::uint32_t rate) {
    if (audio.channel_count() == 0) {
        return std::unexpected(audio::AudioError::invalid("no channels to write"));
    }
    std::optional<audio::AudioBuffer> pair;
    if (audio.channel_count() > 2) {
        pair = audio.stereo_pair();
    }
    const audio::AudioBuffer& two = pair ? *pair : audio;
    if (two.sample_rate() == rate) {
        // With `pair` empty the result only refers to the caller's buffer, which must therefore
        // outlive it.
        return EncoderInput(audio, std::move(pair));
    }
    auto resampled = VANTRO_TRY(dsp::resample(two, rate));
    return EncoderInput(audio, std::move(resampled));
}

}  // namespace codec
