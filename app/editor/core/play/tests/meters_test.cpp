// The meters the tick keeps, on the virtual clock: the fall after
// playback, the held peak, the input of a take with its level history,
// and the engine's master meter and live loudness while a file plays
// without a device.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "app/editor/core/play/meters.hpp"
#include "app/editor/core/play/tests/play_fixture.hpp"
#include "app/editor/core/tests/fixtures.hpp"

namespace sound_app::editor::play {
namespace {

using namespace std::chrono_literals;
using testing::file_document;
using testing::PlayFixture;

const Instant START{};

TEST(MeterBallistics, AfterPlaybackTheOutputHalvesEachTickUntilItIsGone) {
    MeterRecord meters;
    meters.output_left = 0.5f;
    meters.output_right = 0.25f;
    meters.track_levels = {{7, 0.8f}};
    struct Row {
        float left, right, track;
    };
    const Row rows[] = {{0.25f, 0.125f, 0.4f}, {0.125f, 0.0625f, 0.2f}, {0.0625f, 0.03125f, 0.1f}};
    for (const Row& row : rows) {
        EXPECT_TRUE(fall_idle(meters));
        EXPECT_EQ(meters.output_left, row.left);
        EXPECT_EQ(meters.output_right, row.right);
        EXPECT_EQ(meters.track_levels[7], row.track);
    }
    // Both go to 0 once the halved left value is under 0.0001, whatever the
    // right one; the tracks halve once more and then stay.
    meters.output_left = 0.00019f;
    meters.output_right = 0.5f;
    const float track = meters.track_levels[7];
    EXPECT_TRUE(fall_idle(meters));
    EXPECT_EQ(meters.output_left, 0.0f);
    EXPECT_EQ(meters.output_right, 0.0f);
    EXPECT_EQ(meters.track_levels[7], track / 2);
    EXPECT_FALSE(fall_idle(meters));
    EXPECT_EQ(meters.track_levels[7], track / 2);
}

TEST(MeterBallistics, APeakIsHeldOneAndAHalfSecondsUnlessAHigherOneComes) {
    MeterRecord meters;
    struct Step {
        std::chrono::milliseconds at;
        float left, right;
        float held;
    };
    const Step steps[] = {
        {0ms, 0.5f, 0.7f, 0.7f},     // the larger channel
        {40ms, 0.2f, 0.1f, 0.7f},    // lower: held
        {1500ms, 0.2f, 0.1f, 0.7f},  // exactly 1.5 s: still held
        {1540ms, 0.2f, 0.1f, 0.2f},  // older than 1.5 s: the current level
        {1580ms, 0.9f, 0.0f, 0.9f},  // higher: at once
        {1620ms, NAN, 0.3f, 0.9f},   // a NaN counts as missing
        {3200ms, NAN, 0.3f, 0.3f},  {5000ms, NAN, NAN, 0.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at.count());
        meters.output_left = step.left;
        meters.output_right = step.right;
        hold_peak(meters, START + step.at);
        EXPECT_EQ(meters.held_peak, step.held);
    }
}

TEST(MeterBallistics, ATakesLevelHistoryHasOneValuePerTickFromWhenCaptureBegan) {
    MeterRecord meters;
    TakeLevels levels;
    // Before capture (a count-in) only the pair is shown.
    note_input(meters, levels, 0.3f, 0.1f, false, START);
    EXPECT_EQ(meters.input_left, 0.3f);
    EXPECT_EQ(meters.input_right, 0.1f);
    EXPECT_TRUE(meters.record_peaks.empty());
    note_input(meters, levels, 0.2f, 0.4f, true, START + 1s);
    EXPECT_EQ(meters.record_peaks, std::vector<float>{0.4f});
    // A late tick fills the values it missed with its level.
    note_input(meters, levels, 0.1f, 0.0f, true, START + 1s + 120ms);
    EXPECT_EQ(meters.record_peaks, (std::vector<float>{0.4f, 0.1f, 0.1f, 0.1f}));
    // Two reads within one value's time keep the larger.
    note_input(meters, levels, 0.05f, 0.6f, true, START + 1s + 130ms);
    EXPECT_EQ(meters.record_peaks.back(), 0.6f);
    // The history ends at twelve hours.
    note_input(meters, levels, 0.5f, 0.5f, true, START + 1s + 13h);
    EXPECT_EQ(meters.record_peaks.size(), LEVEL_HISTORY_MOST);
}

// A stereo file of a 1 kHz sine at `db` dBFS in both channels.
OpenDocument sine_file(double db, double seconds) {
    const double amplitude = std::pow(10.0, db / 20.0);
    std::vector<float> wave(static_cast<std::size_t>(seconds * HEADLESS_RATE));
    for (std::size_t i = 0; i < wave.size(); ++i) {
        wave[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 *
                                                          static_cast<double>(i) / HEADLESS_RATE));
    }
    return file_document(*session::document::AudioData::create(HEADLESS_RATE, {wave, wave}));
}

class HeadlessMeters : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("SOUND_NO_AUDIO", "", 1); }
    void TearDown() override { ::unsetenv("SOUND_NO_AUDIO"); }
    const MeterRecord& meters() { return fixture.read().meters; }
    void play_pause() {
        fixture.update([](Editor& editor, EditorContext& cx) { play::play_pause(editor, cx); });
        fixture.app.run_until_parked();
    }

    PlayFixture fixture;
};

