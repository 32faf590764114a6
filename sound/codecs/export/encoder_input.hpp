#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "sound/buffer/audio_error.hpp"
#include "sound/buffer/sample_buffer.hpp"

namespace codec {

// What the lossy encoders (Opus, MP3, AAC) take: at most two channels (the
// first two of a wider buffer) at the rate the encoder runs at. The caller's
// buffer is used as it is when it already fits, so ten minutes of audio are
// not copied for nothing.
class EncoderInput {
public:
    // Takes the stereo pair of more than two channels and resamples to
    // `rate` when the buffer's rate differs; a resampler error is returned,
    // and a buffer without channels is refused.
    static std::expected<EncoderInput, audio::AudioError> prepare(const audio::AudioBuffer& audio,
                                                                  std::uint32_t rate);

    const audio::AudioBuffer& audio() const { return converted_ ? *converted_ : source_; }

private:
    EncoderInput(const audio::AudioBuffer& source, std::optional<audio::AudioBuffer> converted)
        : source_(source), converted_(std::move(converted)) {}

    const audio::AudioBuffer& source_;
    std::optional<audio::AudioBuffer> converted_;
};

}  // namespace codec
