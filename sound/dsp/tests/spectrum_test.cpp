/*
 * Runs analyze_spectrum on channels built from sines, noise or zeros and checks the answer, which
 * is either an error or size / 2 + 1 levels in dB. The tone tests share one setup: bin 64 of a
 * 4096 point transform at 48 kHz, which is 750 Hz, so the tone makes exactly 64 periods in a
 * frame. Silence reads exactly -160 dB, and the framing test uses that floor to tell whether a
 * frame touched the tone.
 */
#include "sound/dsp/analysis/spectrum.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

const AudioError BAD_SIZE = AudioError::invalid("FFT size must be a power of two from 64 to 65536");

TEST(Spectrum, SizesArePowersOfTwoFrom64To65536) {
    const std::vector<std::vector<float>> channels{noise(1000, 1)};
    // 32 and 131072 are powers of two just outside the range; 1000 and 4095 lie inside it but are
    // no powers of two.
    for (const std::uint64_t size : {0ull, 32ull, 1000ull, 131072ull, 4095ull}) {
        EXPECT_EQ(analyze_spectrum(channels, size).error(), BAD_SIZE) << size;
    }
    for (const std::uint64_t size : {64ull, 4096ull, 65536ull}) {
        const auto levels = analyze_spectrum(channels, size);
        ASSERT_TRUE(levels.has_value()) << size;
        EXPECT_EQ(levels->size(), size / 2 + 1);
    }
}

TEST(Spectrum, SilenceAndNoChannelsReadTheFloor) {
    const std::vector<std::vector<float>> silence{std::vector<float>(10000, 0.0f)};
    const std::vector<std::vector<float>> none;
    for (const auto& channels : {silence, none}) {
        const auto levels = analyze_spectrum(channels, 4096);
        ASSERT_TRUE(levels.has_value());
        EXPECT_EQ(*levels, std::vector<float>(2049, -160.0f));
    }
}

TEST(Spectrum, ASineAtABinCentreReadsItsAmplitude) {
    // Bin 64 of 4096 at 48 kHz; 0.5 is -6.02 dB.
    const double hz = 64.0 * 48000.0 / 4096.0;
    const std::vector<std::vector<float>> channels{sine(hz, 0.5f, 48000)};
    const auto levels = analyze_spectrum(channels, 4096);
    ASSERT_TRUE(levels.has_value());
    EXPECT_NEAR((*levels)[64], -6.02, 0.01);
    // The tone repeats exactly within a frame, so next to nothing of it leaks 136 bins away.
    EXPECT_LT((*levels)[200], -100.0f);
}

TEST(Spectrum, ChannelsAreAveragedTogether) {
    const double hz = 64.0 * 48000.0 / 4096.0;
    const auto tone = sine(hz, 0.5f, 10000);
    const std::vector<std::vector<float>> alone{tone};
    const std::vector<std::vector<float>> with_silence{tone, std::vector<float>(10000, 0.0f)};
    const auto one = analyze_spectrum(alone, 4096);
    const auto two = analyze_spectrum(with_silence, 4096);
    ASSERT_TRUE(one && two);
    // Averaging the tone with a silent channel halves its amplitude, and 20 log10(0.5) is -6.02
    // dB. Averaging powers instead would take off 3.01 dB.
    EXPECT_NEAR((*one)[64] - (*two)[64], 6.02, 0.01);
}

TEST(Spectrum, FramesLieWithinTheAudioOrOneIsPadded) {
    // 10000 samples with 4096 points: frames at 0, 2048 and 4096, the last
    // ending at 8191. A frame at 6144 would run past the audio.
    const double hz = 64.0 * 48000.0 / 4096.0;
    const auto tone = sine(hz, 0.5f, 10000);
    const auto from = [&](std::size_t start) {
        std::vector<float> late(10000, 0.0f);
        std::copy(tone.begin() + static_cast<std::ptrdiff_t>(start), tone.end(),
                  late.begin() + static_cast<std::ptrdiff_t>(start));
        const std::vector<std::vector<float>> channels{late};
        return (*analyze_spectrum(channels, 4096))[64];
    };
    // A tone that starts at 8192 begins one sample after the last frame ends, so the level is the
    // exact floor. Started at 8000 it puts 192 samples into that frame, enough to lift bin 64.
    EXPECT_EQ(from(8192), -160.0f);
    EXPECT_GT(from(8000), -80.0f);

    // Shorter than one frame: padded with zeros, the full bin count.
    const std::vector<std::vector<float>> short_channels{sine(hz, 0.5f, 1000)};
    const auto padded = analyze_spectrum(short_channels, 4096);
    ASSERT_TRUE(padded.has_value());
    EXPECT_EQ(padded->size(), 2049u);
    EXPECT_GT((*padded)[64], -40.0f);
}

}  // namespace
}  // namespace dsp
