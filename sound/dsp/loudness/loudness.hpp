#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "sound/buffer/sample_buffer.hpp"
#include "sound/dsp/loudness/loudness_meter.hpp"

namespace dsp {

using audio::AudioBuffer;

// What one channel contributes to the statistics. Samples that are not a
// number count in none of the fields (but still in the sample count).
struct ChannelSums {
    double sum = 0.0;
    double sum_of_squares = 0.0;
    float peak = 0.0f;
    std::uint64_t clipped = 0;

    friend bool operator==(const ChannelSums&, const ChannelSums&) = default;
};

// The loudness statistics of a buffer. The optional fields are present only
// when finite.
struct LoudnessStats {
    std::optional<double> integrated_lufs;
    std::optional<double> loudness_range_lu;
    std::vector<float> dc_offset;  // mean sample value, per channel
    float peak_db = -160.0f;       // dBFS
    float true_peak_dbtp = -160.0f;
    float rms_db = -160.0f;  // over all channels, dBFS
    float clipped_percent = 0.0f;
};

// A magnitude counts as clipped from this level on.
inline constexpr float CLIP_LEVEL = 0.999f;

// 20·log10(v) in single precision, exactly -160 at or below 1e-8.
float level_db(float magnitude);
float level_db(double magnitude);

ChannelSums channel_sums(std::span<const float> samples);

// Integrated loudness, loudness range, peaks, RMS, DC offset and clipping of
// the whole buffer. A buffer without channels gives the levels of silence;
// fails only when the meter refuses the rate or the channel count.
std::expected<LoudnessStats, AudioError> analyze_loudness(const AudioBuffer& buffer);

// A meter fed with the whole buffer, for the caller to read what it asked
// for. Fails with "no channels" for a buffer without channels.
std::expected<LoudnessMeter, AudioError> measure_loudness(const AudioBuffer& buffer,
                                                          MeterCaps caps);

// The integrated loudness in LUFS; none for audio that cannot be measured
// (silence, or less than the 400 ms of one gating block).
std::expected<std::optional<double>, AudioError> integrated_loudness(const AudioBuffer& buffer);

// The largest true peak over all channels, in dBTP; never below the sample
// peak. Fails with "no channels" for a buffer without channels.
std::expected<float, AudioError> true_peak_db(const AudioBuffer& buffer);

}  // namespace dsp
