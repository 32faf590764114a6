/*
 * Edits a time and frequency box of synthetic audio through edit_region and compares the result
 * with signals whose content is known in advance. Most tests mix a 1000 Hz and a 5000 Hz tone,
 * edit one second in the middle, and measure from 1.2 to 1.8 s, away from the edges of the box.
 * Since edit_region changes its buffer in place, each test works on a fresh or copied buffer. Some
 * checks allow a small error, while others demand exact equality to pin down which samples may
 * change and which arguments mean the same.
 */
#include "sound/dsp/repair/region_edit.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

constexpr std::uint32_t RATE = 48000;
constexpr std::uint64_t SECOND = RATE;

// The second input must be at least as long as the first, which sets the length.
std::vector<float> sum(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        out[i] = a[i] + b[i];
    }
    return out;
}

// Returns a view, so the samples must outlive it. From 1.2 to 1.8 s is 28800 frames starting at
// frame 57600.
std::span<const float> between(std::span<const float> x, double from_s, double to_s) {
    const auto from = static_cast<std::size_t>(from_s * RATE);
    return x.subspan(from, static_cast<std::size_t>(to_s * RATE) - from);
}

double rms_difference(std::span<const float> a, std::span<const float> b) {
    std::vector<float> difference(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference[i] = a[i] - b[i];
    }
    return rms(difference);
}

// The tones are kept apart so that a test can compare an edited mix with either one alone.
// Together they peak at 0.8 at most, below full scale.
struct TwoTones {
    std::vector<float> low = sine(1000.0, 0.4f, 3 * SECOND);
    std::vector<float> high = sine(5000.0, 0.4f, 3 * SECOND);
    AudioBuffer buffer() const { return *AudioBuffer::create(RATE, {sum(low, high)}); }
};

const Region LOW_TONE_BOX{.start = SECOND, .end = 2 * SECOND, .low_hz = 800.0f, .high_hz = 1200.0f};

TEST(RegionEdit, RemoveTakesATonesOutOfTheBoxAndLeavesTheOther) {
    const TwoTones tones;
    AudioBuffer buffer = tones.buffer();
    const AudioBuffer before = buffer;
    ASSERT_TRUE(edit_region(buffer, LOW_TONE_BOX, box_shape(), RegionOp::Remove, 0.0f).has_value());
    const auto out = buffer.channel(0);
    // Inside the box only the high tone is left, within 0.5 dB.
    const auto inside = between(out, 1.2, 1.8);
    EXPECT_LT(std::abs(db(rms(inside) / rms(between(tones.high, 1.2, 1.8)))), 0.5);
    // A level match alone would accept a shifted tone, so this compares sample by sample. The
    // bound of 0.004 is about 1.4 % of the tone's RMS of 0.283.
    EXPECT_LT(rms_difference(inside, between(tones.high, 1.2, 1.8)), 0.01 * 0.4);
    // Nothing is written beyond 1024 samples from the outer frame centres:
    // the first at the start, the last at the first multiple of 256 from
    // 4096 before the start that reaches the end.
    const std::size_t first_centre = SECOND;
    // Centres run from 48000 - 4096 = 43904 in steps of 256. The 204th step gives 96128, the first
    // at or past 96000, hence the extra 128.
    const std::size_t last_centre = 2 * SECOND + 128;
    const auto original = before.channel(0);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + first_centre - 1024, original.begin()));
    // Only 24 samples further on the output must already differ, which keeps the limit above
    // tight: an edit that began much later would fail here.
    EXPECT_FALSE(std::equal(out.begin(), out.begin() + first_centre - 1000, original.begin()));
    EXPECT_TRUE(std::equal(out.begin() + last_centre + 1024, out.end(),
                           original.begin() + last_centre + 1024));
}

TEST(RegionEdit, QuieterLowersByTheAmountWhateverItsSign) {
    const TwoTones tones;
    const auto quieter = [&](float amount_db) {
        AudioBuffer buffer = tones.buffer();
        EXPECT_TRUE(edit_region(buffer, LOW_TONE_BOX, box_shape(), RegionOp::Quieter, amount_db)
                        .has_value());
        return buffer;
    };
    EXPECT_EQ(quieter(6.0f), quieter(-6.0f));
    AudioBuffer removed = tones.buffer();
    ASSERT_TRUE(
        edit_region(removed, LOW_TONE_BOX, box_shape(), RegionOp::Remove, 0.0f).has_value());
    // As a gain, 144 dB down is about 6.3e-8. The comparison is exact, so this amount must give
    // the very samples that Remove gives.
    EXPECT_EQ(quieter(144.0f), removed);

    const AudioBuffer unchanged = quieter(0.0f);
    // A small bound instead of equality leaves room for rounding when nothing is lowered.
    EXPECT_LT(rms_difference(unchanged.channel(0), tones.buffer().channel(0)), 1e-6);

    // 6 dB less of the low tone in the box: the rest is the high tone.
    const AudioBuffer lowered = quieter(6.0f);
    // Taking the untouched high tone away leaves the lowered low tone plus any error. The expected
    // -6.02 dB is a gain of one half; 6 dB is a gain of 0.501, and the tolerance covers both.
    std::vector<float> residue(lowered.frames());
    for (std::size_t i = 0; i < residue.size(); ++i) {
        residue[i] = lowered.channel(0)[i] - tones.high[i];
    }
    EXPECT_NEAR(db(rms(between(residue, 1.2, 1.8)) / rms(between(tones.low, 1.2, 1.8))), -6.02,
                0.1);
}

