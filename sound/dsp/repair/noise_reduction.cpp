#include "sound/dsp/repair/noise_reduction.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "base/par.hpp"
#include "sound/dsp/fft/stft.hpp"
#include "sound/dsp/writable_channels.hpp"

namespace dsp {
namespace {

using Result = std::expected<void, AudioError>;

bool all_finite(std::span<const float> values) {
    return std::ranges::all_of(values, [](float v) { return std::isfinite(v); });
}

// A float truncated to a bin index: 0 below zero or for not-a-number,
// saturating above.
std::uint64_t saturated_index(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 18446744073709551616.0f) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(value);
}

// What every frame of every channel shares, derived once per call.
struct Shaping {
    float floor = 1.0f;
    float smoothing = 0.0f;
    float sensitivity = 1.0f;
    std::uint64_t first_reduced_bin = 0;
};

Shaping shaping_of(const NoiseReductionParams& params, float cutoff_hz, std::uint32_t rate) {
    // A setting that is not a number would turn every gain into one; it
    // acts as its default instead.
    const NoiseReductionParams defaults;
    const float reduction =
        std::abs(std::isnan(params.reduction_db) ? defaults.reduction_db : params.reduction_db);
    const float smoothing = std::isnan(params.smoothing) ? defaults.smoothing : params.smoothing;
    const float cutoff = std::fmax(cutoff_hz, 0.0f);
    return {
        .floor = reduction >= 144.0f ? 0.0f : std::pow(10.0f, -reduction / 20.0f),
        .smoothing = std::min(0.98f, std::max(0.0f, smoothing)),
        .sensitivity = std::isnan(params.sensitivity) ? defaults.sensitivity : params.sensitivity,
        .first_reduced_bin =
            saturated_index(cutoff / static_cast<float>(rate) * static_cast<float>(NOISE_FFT_SIZE)),
    };
}

// Power subtraction of the scaled noise, held above the floor; a silent bin
// with no noise also gets the floor.
float raw_gain(float magnitude, float noise, const Shaping& shaping) {
    const float scaled_noise = noise * shaping.sensitivity;
    if (magnitude <= scaled_noise) {
        return shaping.floor;
    }
    // fmax: a noise value that is not a number gives the floor, not a gain
    // that would spread through the frame.
    const float ratio = scaled_noise / magnitude;
    return std::fmax(std::sqrt(1.0f - ratio * ratio), shaping.floor);
}

// The reduction of one channel, run as one job of the pool.
class ChannelReduction {
public:
    ChannelReduction(const Stft& stft, const Shaping& shaping)
        : stft_(stft),
          shaping_(shaping),
          buffers_(stft.make_buffers()),
          previous_(stft.bins(), 1.0f),
          gains_(stft.bins(), 1.0f),
          magnitudes_(stft.bins(), 0.0f),
          noise_(stft.bins(), 0.0f) {}

    void run(std::span<float> samples, const NoiseRows& rows) {
        // Written back as it goes, so a channel costs one frame's span of
        // accumulators rather than two floats a sample.
        RollingOverlapAdd synthesis(stft_, samples);
        const std::uint64_t frames = stft_.frame_count(samples.size());
        for (std::uint64_t frame = 0; frame < frames; ++frame) {
            synthesis.reach(frame);
            // A frame the transform refused, or one holding a value that is
            // not finite, adds nothing: its neighbours rebuild the samples
            // around it, and the noise floor does not learn from it.
            if (!stft_.analyse(samples, frame, buffers_)) {
                continue;
            }
            bin_magnitudes(buffers_.bins, magnitudes_);
            if (!all_finite(magnitudes_)) {
                continue;
            }
            rows(frame, magnitudes_, noise_);
            smooth_gains_over_time();
            apply_gains_smoothed_over_frequency();
            std::swap(previous_, gains_);
            (void)synthesis.add(frame, buffers_);
        }
        synthesis.finish();
    }

private:
    void smooth_gains_over_time() {
        const float s = shaping_.smoothing;
        for (std::size_t b = 0; b < gains_.size(); ++b) {
            const float g = b < shaping_.first_reduced_bin
                                ? 1.0f
                                : raw_gain(magnitudes_[b], noise_[b], shaping_);
            gains_[b] = s * previous_[b] + (1.0f - s) * g;
        }
    }

    // Only the spectrum sees the smoothing across bins; the next frame
    // carries on from the gains smoothed over time alone.
    void apply_gains_smoothed_over_frequency() {
        const std::size_t last = gains_.size() - 1;
        for (std::size_t b = 0; b <= last; ++b) {
            const float below = gains_[b == 0 ? 0 : b - 1];
            const float above = gains_[std::min(b + 1, last)];
            buffers_.bins[b] *= (2.0f * gains_[b] + below + above) * 0.25f;
        }
    }

