/*
 * Builds audio from alternating loud and quiet stretches, shortens its pauses with apply_step, and
 * checks lengths and samples exactly. A plain second implementation, shortened_in_place, takes its
 * runs from quiet_runs and cuts them one at a time; the step must match it bit for bit. Because
 * both may rest on quiet_runs, one test also checks the runs themselves against positions written
 * out by hand. The remaining tests cover keeping nothing and a threshold that is not a number.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "sound/dsp/steps/process_step.hpp"
#include "sound/dsp/steps/shorten_silences.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

constexpr std::uint32_t RATE = 48000;
constexpr std::uint64_t MS = RATE / 1000;

// Quiet and loud stretches one after another, in milliseconds; the loud
// ones are noise at about -6 dBFS, the quiet ones a hiss at about -66 dBFS.
AudioBuffer pattern(const std::vector<std::pair<bool, std::uint64_t>>& stretches,
                    std::size_t channels = 2) {
    Samples samples(channels);
    // The seed moves on for every part, so channels and stretches differ and a cut at the wrong
    // place changes the samples.
    std::uint32_t seed = 1;
    for (const auto& [loud, length] : stretches) {
        for (auto& channel : samples) {
            const auto part = noise(length * MS, seed++, loud ? 0.5f : 0.0005f);
            channel.insert(channel.end(), part.begin(), part.end());
        }
    }
    return *AudioBuffer::create(RATE, std::move(samples));
}

constexpr bool LOUD = true;
constexpr bool QUIET = false;

// The cuts made as written down first: from the last run to the first,
// each removed from the working channels in place.
AudioBuffer shortened_in_place(const AudioBuffer& buffer, const step::ShortenSilences& settings) {
    const float level = db_to_gain(settings.threshold_db);
    // A pause must be at least as long as what is kept, and at least 1 ms. fmax returns its other
    // argument when one is not a number, so a NaN in keep_ms leaves min_ms in force.
    const float min_ms = std::fmax(std::fmax(settings.min_ms, settings.keep_ms), 1.0f);
    const auto min_frames = static_cast<std::uint64_t>(min_ms * RATE / 1000.0f);
    // NaN and negative values keep nothing. The fraction is dropped: 0.03 ms is 1.44 frames, so
    // one is kept.
    const auto kept =
        static_cast<std::uint64_t>(RATE * std::fmax(settings.keep_ms, 0.0f) / 1000.0f);
    const std::uint64_t head = kept / 2;
    // The tail takes the odd frame: keeping 1 gives a head of 0 and a tail of 1.
    const std::uint64_t tail = kept - head;
    auto runs = quiet_runs(buffer, level, min_frames);
    AudioBuffer::Channels channels = buffer.channels();
    // Going backwards, each erase moves only samples behind the runs still to come, so their
    // positions stay valid.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const std::uint64_t cut_from = run->start + head;
        // The positions are unsigned, so a tail longer than run->end would wrap around without
        // this test.
        const std::uint64_t cut_to = tail > run->end ? 0 : run->end - tail;
        if (cut_from >= cut_to) {
            continue;
        }
        // At most 5 ms, or 240 frames, and no longer than the head or tail. For the run from 72000
        // to 168000 with 9600 frames kept, the cut goes from 76800 to 163200 and x is 240. A head
        // of 0 means no crossfade.
        const std::uint64_t x = std::min({head, run->end - cut_to, std::uint64_t{RATE / 200}});
        for (auto& y : channels) {
            // The last x frames of the head fade into the x frames just before cut_to. The index
            // must rise: if the cut is shorter than x the two ranges overlap, and each frame is
            // then read before it is overwritten.
            for (std::uint64_t i = 0; i < x; ++i) {
                const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(x);
                // The squares of the two sine gains add up to one, so unrelated noise keeps its
                // power through the fade.
                y[cut_from - x + i] =
                    std::sin(std::numbers::pi_v<float> / 2.0f *
                             std::min(1.0f, std::max(0.0f, 1.0f - t))) *
                        y[cut_from - x + i] +
                    std::sin(std::numbers::pi_v<float> / 2.0f * std::min(1.0f, t)) *
                        y[cut_to - x + i];
            }
            y.erase(y.begin() + static_cast<std::ptrdiff_t>(cut_from),
                    y.begin() + static_cast<std::ptrdiff_t>(cut_to));
        }
    }
    return *AudioBuffer::create(RATE, std::move(channels));
}

TEST(ShortenSilences, LongPausesShrinkToWhatIsKept) {
    const AudioBuffer original = pattern(
        {{QUIET, 1000}, {LOUD, 500}, {QUIET, 2000}, {LOUD, 500}, {QUIET, 300}, {LOUD, 500}});
    const step::ShortenSilences settings{
        .threshold_db = -40.0f, .min_ms = 500.0f, .keep_ms = 200.0f};
    // Runs include their start and exclude their end. The 300 ms pause is below the minimum of 500
    // ms and is not listed.
    EXPECT_EQ(quiet_runs(original, db_to_gain(-40.0f), 500 * MS),
              (std::vector<QuietRun>{{0, 1000 * MS}, {1500 * MS, 3500 * MS}}));

    AudioBuffer buffer = original;
    ASSERT_TRUE(apply_step(buffer, settings).has_value());
    // The quiet start and the 2 s pause keep 100 ms at each end; the 300 ms
    // pause stays.
    EXPECT_EQ(buffer.frames(), (200 + 500 + 200 + 500 + 300 + 500) * MS);
    EXPECT_EQ(buffer, shortened_in_place(original, settings));
    // Before the 2 s pause's 5 ms crossfade, the audio is untouched.
    const std::uint64_t fade_end = (200 + 500 + 100) * MS;
    const std::uint64_t fade_start = fade_end - 5 * MS;
    for (std::size_t c = 0; c < 2; ++c) {
        // The first pause lost 800 ms, so 800 ms in the output is 1600 ms in the original.
        EXPECT_EQ(buffer.channel(c)[fade_start - 1],
                  original.channel(c)[(1000 + 500 + 100) * MS - 5 * MS - 1]);
        EXPECT_NE(buffer.channel(c)[fade_start],
                  original.channel(c)[(1000 + 500 + 100) * MS - 5 * MS]);
        // After the fade the output continues at 3400 ms of the original, 100 ms before the pause
        // ends.
        EXPECT_EQ(buffer.channel(c)[fade_end], original.channel(c)[(1000 + 500 + 2000 - 100) * MS]);
    }
}

TEST(ShortenSilences, KeepingNothingCutsPausesOutWithoutACrossfade) {
    const AudioBuffer original = pattern({{LOUD, 300}, {QUIET, 700}, {LOUD, 400}, {QUIET, 600}});
    AudioBuffer buffer = original;
    ASSERT_TRUE(apply_step(buffer, step::ShortenSilences{.keep_ms = 0.0f}).has_value());
    // With no head there is nothing to fade, so the result is just the two loud parts joined, from
    // 0 to 300 ms and from 1000 to 1400 ms.
    AudioBuffer expected = original.slice(0, 300 * MS);
    ASSERT_TRUE(
        expected.splice(300 * MS, 300 * MS, original.slice(1000 * MS, 1400 * MS)).has_value());
    EXPECT_EQ(buffer, expected);
}

TEST(ShortenSilences, OnePassGivesWhatCuttingRunByRunGives) {
    // A fixed seed keeps the lengths the same from run to run.
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint64_t> length(1, 600);
    std::vector<std::pair<bool, std::uint64_t>> stretches;
    for (int i = 0; i < 120; ++i) {
        stretches.emplace_back(i % 2 == 0, length(random));
    }
    const AudioBuffer original = pattern(stretches, 3);
    // These cover no kept audio, a single frame, less than the minimum pause, more than it, more
    // than the longest stretch of 600 ms so that no cut is made, and NaN.
    for (const float keep_ms :
         {0.0f, 0.03f, 37.0f, 200.0f, 1000.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(keep_ms);
        const step::ShortenSilences settings{
            .threshold_db = -40.0f, .min_ms = 150.0f, .keep_ms = keep_ms};
        AudioBuffer buffer = original;
        ASSERT_TRUE(apply_step(buffer, settings).has_value());
        EXPECT_EQ(buffer, shortened_in_place(original, settings));
    }
}

TEST(ShortenSilences, ThresholdThatIsNotANumberCutsOnlyDigitalSilence) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    AudioBuffer hiss = pattern({{LOUD, 200}, {QUIET, 1000}, {LOUD, 200}});
    const AudioBuffer original_hiss = hiss;
    ASSERT_TRUE(apply_step(hiss, step::ShortenSilences{.threshold_db = nan}).has_value());
    EXPECT_EQ(hiss, original_hiss);

    AudioBuffer silence = pattern({{LOUD, 200}, {QUIET, 1000}, {LOUD, 200}});
    for (std::size_t c = 0; c < 2; ++c) {
        // Both channels are cleared, so the pause is exact zero throughout.
        std::ranges::fill(silence.channel_mut(c).subspan(200 * MS, 1000 * MS), 0.0f);
    }
    ASSERT_TRUE(apply_step(silence, step::ShortenSilences{.threshold_db = nan}).has_value());
    // The default settings leave 200 ms of the 1000 ms pause.
    EXPECT_EQ(silence.frames(), (200 + 200 + 200) * MS);
}

}  // namespace
}  // namespace dsp
