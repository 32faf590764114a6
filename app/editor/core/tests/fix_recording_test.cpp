/*
 * Tests the one-step repair of a recording, from the search for mains hum through the choice of
 * effects to the finished edit and its toast. A synthetic recording with known faults goes in; the
 * editor tests start the repair and then run the queued job by hand. The main test compares the
 * result sample for sample with the same chain applied directly, then measures hum, peak and
 * clicks. The others cover a masked channel, input that must add no step, and the search for a
 * peak around one frequency.
 */
#include "app/editor/core/fix_recording.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "app/editor/core/job_texts.hpp"
#include "app/editor/core/range_replacement.hpp"
#include "app/editor/core/tests/job_fixture.hpp"
#include "sound/dsp/analysis/spectrum.hpp"
#include "sound/dsp/loudness/loudness.hpp"
#include "sound/dsp/synth_voice.hpp"

namespace sound_app::editor {
namespace {

using Kind = dsp::EffectKind;
using testing::file_with_markers;
using testing::JobFixture;

constexpr std::uint32_t RATE = 48000;

// Ten seconds of speech over mains hum at `hum_hz` (none for 0), with three
// clicks and one loud peak near full scale.
session::document::SharedAudio recording(double hum_hz, std::size_t channels = 1) {
    const audio::AudioBuffer voice = *dsp::synth_voice(10.0, 140.0f, 7);
    std::vector<float> samples(voice.channel(0).begin(), voice.channel(0).end());
    // The second condition does not change during the loop, so 0 Hz leaves the voice without hum.
    for (std::size_t i = 0; i < samples.size() && hum_hz > 0.0; ++i) {
        samples[i] += 0.05f * static_cast<float>(std::sin(2.0 * std::numbers::pi * hum_hz *
                                                          static_cast<double>(i) / RATE));
    }
    // Each click is a jump up followed at once by one down, at 1.25 s, about 4.17 s and 6.875 s.
    // The repair test looks at frame 60000 again, so the two must stay in step.
    for (const std::size_t at : {60000u, 200000u, 330000u}) {
        samples[at] += 0.7f;
        samples[at + 1] -= 0.6f;
    }
    // Ten cycles of 1 kHz (480 frames, 10 ms) replace the voice instead of being added to it, so
    // the peak is 0.98, about -0.2 dB, whatever the voice does there. That is above the ceiling of
    // -1 dB, which therefore has something to hold down.
    for (std::size_t i = 400000; i < 400480; ++i) {
        samples[i] = 0.98f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 *
                                                         static_cast<double>(i) / RATE));
    }
    return *session::document::AudioData::create(
        RATE, audio::AudioBuffer::Channels(channels, std::move(samples)));
}

// The repair's rack as the table gives it, written out here so that the
// test does not repeat the code.
std::vector<RackItem> expected_chain(bool hum, float lufs, float ceiling) {
    std::vector<RackItem> chain;
    // The hum item exists only when hum was found, and it comes first. Its leading 0 stands for 50
    // Hz, so this helper does not describe a 60 Hz repair.
    if (hum) {
        chain.push_back({Kind::Hum, {0, 6, 30}, true});
    }
    chain.push_back({Kind::Clicks, {5}, true});
    chain.push_back({Kind::AdaptiveNoise, {10, 1.5f, 0.6f}, true});
    chain.push_back({Kind::DeEsser, {6000, -30, 10}, true});
    chain.push_back({Kind::Equalizer,
                     {1, 80, 100, 0, 250, -2, 1, 1500, 0, 1, 4000, 2, 1, 8000, 0, 0, 16000},
                     true});
    chain.push_back({Kind::MatchLoudness, {lufs, ceiling}, true});
    return chain;
}

// Reads the bin nearest to `hz` in a 16384-point spectrum: 50 Hz gives 50 * 16384 / 48000 = 17.07,
// so bin 17, centred at about 49.8 Hz.
float level_at(const audio::AudioBuffer& audio, float hz) {
    const auto spectrum = *dsp::analyze_spectrum(audio.channels(), 16384);
    return spectrum[static_cast<std::size_t>(std::lround(hz * 16384.0f / RATE))];
}

// The answer is a position in a list, 0 for 50 Hz and 1 for 60 Hz. A result of 0 is therefore a
// find, and callers have to tell it from nullopt.
TEST(FixRecording, HumIsFoundAtTheMainsFrequencyThatStandsOut) {
    EXPECT_EQ(jobs::mains_hum(recording(50.0)->buffer()), 0.0f);
    EXPECT_EQ(jobs::mains_hum(recording(60.0)->buffer()), 1.0f);
    EXPECT_EQ(jobs::mains_hum(recording(0.0)->buffer()), std::nullopt);
    // Shorter than one 16384-point frame: not probed.
    EXPECT_EQ(jobs::mains_hum(recording(50.0)->buffer().slice(0, 16383)), std::nullopt);
}

TEST(FixRecording, TheChainHasTheTablesItemsInOrder) {
    EXPECT_EQ(jobs::fix_chain(0.0f, 1), expected_chain(true, -16, -1));
    EXPECT_EQ(jobs::fix_chain(std::nullopt, 3), expected_chain(false, -24, -2));
    // The hum position is passed on unchanged as the first value of the hum item.
    EXPECT_EQ(jobs::fix_chain(1.0f, 4).front().values, (std::vector<float>{1, 6, 30}));
}

