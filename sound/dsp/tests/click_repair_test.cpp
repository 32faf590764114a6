/*
 * Checks the repair of clicks and of clipped peaks, first on the bare functions and then through
 * apply_step, which adds its own handling of threshold, gain and sensitivity. Each test damages a
 * known signal, repairs it in place and compares it with the clean original or an expected copy.
 * The functions work on spans over the caller's vectors, so a copy has to be taken before the call
 * wherever the damaged signal is needed later.
 */
#include "sound/dsp/repair/click_repair.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "sound/dsp/steps/process_step.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

// The length of a sets the loop, so b must be at least as long.
double largest_difference(std::span<const float> a, std::span<const float> b) {
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        largest = std::max(largest, static_cast<double>(std::abs(a[i] - b[i])));
    }
    return largest;
}

double rms_difference(std::span<const float> a, std::span<const float> b) {
    std::vector<float> difference(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference[i] = a[i] - b[i];
    }
    return rms(difference);
}

// The span refers to the caller's vector, so the repair lands in samples itself and the return
// value is the number of clicks found.
std::uint64_t clicks_in(std::vector<float>& samples, float k) {
    std::vector<std::span<float>> channels{samples};
    return remove_clicks(channels, k);
}

TEST(HermiteFill, FollowsACubicExactly) {
    // The bridge of a gap in a straight line is that line.
    std::vector<float> line(20);
    for (std::size_t i = 0; i < line.size(); ++i) {
        line[i] = 0.1f * static_cast<float>(i);
    }
    std::vector<float> gap = line;
    for (std::size_t i = 5; i <= 12; ++i) {
        gap[i] = 9.0f;
    }
    // Both ends are inclusive, matching the loop above. The value 9.0 lies far off the line, which
    // tops out at 1.9, so a sample left unfilled would miss the bound by a wide margin.
    hermite_fill(gap, 5, 12);
    EXPECT_LT(largest_difference(gap, line), 1e-5);
    // Gaps without two good samples on each side are left alone.
    std::vector<float> edge = {9.0f, 9.0f, 9.0f, 9.0f};
    // Of four samples, a gap at 1 has one good sample before it and a gap at 2 has one after it,
    // so each fails on a different side.
    hermite_fill(edge, 1, 1);
    hermite_fill(edge, 2, 2);
    EXPECT_EQ(edge, (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
}

TEST(RemoveClicks, ASpikeInSilenceBecomesSilence) {
    std::vector<float> samples = impulse(500, 0.9f, 1000);
    EXPECT_EQ(clicks_in(samples, 9.0f), 1u);
    // The bridge rests on neighbours that are all zero, so the result is exactly zero and needs no
    // tolerance.
    EXPECT_EQ(samples, std::vector<float>(1000, 0.0f));
}

TEST(RemoveClicks, ClicksInASineAreFoundAndRepaired) {
    const auto clean = sine(440.0, 0.5f, 48000);
    std::vector<float> clicked = clean;
    const std::size_t positions[] = {3000, 9001, 17500, 30333, 41000};
    for (const auto at : positions) {
        // Each click covers two neighbouring samples in opposite directions and must still be
        // counted once, giving 5 in all.
        clicked[at] += 0.3f;
        clicked[at + 1] -= 0.2f;
    }
    std::vector<float> repaired = clicked;
    EXPECT_EQ(clicks_in(repaired, 9.0f), std::size(positions));
    // Shows that the damage is really there, so that the small difference after the repair means
    // something.
    EXPECT_GT(largest_difference(clicked, clean), 0.2);
    EXPECT_LT(largest_difference(repaired, clean), 2e-3);
}

TEST(RemoveClicks, LongBurstsAndEdgeClicks) {
    // A burst whose second difference stays high for 300 samples is sound.
    std::vector<float> burst(4000, 0.0f);
    for (std::size_t i = 1000; i < 1300; ++i) {
        // The alternating sign gives a second difference of 0.5 + 2 * 0.5 + 0.5 = 2.0 inside the
        // burst, far above that of silence.
        burst[i] = (i % 2 == 0) ? 0.5f : -0.5f;
    }
    const std::vector<float> before = burst;
    EXPECT_EQ(clicks_in(burst, 9.0f), 0u);
    EXPECT_EQ(burst, before);
    // A click in the last two samples is counted but cannot be bridged.
    std::vector<float> end = impulse(998, 0.9f, 1000);
    EXPECT_EQ(clicks_in(end, 9.0f), 1u);
    EXPECT_EQ(end[998], 0.9f);
    // Channels under eight samples are left alone.
    std::vector<float> tiny = impulse(3, 0.9f, 7);
    EXPECT_EQ(clicks_in(tiny, 4.0f), 0u);
}

TEST(RepairClipping, RebuildsClippedPeaksCloserToTheOriginal) {
    const auto original = sine(440.0, 1.0f, 48000);
    std::vector<float> clipped = original;
    for (float& s : clipped) {
        s = std::clamp(s, -0.8f, 0.8f);
    }
    std::vector<float> repaired = clipped;
    std::vector<std::span<float>> channels{repaired};
    // The threshold is 0.97 * 0.8, a little under the flat tops, so they count as clipped. A 440
    // Hz sine has 880 crests in this second, which leaves the bound of 400 plenty of room.
    EXPECT_GT(repair_clipping(channels, 0.776f), 400u);
    EXPECT_LT(rms_difference(repaired, original), 0.25 * rms_difference(clipped, original));
    EXPECT_LT(largest_difference(repaired, original), 0.5 * largest_difference(clipped, original));
    // The clipped signal stops at 0.8, so a peak above 0.95 can come from rebuilt crests alone.
    EXPECT_GT(peak(repaired), 0.95);
}

TEST(RepairClipping, SingleSamplesAndShortChannelsStay) {
    // One sample passes 0.9 on its own, and a lone sample is taken as a real peak, not as a flat
    // top.
    std::vector<float> single = {0.0f, 0.1f, 0.2f, 1.0f, 0.2f, 0.1f, 0.0f, 0.0f};
    const std::vector<float> before = single;
    std::vector<std::span<float>> channels{single};
    EXPECT_EQ(repair_clipping(channels, 0.9f), 0u);
    EXPECT_EQ(single, before);
    std::vector<float> tiny = {1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<std::span<float>> short_channels{tiny};
    EXPECT_EQ(repair_clipping(short_channels, 0.5f), 0u);
}

TEST(RepairClippingStep, RepairsThenLowersByTheGainWhateverItsSign) {
    const auto original = sine(440.0, 1.0f, 4800);
    std::vector<float> clipped = original;
    for (float& s : clipped) {
        s = std::clamp(s, -0.8f, 0.8f);
    }
    std::vector<float> expected = clipped;
    std::vector<std::span<float>> channels{expected};
    // The step's 0.97 is relative to the signal's peak, 0.8 here, so the same repair by hand needs
    // 0.776.
    repair_clipping(channels, 0.8f * 0.97f);
    for (float& s : expected) {
        s *= std::pow(10.0f, -3.0f / 20.0f);
    }
    // Both signs must give a factor of about 0.708: a positive setting lowers the level too, which
    // leaves headroom for the rebuilt peaks.
    for (const float gain_db : {-3.0f, 3.0f}) {
        AudioBuffer buffer = *AudioBuffer::create(48000, {clipped});
        ASSERT_TRUE(apply_step(buffer, step::RepairClipping{0.97f, gain_db}).has_value());
        EXPECT_EQ(buffer.channels()[0], expected);
    }
    AudioBuffer silenced = *AudioBuffer::create(48000, {clipped});
    // As a plain factor -144 dB would leave about 6e-8, so the exact zero shows that this setting
    // mutes.
    ASSERT_TRUE(apply_step(silenced, step::RepairClipping{0.97f, -144.0f}).has_value());
    EXPECT_EQ(peak(silenced.channel(0)), 0.0);
    // A silent buffer gets no gain either.
    AudioBuffer silent = AudioBuffer::silent(48000, 2, 100);
    ASSERT_TRUE(apply_step(silent, step::RepairClipping{}).has_value());
    EXPECT_EQ(silent, AudioBuffer::silent(48000, 2, 100));
}

TEST(RemoveClicksStep, SensitivityIsHeldWithinOneAndTen) {
    // A spike that sensitivity 10 (k = 4) finds and sensitivity 1 (k = 13)
    // does not, over a sine whose own second difference sets the threshold.
    const auto clean = sine(3000.0, 0.9f, 8192);
    std::vector<float> clicked = clean;
    clicked[4000] += 0.25f;
    // Each run starts from a fresh copy of the clicked signal, so repairs do not add up between
    // calls.
    const auto run = [&](float sensitivity) {
        AudioBuffer buffer = *AudioBuffer::create(48000, {clicked});
        EXPECT_TRUE(apply_step(buffer, step::RemoveClicks{sensitivity}).has_value());
        return buffer.channels()[0];
    };
    EXPECT_EQ(run(20.0f), run(10.0f));
    EXPECT_EQ(run(0.0f), run(1.0f));
    // These two checks give the equalities above their meaning: the two ends of the scale behave
    // differently on this spike.
    EXPECT_EQ(run(1.0f), clicked);
    EXPECT_NE(run(10.0f), clicked);
}

}  // namespace
}  // namespace dsp
