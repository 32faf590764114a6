// Matched audio read by other meters: ffmpeg's ebur128 filter and a slow
// 32-times interpolation both find its true peak at or under the ceiling.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/testing/tool_output.hpp"
#include "sound/dsp/loudness/normalize.hpp"
#include "sound/dsp/tests/reference_peak.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

constexpr std::uint32_t RATE = 48000;

// Bright material: noise over the whole band with struck chords, and
// loud clicks over quiet noise.
AudioBuffer bright_music(double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * RATE);
    Samples channels = {noise(frames, 11, 0.2f), noise(frames, 12, 0.2f)};
    const double chord[] = {220.0, 277.18, 329.63, 440.0, 1760.0};
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double strike = std::exp(-std::fmod(t, 0.5) * 6.0);
        double tone = 0.0;
        for (const double hz : chord) {
            tone += std::sin(2.0 * std::numbers::pi * hz * t);
        }
        channels[0][i] += static_cast<float>(0.1 * tone * strike);
        channels[1][i] += static_cast<float>(0.08 * tone * strike);
    }
    return *AudioBuffer::create(RATE, std::move(channels));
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

// The true peak ffmpeg's ebur128 filter reads, in dBTP.
double ffmpeg_true_peak(const AudioBuffer& buffer) {
    const auto path =
        std::filesystem::temp_directory_path() / fmt::format("vantro-match-{}.f32", ::getpid());
    {
        const std::vector<float> samples = buffer.interleave();
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<std::streamsize>(samples.size() * sizeof(float)));
    }
    const std::string output = base::testing_support::command_output(fmt::format(
        "ffmpeg -hide_banner -nostats -f f32le -ar {} -ac {} -i '{}' -af ebur128=peak=true "
        "-f null - 2>&1",
        RATE, buffer.channel_count(), path.string()));
    std::filesystem::remove(path);
    const std::regex peak_line(R"(Peak:\s+(-?[0-9.]+|-inf) dBFS)");
    double peak = 1e9;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), peak_line);
         it != std::sregex_iterator(); ++it) {
        peak = std::stod((*it)[1].str());  // the summary's reading comes last
    }
    return peak;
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

}  // namespace
}  // namespace dsp
