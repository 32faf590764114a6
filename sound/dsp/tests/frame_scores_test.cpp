#include "sound/dsp/analysis/frame_scores.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace dsp {
namespace {

// Band levels for `frames` frames, all at `level`, and their prefix sums.
struct Levels {
    std::vector<float> levels;
    std::vector<double> prefix;

    Levels(std::uint64_t frames, float level) : levels(frames * SCORE_BANDS, level) { sum(); }

    void sum() {
        const std::uint64_t frames = levels.size() / SCORE_BANDS;
        prefix.assign((frames + 1) * SCORE_BANDS, 0.0);
        for (std::uint64_t a = 0; a < frames; ++a) {
            for (std::size_t b = 0; b < SCORE_BANDS; ++b) {
                prefix[(a + 1) * SCORE_BANDS + b] =
                    prefix[a * SCORE_BANDS + b] + levels[a * SCORE_BANDS + b];
            }
        }
    }

    BandLevels bands(std::uint64_t half_window, std::uint64_t length) const {
        const std::uint64_t frames = levels.size() / SCORE_BANDS;
        return {.levels = levels,
                .prefix = prefix,
                .half_window = half_window,
                .frames = frames,
                .length = length};
    }
};

TEST(FrameScores, AFrameStandsOutByItsFourLoudestBands) {
    Levels input(100, -40.0f);
    // Frame 50: four bands 20 dB up, one 30 dB up, the rest as before.
    for (const std::size_t b : {3, 7, 11, 40}) {
        input.levels[50 * SCORE_BANDS + b] = -20.0f;
    }
    input.levels[50 * SCORE_BANDS + 9] = -10.0f;
    input.sum();
    // h = 2: the mean covers frames 48 to 52, the frame itself included.
    const auto bands = input.bands(2, 100 * SCORE_FRAME);
    const float thirty = 30.0f - 30.0f / 5.0f;
    const float twenty = 20.0f - 20.0f / 5.0f;
    EXPECT_FLOAT_EQ(frame_score(bands, 50), (thirty + twenty + twenty + twenty) * 0.25f);
    // Its neighbour sits below the mean in five bands; the four largest
    // deviations are those of unchanged bands.
    EXPECT_EQ(frame_score(bands, 49), 0.0f);
    const auto scores = frame_scores(bands, 0, 100);
    ASSERT_EQ(scores.size(), 100u);
    EXPECT_EQ(scores[50], frame_score(bands, 50));
    EXPECT_EQ(scores[10], 0.0f);
}

TEST(FrameScores, EdgesAndQuietFramesScoreZero) {
    Levels input(10, -30.0f);
    for (std::size_t b = 0; b < SCORE_BANDS; ++b) {
        input.levels[b] = 0.0f;                      // frame 0, loud
        input.levels[9 * SCORE_BANDS + b] = 0.0f;    // the last frame, loud
        input.levels[5 * SCORE_BANDS + b] = -90.0f;  // quiet
    }
    input.sum();
    // The audio ends inside the last frame.
    const auto bands = input.bands(2, 9 * SCORE_FRAME + 100);
    EXPECT_EQ(frame_score(bands, 0), 0.0f);
    EXPECT_EQ(frame_score(bands, 9), 0.0f);
    EXPECT_EQ(frame_score(bands, 5), 0.0f);
    EXPECT_EQ(frame_score(bands, 12), 0.0f);
    // Near the start the mean covers frames 0 to a + h: frame 1 with h = 2
    // sees frames 0..3, one of them 30 dB up: a mean of -22.5 dB.
    EXPECT_FLOAT_EQ(frame_score(bands, 1), -7.5f);
    EXPECT_TRUE(frame_scores(bands, 5, 5).empty());
    EXPECT_EQ(frame_scores(bands, 8, 50).size(), 2u);
}

}  // namespace
}  // namespace dsp
