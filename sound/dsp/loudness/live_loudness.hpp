#pragma once
// The loudness of what plays, measured while it plays: EBU R128 momentary
// (400 ms), short-term (3 s) and gated integrated loudness of two
// channels. The integrated measurement is kept as a histogram, so memory
// stays the same however long playback runs. Used on one thread.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sound/buffer/audio_error.hpp"

namespace dsp {

using audio::AudioError;

class LiveLoudness {
public:
    // Fails for a rate the meter cannot work at, with the meter's text.
    static std::expected<LiveLoudness, AudioError> create(std::uint32_t sample_rate);

    LiveLoudness(LiveLoudness&&) noexcept;
    LiveLoudness& operator=(LiveLoudness&&) noexcept;
    ~LiveLoudness();

    // Whole frames of interleaved left and right samples; a trailing odd
    // value is ignored, samples that are not finite count as silence.
    void add_interleaved(std::span<const float> samples);

    // LUFS; none while less than the window has been measured, and none
    // when the value is not finite (silence).
    std::optional<double> momentary() const;
    std::optional<double> short_term() const;
    std::optional<double> integrated() const;

private:
    struct State;
    LiveLoudness(std::unique_ptr<State> state, std::uint32_t sample_rate);

    std::unique_ptr<State> state_;
    std::vector<float> scratch_;
    std::uint64_t frames_ = 0;
    std::uint32_t sample_rate_;
};

}  // namespace dsp
