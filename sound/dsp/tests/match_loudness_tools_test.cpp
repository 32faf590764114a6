// Matched audio read by other meters: ffmpeg's ebur128 filter and a slow
// 32-times interpolation both find its true peak under the ceiling.

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/testing/tool_output/tool_output.hpp"
#include "sound/dsp/loudness/normalize.hpp"
#include "sound/dsp/synth_voice.hpp"
#include "sound/dsp/tests/reference_peak.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

constexpr std::uint32_t RATE = 48000;

// Bright material: noise over the whole band with struck chords, and
// loud clicks over quiet noise.
AudioBuffer bright_music(double seconds, std::uint32_t rate = RATE) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    Samples channels = {noise(frames, 11, 0.2f), noise(frames, 12, 0.2f)};
    const double chord[] = {220.0, 277.18, 329.63, 440.0, 1760.0};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double strike = std::exp(-std::fmod(t, 0.5) * 6.0);
        double tone = 0.0;
        for (const double hz : chord) {
            tone += std::sin(2.0 * std::numbers::pi * hz * t);
        }
        channels[0][i] += static_cast<float>(0.1 * tone * strike);
        channels[1][i] += static_cast<float>(0.08 * tone * strike);
    }
    return *AudioBuffer::create(rate, std::move(channels));
}

// Pink noise over the whole band (Paul Kellet's filter), each channel its
// own.
AudioBuffer pink_noise(std::uint32_t rate, std::size_t channels, double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    Samples out;
    for (std::size_t c = 0; c < channels; ++c) {
        std::vector<float> samples = noise(frames, 100 + static_cast<std::uint32_t>(c), 0.5f);
        std::array<double, 7> b{};
        for (float& white : samples) {
            b[0] = 0.99886 * b[0] + white * 0.0555179;
            b[1] = 0.99332 * b[1] + white * 0.0750759;
            b[2] = 0.96900 * b[2] + white * 0.1538520;
            b[3] = 0.86650 * b[3] + white * 0.3104856;
            b[4] = 0.55000 * b[4] + white * 0.5329522;
            b[5] = -0.7616 * b[5] - white * 0.0168980;
            const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362;
            b[6] = white * 0.115926;
            white = static_cast<float>(pink * 0.11);
        }
        out.push_back(std::move(samples));
    }
    return *AudioBuffer::create(rate, std::move(out));
}

// The voice of the speech generator, taken as sampled at `rate`.
AudioBuffer speech(std::uint32_t rate) {
    const AudioBuffer voice = *synth_voice(5.0, 140.0f, 7);
    return *AudioBuffer::create(
        rate, Samples{std::vector<float>(voice.channel(0).begin(), voice.channel(0).end())});
}

AudioBuffer clicks_over_noise(double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * RATE);
    Samples channels = {noise(frames, 13, 0.02f)};
    for (std::size_t i = RATE / 8; i < frames; i += RATE / 4) {
        channels[0][i] = 0.9f;
        channels[0][i + 1] = -0.9f;
    }
    return *AudioBuffer::create(RATE, std::move(channels));
}

// What ffmpeg's ebur128 filter reads of the buffer.
base::testing_support::Ebur128Reading ffmpeg_reading(const AudioBuffer& buffer) {
    const auto path =
        std::filesystem::temp_directory_path() / fmt::format("vantro-match-{}.f32", ::getpid());
    {
        const std::vector<float> samples = buffer.interleave();
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<std::streamsize>(samples.size() * sizeof(float)));
    }
    const auto reading = base::testing_support::ffmpeg_ebur128(
        fmt::format("-f f32le -ar {} -ac {} -i '{}'", buffer.sample_rate(), buffer.channel_count(),
                    path.string()));
    std::filesystem::remove(path);
    return reading;
}

// The true peak ffmpeg's ebur128 filter reads, in dBTP.
double ffmpeg_true_peak(const AudioBuffer& buffer) {
    return ffmpeg_reading(buffer).true_peak_dbtp;
}