TEST(FixRecording, ARecordingWithHumClicksAndAPeakIsRepairedInOneStep) {
    JobFixture fx;
    const session::document::SharedAudio original = recording(50.0);
    fx.open(original);
    fx.update([](Editor& editor, EditorContext& cx) { editor.fix_recording(cx, 1); });
    // Checked before the job runs: the label has to show from the moment the repair is queued.
    EXPECT_EQ(fx.active().jobs.busy_label, texts::FIX_RECORDING);
    fx.run_jobs();

    ASSERT_EQ(fx.toasts().size(), 1u);
    const std::regex done(
        "Cleaned up, mains hum removed: loudness (-[0-9]+\\.[0-9]) to (-[0-9]+\\.[0-9]) LUFS\\. "
        "Switch Before and After to compare\\.");
    std::smatch figures;
    const std::string toast = fx.toasts()[0];
    ASSERT_TRUE(std::regex_match(toast, figures, done)) << toast;
    EXPECT_NEAR(std::stod(figures[2]), -16.0, 0.5);
    // The opening state and a single step for all six effects, so one undo takes the whole repair
    // back.
    ASSERT_EQ(fx.active().history.steps().size(), 2u);
    EXPECT_EQ(fx.active().history.current_step().label.text(), texts::FIX_RECORDING);

    // Exactly the table's chain, in its order, over the whole file.
    session::document::File by_hand{original, session::into_shared<session::Marker>({})};
    const auto items = expected_chain(true, -16, -1);
    ASSERT_TRUE(audio_edits::replace_range(by_hand, {}, effects::chain_from_params(items), {}));
    const audio::AudioBuffer& repaired = fx.active_audio();
    EXPECT_TRUE(repaired == by_hand.audio->buffer());

    // What a listener would check: the hum is gone, the peak is held under
    // the ceiling, the clicks are smoothed.
    EXPECT_LT(level_at(repaired, 50.0f), level_at(original->buffer(), 50.0f) - 20.0f);
    EXPECT_LE(*dsp::true_peak_db(repaired), -1.0f + 0.1f);
    // The loudness match scales what is left of the click too, so the bound is scaled by the same
    // gain. From -22 to -16 LUFS, for example, the gain is 10^(6/20), about 2, and the bound about
    // 0.6.
    const auto gain =
        static_cast<float>(std::pow(10.0, (std::stod(figures[2]) - std::stod(figures[1])) / 20.0));
    EXPECT_LT(std::fabs(repaired.channel(0)[60000]), 0.3f * gain);
}

TEST(FixRecording, WithoutHumTheToastIsThePlainOneAndOnlyTheMaskedChannelChanges) {
    JobFixture fx;
    const session::document::SharedAudio original = recording(0.0, 2);
    fx.open(original);
    // The mask 0b01 picks channel 0 alone. Channel 1 must come back bit for bit, without even a
    // rounding difference.
    fx.select({.start = 100, .end = 200, .channels = 0b01});
    fx.update([](Editor& editor, EditorContext& cx) { editor.fix_recording(cx, 2); });
    fx.run_jobs();
    ASSERT_EQ(fx.toasts().size(), 1u);
    EXPECT_TRUE(fx.toasts()[0].starts_with("Cleaned up: loudness ")) << fx.toasts()[0];
    const audio::AudioBuffer& repaired = fx.active_audio();
    EXPECT_EQ(repaired.frames(), original->frames());
    EXPECT_TRUE(std::ranges::equal(repaired.channel(1), original->buffer().channel(1)));
    EXPECT_FALSE(std::ranges::equal(repaired.channel(0), original->buffer().channel(0)));
}

TEST(FixRecording, ASilentFileFailsAtTheLoudnessMatchAndShowsWhy) {
    JobFixture fx;
    fx.open(testing::steady_audio(1, 48000 * 3));
    fx.update([](Editor& editor, EditorContext& cx) { editor.fix_recording(cx, 1); });
    fx.run_jobs();
    ASSERT_EQ(fx.toasts().size(), 1u);
    EXPECT_NE(fx.toasts()[0].find("too quiet to measure"), std::string::npos) << fx.toasts()[0];
    // The loudness match is the last item, so the earlier effects have already run when it fails;
    // still nothing of their work reaches the history.
    EXPECT_EQ(fx.active().history.steps().size(), 1u);
}

TEST(FixRecording, AnEmptyFileIsLeftAlone) {
    JobFixture fx;
    fx.open(testing::steady_audio(1, 0));
    fx.update([](Editor& editor, EditorContext& cx) { editor.fix_recording(cx, 1); });
    EXPECT_FALSE(fx.active().jobs.busy_label);
    // The repair gives up before it queues a job, so there is no busy label that would have to be
    // cleared.
    EXPECT_EQ(fx.app.queued_background_jobs(), 0u);
}

TEST(PeakNear, TheProminenceIsThePeakOverTheMeanOfItsNeighbourhood) {
    const float w = 48000.0f / 16384.0f;  // about 2.93 Hz a bin
    std::vector<float> spectrum(8193, -100.0f);
    spectrum[17] = -40.0f;  // 49.8 Hz
    const meters::HumProbe probe = meters::peak_near(spectrum, w, 50.0f);
    EXPECT_TRUE(probe.found);
    EXPECT_FLOAT_EQ(probe.level, -40.0f);
    // -40 - (-100) = 60 exactly, which holds only if the peak itself is left out of the mean.
    EXPECT_FLOAT_EQ(probe.prominence, 60.0f);
    // Not-a-number bins are passed over.
    spectrum[17] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(meters::peak_near(spectrum, w, 50.0f).level, -100.0f);
    // The neighbourhood must lie inside the spectrum.
    EXPECT_FALSE(meters::peak_near(std::span(spectrum).first(20), w, 50.0f).found);
}

}  // namespace
}  // namespace sound_app::editor