TEST(RegionEdit, KeepOnlyClearsEverythingButTheBand) {
    const TwoTones tones;
    AudioBuffer kept = tones.buffer();
    const Region band{.start = SECOND, .end = 2 * SECOND, .low_hz = 4000.0f, .high_hz = 6000.0f};
    ASSERT_TRUE(edit_region(kept, band, box_shape(), RegionOp::KeepOnly, 0.0f).has_value());
    EXPECT_LT(rms_difference(between(kept.channel(0), 1.2, 1.8), between(tones.high, 1.2, 1.8)),
              0.01 * 0.4);

    AudioBuffer everything = tones.buffer();
    // The band reaches from 0 to half the sample rate, so no frequency lies outside it to be
    // cleared. The whole buffer is compared, including the edges of the region.
    const Region full{.start = SECOND, .end = 2 * SECOND, .low_hz = 0.0f, .high_hz = 24000.0f};
    ASSERT_TRUE(edit_region(everything, full, box_shape(), RegionOp::KeepOnly, 0.0f).has_value());
    EXPECT_LT(rms_difference(everything.channel(0), tones.buffer().channel(0)), 1e-6);
}

TEST(RegionEdit, RepairPullsABurstDownToItsSurroundings) {
    std::vector<float> samples = noise(3 * SECOND, 21, 0.02f);
    // Raises 100 ms of the noise from a peak of 0.02 to 0.2, so the RMS goes from about 0.0115 to
    // 0.115.
    for (std::uint64_t i = SECOND; i < SECOND + 4800; ++i) {
        samples[i] *= 10.0f;
    }
    AudioBuffer buffer = *AudioBuffer::create(RATE, {samples});
    const Region burst{.start = SECOND, .end = SECOND + 4800, .low_hz = 0.0f, .high_hz = 24000.0f};
    ASSERT_TRUE(edit_region(buffer, burst, box_shape(), RegionOp::Repair, 0.0f).has_value());
    // The spectra it pulls towards come from frames whose windows reach a
    // quarter into the burst, so it lands between the two levels.
    const double around = rms(between(samples, 0.5, 0.9));
    const double loud = rms(std::span(samples).subspan(SECOND, 4800));
    const double repaired = rms(buffer.channel(0).subspan(SECOND, 4800));
    EXPECT_LT(repaired, 0.5 * loud);
    EXPECT_GT(repaired, around);
}

TEST(RegionEdit, ShapeWeightsAreHeldWithinZeroAndOne) {
    const TwoTones tones;
    // Removes with the same weight at every point, whatever time and frequency the shape is asked
    // about.
    const auto with_weight = [&](float weight) {
        AudioBuffer buffer = tones.buffer();
        EXPECT_TRUE(edit_region(
                        buffer, LOW_TONE_BOX, [weight](std::uint64_t, float) { return weight; },
                        RegionOp::Remove, 0.0f)
                        .has_value());
        return buffer;
    };
    const AudioBuffer none = with_weight(0.0f);
    EXPECT_EQ(with_weight(std::nanf("")), none);
    // Infinity counts as 0, like a weight that is not a number, and is not clamped to 1 as the
    // finite 7 is below.
    EXPECT_EQ(with_weight(INFINITY), none);
    EXPECT_EQ(with_weight(-2.0f), none);
    EXPECT_EQ(with_weight(7.0f), with_weight(1.0f));
}

TEST(RegionEdit, TheMaskChoosesChannels) {
    const TwoTones tones;
    const auto mixed = sum(tones.low, tones.high);
    // One entry per channel: 0 leaves the channel alone, 1 edits it.
    const std::vector<std::uint8_t> second_only{0, 1};
    AudioBuffer buffer = *AudioBuffer::create(RATE, {mixed, mixed});
    ASSERT_TRUE(edit_region(buffer, LOW_TONE_BOX, box_shape(), RegionOp::Remove, 0.0f, second_only)
                    .has_value());
    // Both channels start with the same samples, so the mask alone can account for a difference
    // between them.
    EXPECT_EQ(buffer.channels()[0], mixed);
    EXPECT_NE(buffer.channels()[1], mixed);
}

TEST(RegionEdit, EmptyRegionsAreRefused) {
    const AudioBuffer input = *AudioBuffer::create(RATE, {noise(1000, 2)});
    // In turn: no length, an end before the start, and a start at frame 1000, just past the last
    // frame of the buffer. Each must also leave the buffer as it was.
    const Region refused[] = {
        {.start = 10, .end = 10, .low_hz = 0.0f, .high_hz = 1000.0f},
        {.start = 20, .end = 10, .low_hz = 0.0f, .high_hz = 1000.0f},
        {.start = 1000, .end = 2000, .low_hz = 0.0f, .high_hz = 1000.0f},
    };
    for (const auto& region : refused) {
        AudioBuffer buffer = input;
        EXPECT_EQ(edit_region(buffer, region, box_shape(), RegionOp::Remove, 0.0f).error(),
                  AudioError::invalid("empty region"));
        EXPECT_EQ(buffer, input);
    }
    // Here the region itself is valid, but a buffer without audio has nothing for it to cover, so
    // the same error is expected.
    AudioBuffer none;
    EXPECT_EQ(edit_region(none, LOW_TONE_BOX, box_shape(), RegionOp::Remove, 0.0f).error(),
              AudioError::invalid("empty region"));
}

}  // namespace
}  // namespace dsp