// What sox makes of `effects` ("synth 3 pinknoise"), read back raw.
AudioBuffer made_by_sox(std::uint32_t rate, std::size_t channels, const std::string& effects) {
    const auto path =
        std::filesystem::temp_directory_path() / fmt::format("vantro-sox-{}.f32", ::getpid());
    base::testing_support::command_output(fmt::format("sox -D -n -t f32 -r {} -c {} '{}' {}", rate,
                                                      channels, path.string(), effects));
    std::ifstream file(path, std::ios::binary);
    std::vector<float> interleaved(std::filesystem::file_size(path) / sizeof(float));
    file.read(reinterpret_cast<char*>(interleaved.data()),
              static_cast<std::streamsize>(interleaved.size() * sizeof(float)));
    std::filesystem::remove(path);
    Samples out(channels, std::vector<float>(interleaved.size() / channels));
    for (std::size_t i = 0; i < interleaved.size(); ++i) {
        out[i % channels][i / channels] = interleaved[i];
    }
    return *AudioBuffer::create(rate, std::move(out));
}

TEST(MatchLoudnessByOtherMeters, TruePeakStaysUnderTheCeiling) {
    struct Case {
        const char* name;
        AudioBuffer buffer;
        double lufs;
        double ceiling;
    };
    const Case cases[] = {
        {"bright music to -14/-1", bright_music(5.0), -14.0, -1.0},
        {"bright music to -9/-2", bright_music(5.0), -9.0, -2.0},
        {"clicks over noise to -23/-1", clicks_over_noise(5.0), -23.0, -1.0},
    };
    for (const auto& [name, original, lufs, ceiling] : cases) {
        SCOPED_TRACE(name);
        AudioBuffer buffer = original;
        const auto matched = match_loudness(buffer, lufs, ceiling);
        ASSERT_TRUE(matched.has_value() && matched->has_value());
        // ffmpeg prints a tenth of a dB.
        EXPECT_LE(ffmpeg_true_peak(buffer), ceiling);
        for (std::size_t c = 0; c < buffer.channel_count(); ++c) {
            EXPECT_LE(db(reference_true_peak(buffer.channel(c))), ceiling + 0.01)
                << "channel " << c;
        }
    }
}

// Loud targets make the limiter work hard on every kind of material; the
// peaks stay a margin under the ceiling, which ffmpeg (printing tenths) and
// the slow reference both see.
TEST(MatchLoudnessByOtherMeters, TruePeakHoldsAMarginAtBothRates) {
    constexpr double CEILING = -1.0;
    for (const std::uint32_t rate : {44100u, 48000u}) {
        struct Case {
            const char* name;
            AudioBuffer buffer;
            double lufs;
        };
        const Case cases[] = {
            {"bright music", bright_music(3.0, rate), -6.0},
            {"speech", speech(rate), -9.0},
            {"stereo pink noise", pink_noise(rate, 2, 3.0), -9.0},
            {"5.1 pink noise", pink_noise(rate, 6, 3.0), -8.0},
        };
        for (const auto& [name, original, lufs] : cases) {
            SCOPED_TRACE(fmt::format("{} at {} Hz", name, rate));
            AudioBuffer buffer = original;
            const auto matched = match_loudness(buffer, lufs, CEILING);
            ASSERT_TRUE(matched.has_value() && matched->has_value());
            EXPECT_LE(ffmpeg_true_peak(buffer), CEILING - 0.05);
            for (std::size_t c = 0; c < buffer.channel_count(); ++c) {
                EXPECT_LE(db(reference_true_peak(buffer.channel(c))), CEILING - 0.05)
                    << "channel " << c;
            }
        }
    }
}

// Pink noise as sox makes it, whose peaks need no limiting at -14 LUFS,
// lands on the target by ffmpeg's meter in 5.1 as in stereo, and the match
// says it reached it.
TEST(MatchLoudnessByOtherMeters, SurroundNoiseLandsOnItsTargetAsStereoDoes) {
    constexpr double TARGET = -14.0;
    for (const std::uint32_t rate : {44100u, 48000u}) {
        for (const std::size_t channels : {2u, 6u}) {
            SCOPED_TRACE(fmt::format("{} channels at {} Hz", channels, rate));
            AudioBuffer buffer = made_by_sox(rate, channels, "synth 3 pinknoise gain -6");
            const auto matched = match_loudness_closely(buffer, TARGET, -1.0);
            ASSERT_TRUE(matched.has_value() && matched->has_value());
            EXPECT_FALSE((*matched)->held_by_ceiling);
            EXPECT_NEAR((*matched)->lufs, TARGET, 0.1);
            const auto read = ffmpeg_reading(buffer);
            EXPECT_NEAR(read.integrated_lufs, TARGET, 0.1);
            EXPECT_NEAR(read.integrated_lufs, (*matched)->lufs, 0.1);
            EXPECT_LE(read.true_peak_dbtp, -1.1);
        }
    }
}

}  // namespace
}  // namespace dsp
