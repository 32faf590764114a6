#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace dsp {

// Frames of 512 samples measured in 48 bands.
inline constexpr std::uint64_t SCORE_FRAME = 512;
inline constexpr std::size_t SCORE_BANDS = 48;

// What the stand-out scores are computed from.
struct BandLevels {
    // dB, 48 a frame, frame-major: band b of frame a at a * 48 + b.
    std::span<const float> levels;
    // 48 a row, one row more than frames: row 0 zeros, row a + 1 = row a
    // plus frame a's levels.
    std::span<const double> prefix;
    // Frames on each side that make up the local mean.
    std::uint64_t half_window = 2;
    std::uint64_t frames = 0;
    // Samples of the audio the frames were cut from.
    std::uint64_t length = 0;
};

// How far, in dB, frame a's four most prominent bands rise above their local
// mean (frames a - h ..= a + h, within the audio): the mean of the four
// largest deviations. Bands below -80 dB deviate by 0. Frame 0 and frames
// that do not lie wholly inside the audio score 0, as does a frame past the
// levels given.
float frame_score(const BandLevels& bands, std::uint64_t frame);

// The scores of frames first..last (last exclusive, at most the frame
// count), frames in parallel on the pool.
std::vector<float> frame_scores(const BandLevels& bands, std::uint64_t first, std::uint64_t last);

}  // namespace dsp
