/*
 * Works out each click sample from its absolute frame number alone and adds it to what the buffers
 * hold. No state is kept between calls, so a grid rendered in pieces of any length gives the same
 * clicks as one long call.
 */
#include "sound/engine/click.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

struct Beat {
    double angular_frequency = 0.0;
    double amplitude = 0.0;
};
constexpr Beat ACCENT{11058.406140636072, 1.0};     // 2π × 1760 Hz
constexpr Beat OTHER_BEAT{8293.804605477053, 0.6};  // 2π × 1320 Hz
constexpr double CLICK_SECONDS = 0.03;
constexpr double DECAY_SECONDS = 0.006;

// Converting a double outside the integer's range is undefined, so large values saturate, and
// negatives and NaN become 0.
std::uint64_t beat_number(double beat) {
    constexpr double largest = 18446744073709551615.0;
    if (!(beat > 0.0)) {
        return 0;
    }
    return beat >= largest ? std::numeric_limits<std::uint64_t>::max()
                           : static_cast<std::uint64_t>(beat);
}

}  // namespace

void render_click(const ClickConfig& click, std::uint32_t sample_rate, std::uint64_t f0,
                  std::span<float> left, std::span<float> right) {
    const double bpm =
        std::isfinite(click.bpm) ? std::clamp(static_cast<double>(click.bpm), 20.0, 300.0) : 120.0;
    const std::uint64_t beats = std::max<std::uint8_t>(click.beats_per_bar, 1);
    const double rate = sample_rate;
    const double frames_per_beat = 60.0 * rate / bpm;
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double x = static_cast<double>(f0 + i);
        const double beat = std::floor(x / frames_per_beat);
        // Seconds since the beat began: at 48 kHz and 120 bpm a beat is 24000 frames, so frame
        // 24480 is 0.01 s into beat 1.
        const double t = (x - frames_per_beat * beat) / rate;
        // Written as a negation so that a NaN time, as from a zero sample rate, is skipped too.
        if (!(t < CLICK_SECONDS)) {
            continue;
        }
        const Beat& kind = beat_number(beat) % beats == 0 ? ACCENT : OTHER_BEAT;
        const double v =
            std::sin(kind.angular_frequency * t) * std::exp(t / -DECAY_SECONDS) * kind.amplitude;
        const float sample = static_cast<float>(v) * click.volume;
        left[i] += sample;
        right[i] += sample;
    }
}

}  // namespace engine