TEST_F(HeadlessMeters, PlayingAToneShowsItsLevelAndLoudnessThenFalls) {
    fixture.open(sine_file(-12.0, 6.0));
    play_pause();
    fixture.app.advance_clock(1s);
    const float expected = std::pow(10.0f, -12.0f / 20.0f);
    EXPECT_NEAR(20 * std::log10(meters().output_left), -12.0, 0.5);
    EXPECT_NEAR(20 * std::log10(meters().output_right), -12.0, 0.5);
    EXPECT_NEAR(meters().held_peak, expected, expected * 0.06f);
    ASSERT_TRUE(meters().momentary);
    EXPECT_NEAR(*meters().momentary, -12.0, 0.2);
    EXPECT_FALSE(meters().short_term);  // its 3 s are not full yet
    fixture.app.advance_clock(2500ms);
    ASSERT_TRUE(meters().short_term);
    EXPECT_NEAR(*meters().short_term, -12.0, 0.2);
    ASSERT_TRUE(meters().integrated);
    EXPECT_NEAR(*meters().integrated, -12.0, 0.2);

    // After a stop the levels fall to nothing within a second, the held
    // peak stays 1.5 s and then follows.
    play_pause();
    fixture.app.advance_clock(1s);
    EXPECT_EQ(meters().output_left, 0.0f);
    EXPECT_EQ(meters().output_right, 0.0f);
    EXPECT_GT(meters().held_peak, 0.2f);
    // Letting the peak go redraws the meters, though nothing else moves.
    struct Watcher {
        int notified = 0;
        fw::Subscription subscription;
    };
    const fw::Entity<Watcher> watcher =
        fixture.app.new_entity<Watcher>([&](fw::Context<Watcher>& cx) {
            Watcher w;
            w.subscription =
                cx.observe(*fixture.editor, [](Watcher& self, const fw::Entity<Editor>&,
                                               fw::Context<Watcher>&) { ++self.notified; });
            return w;
        });
    fixture.app.advance_clock(1s);
    EXPECT_EQ(meters().held_peak, 0.0f);
    EXPECT_GE(watcher.read(fixture.app).notified, 1);

    // A new start measures its loudness afresh.
    play_pause();
    fixture.app.advance_clock(200ms);
    EXPECT_FALSE(meters().momentary);
    EXPECT_FALSE(meters().short_term);
}

}  // namespace
}  // namespace sound_app::editor::play
