#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "sound/buffer/audio_error.hpp"

namespace dsp {

using audio::AudioError;

// What a meter is asked to measure. Histogram accumulation keeps block
// energies in a fixed-size histogram, so memory stays the same however long
// the audio is.
struct MeterCaps {
    bool momentary = false;
    bool short_term = false;
    bool integrated = false;
    bool loudness_range = false;
    bool true_peak = false;
    bool histogram = false;

    static constexpr MeterCaps all() { return {true, true, true, true, true, true}; }
    static constexpr MeterCaps integrated_only() { return {.integrated = true, .histogram = true}; }
    static constexpr MeterCaps true_peak_only() { return {.true_peak = true}; }
};

// An EBU R128 (ITU-R BS.1770) meter fed with planar 32-bit float frames.
//
// Loudness is measured over all channels together, weighted by where each
// channel's speaker stands (`speaker_layout`); peaks are measured by one
// meter per channel, so the costly true-peak oversampling of the channels
// runs side by side on the work-stealing pool.
// Samples that are not finite are measured as silence: one stray NaN must
// not make the rest of the audio unmeasurable.
class LoudnessMeter {
public:
    // Fails for channel counts and rates the meter cannot work at, with the
    // meter's own text.
    static std::expected<LoudnessMeter, AudioError> create(std::size_t channels,
                                                           std::uint32_t sample_rate,
                                                           MeterCaps caps);

    LoudnessMeter(LoudnessMeter&&) noexcept;
    LoudnessMeter& operator=(LoudnessMeter&&) noexcept;
    ~LoudnessMeter();

    // One slice per channel, all of one length, added in blocks of
    // `block_frames` (the last may be shorter; 0 adds the span as one block) as if each block were
    // added by itself, in order. The measurements of the whole span run side by side on the pool,
    // one for the loudness and one per channel's peaks, so that the pool is entered once and not
    // once per block.
    std::expected<void, AudioError> add_frames(std::span<const std::span<const float>> channels,
                                               std::uint64_t block_frames);

    // LUFS; minus infinity when nothing was loud enough to be gated in.
    std::expected<double, AudioError> integrated_loudness() const;
    // LU.
    std::expected<double, AudioError> loudness_range() const;
    // Linear (1.0 is 0 dBTP), never below the channel's sample peak.
    std::expected<double, AudioError> true_peak(std::size_t channel) const;

private:
    struct State;
    explicit LoudnessMeter(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

// Where the speaker of each channel stands, which sets its weight in the
// loudness (1.41 for surround and side channels, 0 for low-frequency
// effects, 1 for the rest). Mono and stereo are left and right; more
// channels follow the order of WAV files of that count: 3 L R C, 4 L R Ls Rs,
// 5 L R C Ls Rs, 6 L R C LFE Ls Rs, 7 L R C LFE Cs Ls Rs (Ls Rs at the
// sides), 8 L R C LFE Lb Rb Ls Rs (Lb Rb at the back, Ls Rs at the sides).
// Channels past the eighth count as front channels.
enum class Speaker : std::uint8_t {
    LowFrequency,
    Left,
    Right,
    Centre,
    LeftSurround,
    RightSurround,
    LeftBack,
    RightBack,
    BackCentre,
};

std::vector<Speaker> speaker_layout(std::size_t channels);

}  // namespace dsp