    const Stft& stft_;
    const Shaping& shaping_;
    StftBuffers buffers_;
    std::vector<float> previous_;
    std::vector<float> gains_;
    std::vector<float> magnitudes_;
    std::vector<float> noise_;
};

}  // namespace

NoiseProvider fixed_noise(std::vector<float> magnitudes) {
    auto shared = std::make_shared<const std::vector<float>>(std::move(magnitudes));
    return [shared](std::size_t) -> NoiseRows {
        return [shared](std::uint64_t, std::span<const float>, std::span<float> noise) {
            std::copy_n(shared->begin(), std::min(shared->size(), noise.size()), noise.begin());
        };
    };
}

NoiseProvider tracked_noise(std::uint32_t sample_rate) {
    return [sample_rate](std::size_t) -> NoiseRows {
        return [tracker = std::make_shared<NoiseFloorTracker>(sample_rate)](
                   std::uint64_t, std::span<const float> magnitudes, std::span<float> noise) {
            const auto floor = tracker->next(magnitudes);
            std::copy_n(floor.begin(), std::min(floor.size(), noise.size()), noise.begin());
        };
    };
}

NoiseFloorTracker::NoiseFloorTracker(std::uint32_t sample_rate)
    : rise_(rise_per_frame(sample_rate)),
      floor_(NOISE_BINS, std::numeric_limits<float>::max()),
      smoothed_(NOISE_BINS, 0.0f) {}

float NoiseFloorTracker::rise_per_frame(std::uint32_t sample_rate) {
    const float rate = static_cast<float>(std::max<std::uint32_t>(sample_rate, 1));
    return std::pow(10.0f, 0.15f / (rate * 0.001953125f));
}

std::span<const float> NoiseFloorTracker::next(std::span<const float> magnitudes) {
    for (std::size_t b = 0; b < floor_.size() && b < magnitudes.size(); ++b) {
        smoothed_[b] = 0.3f * magnitudes[b] + 0.7f * smoothed_[b];
        // The first frame's product overflows to infinity, so the floor
        // starts on the smoothed magnitude.
        floor_[b] = std::min(floor_[b] * rise_, std::max(smoothed_[b], 9.99999972e-10f));
    }
    return floor_;
}

Result reduce_noise(AudioBuffer& buffer, const NoiseReductionParams& params, float cutoff_hz,
                    const NoiseProvider& provider) {
    if (buffer.channel_count() == 0) {
        return {};
    }
    const auto stft = VANTRO_TRY(Stft::create(NOISE_FFT_SIZE, NOISE_HOP));
    const Shaping shaping = shaping_of(params, cutoff_hz, buffer.sample_rate());
    const auto channels = writable_channels(buffer);
    base::par::for_each(0, channels.size(), [&](std::size_t c) {
        ChannelReduction(stft, shaping).run(channels[c], provider(c));
    });
    return {};
}

Result adaptive_noise_reduction(AudioBuffer& buffer, const NoiseReductionParams& params,
                                float cutoff_hz) {
    return reduce_noise(buffer, params, cutoff_hz, tracked_noise(buffer.sample_rate()));
}

std::expected<NoiseProfile, AudioError> learn_noise_profile(const AudioBuffer& noise) {
    const std::uint64_t length = noise.frames();
    if (noise.channel_count() == 0 || length < NOISE_FFT_SIZE) {
        return std::unexpected(AudioError::invalid("too short to learn noise from"));
    }
    const auto stft = VANTRO_TRY(Stft::create(NOISE_FFT_SIZE, NOISE_HOP));
    std::vector<double> sums(NOISE_BINS, 0.0);
    std::vector<float> magnitudes(NOISE_BINS);
    std::uint64_t counted = 0;
    auto buffers = stft.make_buffers();
    for (const auto& channel : noise.channels()) {
        for (std::uint64_t frame = 1; (frame + 1) * NOISE_HOP <= length; ++frame) {
            if (!stft.analyse(channel, frame, buffers)) {
                continue;
            }
            bin_magnitudes(buffers.bins, magnitudes);
            if (!all_finite(magnitudes)) {
                continue;
            }
            for (std::size_t b = 0; b < NOISE_BINS; ++b) {
                sums[b] += magnitudes[b];
            }
            ++counted;
        }
    }
    if (counted == 0) {
        return std::unexpected(AudioError::invalid("too short to learn noise from"));
    }
    NoiseProfile profile{
        .magnitudes = std::vector<float>(NOISE_BINS),
        .fft_size = NOISE_FFT_SIZE,
        .sample_rate = noise.sample_rate(),
        .seconds = static_cast<float>(static_cast<double>(length) /
                                      static_cast<double>(std::max(noise.sample_rate(), 1u))),
    };
    for (std::size_t b = 0; b < NOISE_BINS; ++b) {
        profile.magnitudes[b] = static_cast<float>(sums[b] / static_cast<double>(counted));
    }
    return profile;
}

}  // namespace dsp
