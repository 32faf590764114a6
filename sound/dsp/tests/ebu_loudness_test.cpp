// The EBU test signals of Tech 3341 (loudness) and Tech 3342 (loudness
// range), made by sox, and the true-peak sines of Tech 3341, measured as
// the editor measures a file.

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/testing/tool_output/tool_output.hpp"
#include "sound/dsp/loudness/loudness.hpp"

namespace dsp {
namespace {

constexpr std::uint32_t RATE = 48000;

// One stretch of a 1 kHz sine at a level (dBFS, peak) in every channel.
struct Segment {
    double seconds;
    double dbfs;
};

// sox writes raw 32-bit float frames; the segments follow one another.
AudioBuffer sox_sines(const std::vector<Segment>& segments, std::size_t channels = 2,
                      const std::string& remix = {}) {
    std::string command = "(";
    for (const Segment& segment : segments) {
        command += fmt::format("sox -r {} -c {} -n -t f32 - synth {} sine 1000 gain {} {} && ",
                               RATE, channels, segment.seconds, segment.dbfs,
                               remix.empty() ? "" : "remix " + remix);
    }
    command += "true)";
    const std::string bytes = base::testing_support::command_output(command);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return *AudioBuffer::from_interleaved(RATE, channels, samples);
}

struct IntegratedCase {
    const char* name;
    std::vector<Segment> segments;
    double lufs;
};

TEST(EbuLoudness, Tech3341IntegratedLoudnessWithinATenthOfAnLu) {
    const std::vector<IntegratedCase> cases = {
        {"case 1", {{20, -23}}, -23},
        {"case 2", {{20, -33}}, -33},
        {"case 3", {{10, -36}, {60, -23}, {10, -36}}, -23},
        {"case 4", {{10, -72}, {10, -36}, {60, -23}, {10, -36}, {10, -72}}, -23},
        {"case 5", {{20, -26}, {20.1, -20}, {20, -26}}, -23},
    };
    for (const auto& [name, segments, lufs] : cases) {
        SCOPED_TRACE(name);
        const auto stats = analyze_loudness(sox_sines(segments));
        ASSERT_TRUE(stats.has_value());
        ASSERT_TRUE(stats->integrated_lufs.has_value());
        EXPECT_NEAR(*stats->integrated_lufs, lufs, 0.1);
    }
}

TEST(EbuLoudness, Tech3341FiveChannelCaseWeighsTheSurrounds) {
    // Case 6: L and R at -28 dBFS, C at -24 dBFS, Ls and Rs at -30 dBFS.
    const auto gain = [](double dbfs) { return std::pow(10.0, dbfs / 20.0); };
    const std::string remix =
        fmt::format("1v{0} 2v{0} 3v{1} 4v{2} 5v{2}", gain(-28), gain(-24), gain(-30));
    const auto stats = analyze_loudness(sox_sines({{20, 0}}, 5, remix));
    ASSERT_TRUE(stats.has_value());
    ASSERT_TRUE(stats->integrated_lufs.has_value());
    EXPECT_NEAR(*stats->integrated_lufs, -23.0, 0.1);
}

struct RangeCase {
    const char* name;
    std::vector<Segment> segments;
    double range_lu;
};

TEST(EbuLoudness, Tech3342LoudnessRangeWithinOneLu) {
    const std::vector<RangeCase> cases = {
        {"case 1", {{20, -20}, {20, -30}}, 10},
        {"case 2", {{20, -20}, {20, -15}}, 5},
        {"case 3", {{20, -40}, {20, -20}}, 20},
        {"case 4", {{20, -50}, {20, -35}, {20, -20}, {20, -35}, {20, -50}}, 15},
    };
    for (const auto& [name, segments, range_lu] : cases) {
        SCOPED_TRACE(name);
        const auto stats = analyze_loudness(sox_sines(segments));
        ASSERT_TRUE(stats.has_value());
        ASSERT_TRUE(stats->loudness_range_lu.has_value());
        EXPECT_NEAR(*stats->loudness_range_lu, range_lu, 1.0);
    }
}

// A 12 kHz sine at -6 dBFS: four samples a cycle, so away from 0° phase no
// sample lands on the crest and only oversampling finds it.
AudioBuffer sine_at_phase(double degrees) {
    std::vector<float> samples(RATE * 2);
    const double phase = degrees * std::numbers::pi / 180.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(
            0.5 *
            std::sin(2.0 * std::numbers::pi * 12000.0 * static_cast<double>(i) / RATE + phase));
    }
    return *AudioBuffer::create(RATE, {samples, samples});
}

TEST(EbuLoudness, TruePeakOfTwelveKilohertzAtEveryPhase) {
    for (const double degrees : {0.0, 45.0, 60.0}) {
        SCOPED_TRACE(degrees);
        const AudioBuffer buffer = sine_at_phase(degrees);
        const auto true_peak = true_peak_db(buffer);
        ASSERT_TRUE(true_peak.has_value());
        EXPECT_GE(*true_peak, -6.4f);
        EXPECT_LE(*true_peak, -5.8f);
        const auto stats = analyze_loudness(buffer);
        ASSERT_TRUE(stats.has_value());
        EXPECT_EQ(stats->true_peak_dbtp, *true_peak);
        EXPECT_GE(stats->true_peak_dbtp, stats->peak_db);
    }
}

}  // namespace
}  // namespace dsp
