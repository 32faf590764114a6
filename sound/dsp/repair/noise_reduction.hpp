#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <vector>

#include "sound/buffer/sample_buffer.hpp"

namespace dsp {

using audio::AudioBuffer;
using audio::AudioError;

// Every noise reduction and noise print works on this transform shape.
inline constexpr std::uint64_t NOISE_FFT_SIZE = 2048;
inline constexpr std::uint64_t NOISE_HOP = 512;
inline constexpr std::size_t NOISE_BINS = NOISE_FFT_SIZE / 2 + 1;

// A learned noise print: the mean magnitude of every bin over the frames of
// a noise-only selection and all its channels.
struct NoiseProfile {
    std::vector<float> magnitudes;
    std::uint64_t fft_size = NOISE_FFT_SIZE;
    std::uint32_t sample_rate = 0;
    float seconds = 0.0f;

    // Whether the reduction can use it. The rate is not compared: a print
    // taken at another rate is applied bin for bin.
    bool fits() const { return fft_size == NOISE_FFT_SIZE && magnitudes.size() == NOISE_BINS; }
};

struct NoiseReductionParams {
    // The largest reduction; 10^(-|reduction_db| / 20) is the gain floor.
    float reduction_db = 15.0f;
    // Factor on the noise magnitude before the signal is compared with it.
    float sensitivity = 1.5f;
    // Weight of the previous frame's gain, held within 0..0.98.
    float smoothing = 0.5f;
    friend bool operator==(const NoiseReductionParams&, const NoiseReductionParams&) = default;
};

// The noise magnitudes of one channel: called once per frame, in frame
// order, with the frame's bin magnitudes; fills `noise` (one value a bin).
// Frames the transform could not measure are skipped.
using NoiseRows = std::function<void(std::uint64_t frame, std::span<const float> magnitudes,
                                     std::span<float> noise)>;

// Makes the rows of one channel. Each channel's job calls it once, possibly
// at the same time as other channels' jobs, and keeps what it returns.
using NoiseProvider = std::function<NoiseRows(std::size_t channel)>;

// The same magnitudes for every frame and channel (a profile's).
NoiseProvider fixed_noise(std::vector<float> magnitudes);

// A noise floor followed in each channel from the audio itself.
NoiseProvider tracked_noise(std::uint32_t sample_rate);

// Follows the noise floor of one channel frame by frame: a smoothed
// magnitude per bin that the floor may fall to at once but climb towards by
// at most 3 dB of amplitude per second of audio. Each row is computed from
// the previous one, so the reduction asks for them as it goes instead of
// keeping a whole channel's track.
class NoiseFloorTracker {
public:
    explicit NoiseFloorTracker(std::uint32_t sample_rate);

    // The factor by which the floor may rise from one frame to the next.
    static float rise_per_frame(std::uint32_t sample_rate);

    // Takes the next frame's magnitudes and returns that frame's floor.
    std::span<const float> next(std::span<const float> magnitudes);

private:
    float rise_;
    std::vector<float> floor_;
    std::vector<float> smoothed_;
};

// Lowers, bin by bin and frame by frame, what is not clearly above the
// noise: power subtraction of the scaled noise held above the gain floor,
// smoothed over time and across neighbouring bins. Bins below `cutoff_hz`
// (0: none) keep their level. Channels run in parallel on the pool. The
// buffer changes in place; a buffer without channels is left alone.
std::expected<void, AudioError> reduce_noise(AudioBuffer& buffer,
                                             const NoiseReductionParams& params, float cutoff_hz,
                                             const NoiseProvider& provider);

// `reduce_noise` against a floor tracked in each channel.
std::expected<void, AudioError> adaptive_noise_reduction(AudioBuffer& buffer,
                                                         const NoiseReductionParams& params,
                                                         float cutoff_hz);

// Learns a profile from noise-only audio: the mean magnitude over all
// channels and over the frames from the second on that end at most a hop
// past the audio (the edge frames, mostly zeros, would pull the print
// down). Fails with "too short to learn noise from" without channels or
// below 2048 frames.
std::expected<NoiseProfile, AudioError> learn_noise_profile(const AudioBuffer& noise);

}  // namespace dsp
