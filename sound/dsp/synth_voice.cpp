/*
 * Builds a speech-like signal one sample at a time from a running phase, three harmonics and
 * seeded noise. The duration becomes a frame count, and the seed sets the syllable length, the
 * starting angle of the pitch drift and the noise. Phase and noise state carry over from sample to
 * sample, so the loop must run in order.
 */
#include "sound/dsp/synth_voice.hpp"

#include <cmath>
#include <vector>

namespace dsp {
namespace {

constexpr double RATE = 48000.0;
constexpr float PI = 3.14159274f;
constexpr float TWO_PI = 6.28318548f;

float frac(float x) {
    return x - std::trunc(x);
}

std::uint64_t frame_count(double duration_seconds) {
    const double frames = std::round(duration_seconds * RATE);
    // NaN fails this comparison just as a negative count does, so neither reaches the cast.
    return frames > 0.0 ? static_cast<std::uint64_t>(frames) : 0;
}

// One harmonic near a formant, weighted down by the square root of its number.
struct Harmonic {
    float number;
    float weight;
};

Harmonic harmonic_near(float formant_hz, float fundamental_hz) {
    // At 120 Hz, 700 / 120 rounds to harmonic 6 with weight 2.45. The floor of 1 keeps a
    // fundamental above twice the formant from giving number 0 and a division by zero.
    const float number = std::fmax(std::round(formant_hz / fundamental_hz), 1.0f);
    return {number, std::sqrt(number)};
}

class Xorshift {
public:
    explicit Xorshift(std::uint32_t seed) : state_(seed) {}

    // Uniform in -1 .. 1.
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ >> 8) * 1.1920929e-7f - 1.0f;
    }

private:
    std::uint32_t state_;
};

}  // namespace

std::expected<AudioBuffer, AudioError> synth_voice(double duration_seconds, float pitch_hz,
                                                   std::uint32_t seed) {
    if (duration_seconds > 86400.0) {
        return std::unexpected(AudioError::invalid("duration out of range"));
    }
    std::vector<float> samples(static_cast<std::size_t>(frame_count(duration_seconds)));

    // Seed 7 leaves 2, so a syllable lasts 0.20 s; the range is 0.18 to 0.22 s.
    const float syllable_period = static_cast<float>(seed % 5) * 0.01f + 0.18f;
    const float drift_phase = static_cast<float>(static_cast<std::int32_t>(seed));
    const float fundamental = std::fmax(pitch_hz, 1.0f);
    const Harmonic h1 = harmonic_near(700.0f, fundamental);
    const Harmonic h2 = harmonic_near(1200.0f, fundamental);
    const Harmonic h3 = harmonic_near(2500.0f, fundamental);

    float phase = 0.0f;
    Xorshift noise(seed);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float t = static_cast<float>(i) / 48000.0f;
        float envelope = 0.0f;
        if (frac(t / 2.6f) < 0.8f) {
            const float swell = std::sin(PI * frac(t / syllable_period));
            envelope = 0.25f * (swell * swell);
        }
        phase = phase + (1.0f + 0.04f * std::sin(3.1f * t + drift_phase)) * pitch_hz / 48000.0f;
        // Whole harmonic numbers make this wrap seamless: each sine has the same value at phase 0
        // and at phase 1.
        phase = frac(phase);
        const float voice = std::sin(TWO_PI * phase * h1.number) / h1.weight +
                            0.5f * std::sin(TWO_PI * phase * h2.number) / h2.weight +
                            0.25f * std::sin(TWO_PI * phase * h3.number) / h3.weight;
        samples[i] = 0.004f * noise.next() + voice * envelope;
    }
    return AudioBuffer::create(48000, {std::move(samples)});
}

}  // namespace dsp
