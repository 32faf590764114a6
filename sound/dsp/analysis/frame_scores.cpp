/*
 * Scores how far a frame's most prominent bands stand out from the same bands in the frames around
 * it. Means come from the difference of two prefix rows, so a wide window costs no more than a
 * narrow one. frame_scores clips its range and gives each frame to frame_score, which only reads
 * the shared levels, so the order of frames does not matter.
 */
#include "sound/dsp/analysis/frame_scores.hpp"

#include <algorithm>
#include <array>
#include <compare>
#include <functional>

#include "base/par.hpp"

namespace dsp {
namespace {

constexpr float QUIETEST_BAND_DB = -80.0f;

// Whether the inputs hold frame a's levels and the prefix rows it reads.
bool measured(const BandLevels& bands, std::uint64_t frame) {
    return frame < bands.frames && (frame + 1) * SCORE_BANDS <= bands.levels.size() &&
           (bands.frames + 1) * SCORE_BANDS <= bands.prefix.size();
}

}  // namespace

float frame_score(const BandLevels& bands, std::uint64_t frame) {
    if (frame == 0 || frame * SCORE_FRAME + SCORE_FRAME > bands.length || !measured(bands, frame)) {
        return 0.0f;
    }
    const std::uint64_t lo = frame - std::min(bands.half_window, frame);
    // The window shrinks at the ends: with half_window 2 and 100 frames, frame 1 gives lo 0 and hi
    // 4, and the mean divides by 4, not 5.
    const std::uint64_t hi = std::min(frame + bands.half_window + 1, bands.frames);
    const double count = static_cast<double>(hi - lo);
    std::array<float, SCORE_BANDS> deviations{};
    for (std::size_t b = 0; b < SCORE_BANDS; ++b) {
        const float level = bands.levels[frame * SCORE_BANDS + b];
        if (!(level >= QUIETEST_BAND_DB)) {
            continue;  // below the quietest band that counts, or not a number
        }
        const double sum = bands.prefix[hi * SCORE_BANDS + b] - bands.prefix[lo * SCORE_BANDS + b];
        deviations[b] = level - static_cast<float>(sum / count);
    }
    // A total order, since a NaN from the prefix sums would break the ordering that sort requires
    // of a plain comparison.
    std::ranges::sort(deviations, [](float a, float b) {
        return std::strong_order(a, b) == std::strong_ordering::greater;
    });
    return (deviations[0] + deviations[1] + deviations[2] + deviations[3]) * 0.25f;
}

std::vector<float> frame_scores(const BandLevels& bands, std::uint64_t first, std::uint64_t last) {
    last = std::min(last, bands.frames);
    if (first >= last) {
        return {};
    }
    std::vector<float> scores(last - first, 0.0f);
    base::par::for_each(0, scores.size(),
                        [&](std::size_t i) { scores[i] = frame_score(bands, first + i); });
    return scores;
}

}  // namespace dsp
