// Generate: each generator's frequency, level and length, the duration and
// memory bounds refused before anything is made, and the clip put in at the
// selection as one step.

#include "app/editor/commands/generate.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "app/editor/commands/tests/command_fixture.hpp"
#include "app/editor/core/texts.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;
using testing::counting;
using testing::range;

// Fields not set here keep the request's defaults. The insertion test relies on them: its tone is
// expected to be a 440 Hz sine with a peak of 0.2512.
GenerateRequest request_of(GenerateKind kind, float seconds, std::string digits = {}) {
    GenerateRequest request;
    request.kind = kind;
    request.seconds = seconds;
    request.digits = std::move(digits);
    return request;
}

// Rising zero crossings per second of the first channel.
double crossings_per_second(const audio::AudioBuffer& clip) {
    // The clip needs a channel with at least one sample, since an empty one would end in 0 divided
    // by 0.
    const auto& samples = clip.channels()[0];
    std::size_t rising = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // Only a step from below zero to zero or above counts, so -0.1, 0, 0.2 is one crossing and
        // a run of zeros adds none.
        rising += samples[i - 1] < 0 && samples[i] >= 0 ? 1 : 0;
    }
    // For example, 880 crossings in 96000 samples at 48000 Hz give 440.
    return static_cast<double>(rising) * clip.sample_rate() / static_cast<double>(samples.size());
}

float peak_of(const audio::AudioBuffer& clip) {
    float peak = 0;
    for (const auto& channel : clip.channels()) {
        for (const float sample : channel) {
            // The magnitude is taken so that a negative peak counts too. A clip without samples
            // gives 0.
            peak = std::max(peak, std::abs(sample));
        }
    }
    return peak;
}

TEST(Generate, TonesHaveTheirFrequencyLevelAndLength) {
    struct Case {
        Waveform wave;
        float hz;
        float level_db;
        std::uint32_t rate;
        double want_hz;
        float want_peak;
    };
    // The wanted peak is 10 to the power of level / 20: -12 dB gives 0.2512, -6 dB gives 0.5012
    // and -20 dB gives 0.1. By that formula +6 dB would be about 2, but the peak is held at 1.
    const Case cases[] = {
        {Waveform::Smooth, 440, -12, 48000, 440, 0.2512F},
        {Waveform::Square, 1000, -6, 48000, 1000, 0.5012F},
        {Waveform::Sawtooth, 100, 0, 44100, 100, 1.0F},
        {Waveform::Triangle, 250, -20, 48000, 250, 0.1F},
        {Waveform::Smooth, 0, 6, 8000, 1, 1.0F},                // 0 Hz is 1 Hz; +6 dB is full scale
        {Waveform::Square, 30000, -12, 44100, 22050, 0.2512F},  // held at half the rate
    };
    for (const Case& c : cases) {
        GenerateRequest request = request_of(GenerateKind::Tone, 2);
        request.wave = c.wave;
        request.frequency_hz = c.hz;
        request.level_db = c.level_db;
        const auto clip = generate_clip(request, c.rate, 2);
        ASSERT_TRUE(clip) << c.hz;
        EXPECT_EQ(clip->frames(), 2u * c.rate) << c.hz;
        EXPECT_EQ(clip->channel_count(), 2u);
        EXPECT_EQ(clip->channels()[0], clip->channels()[1]) << "every channel the same";
        // The fixed 0.5 is needed for slow tones. A sine that starts at zero has no negative
        // sample before its first rise, so two seconds at 1 Hz count one crossing, or 0.5 per
        // second, which is just inside the allowance of 0.51.
        EXPECT_NEAR(crossings_per_second(*clip), c.want_hz, c.want_hz * 0.01 + 0.5) << c.hz;
        EXPECT_NEAR(peak_of(*clip), c.want_peak, 0.001) << c.hz;
    }
}

TEST(Generate, NoiseRepeatsExactlyAndItsChannelsDiffer) {
    for (const auto colour : {NoiseColour::White, NoiseColour::Pink, NoiseColour::Brown}) {
        GenerateRequest request = request_of(GenerateKind::Noise, 1);
        request.colour = colour;
        request.level_db = -6;
        const auto once = generate_clip(request, 48000, 2);
        // A second call with the same request must give identical samples, so the noise may not
        // depend on anything that changes between calls.
        const auto again = generate_clip(request, 48000, 2);
        ASSERT_TRUE(once && again);
        EXPECT_EQ(once->frames(), 48000u);
        EXPECT_EQ(once->channels(), again->channels());
        EXPECT_NE(once->channels()[0], once->channels()[1]);
        // The upper bound is the -6 dB level with a little room for rounding, and the lower one
        // catches noise that is far too quiet.
        EXPECT_LE(peak_of(*once), 0.5012F + 1e-4F);
        EXPECT_GT(peak_of(*once), 0.1F);
    }
}

TEST(Generate, SilenceAndTheFloorAreZeros) {
    const auto silence = generate_clip(request_of(GenerateKind::Silence, 0.5F), 44100, 1);
    ASSERT_TRUE(silence);
    EXPECT_EQ(silence->frames(), 22050u);
    EXPECT_EQ(peak_of(*silence), 0);
    GenerateRequest quiet = request_of(GenerateKind::Tone, 1);
    // By the level formula this would be a peak of about 0.00000006. The exact comparison with 0
    // shows that this level is treated as silence.
    quiet.level_db = -144;
    const auto floor = generate_clip(quiet, 48000, 1);
    ASSERT_TRUE(floor);
    EXPECT_EQ(peak_of(*floor), 0);
}

TEST(Generate, PhoneTonesAreKeysAndPausesOnly) {
    // The negative duration would be refused for the other kinds. Here the digits set the length:
    // each key takes 960 frames of tone and 640 of pause, so two keys make 3200, with a pause
    // after the last one too.
    const GenerateRequest request = request_of(GenerateKind::PhoneTones, -5, "1a");
    const auto clip = generate_clip(request, 8000, 1);
    ASSERT_TRUE(clip) << "the duration is not read";
    ASSERT_EQ(clip->frames(), 3200u);
    const auto& samples = clip->channels()[0];
    EXPECT_EQ(samples[0], 0);
    // The ramp: 40 frames up from 0, full in the middle, 640 frames of pause.
    float middle = 0;
    // These frames lie well away from both ends of the key. The largest of them is used because a
    // single sample of a tone may be near zero.
    for (std::size_t i = 400; i < 560; ++i) {
        middle = std::max(middle, std::abs(samples[i]));
    }
    EXPECT_GT(middle, 0.2F);
    // Frame 5 is an eighth of the way into the 40-frame ramp, so it must be well below the full
    // level.
    EXPECT_LT(std::abs(samples[5]), middle * 0.3F);
    for (std::size_t i = 960; i < 1600; ++i) {
        ASSERT_EQ(samples[i], 0) << i;
    }
    // The dash takes up no time: the length is that of two keys.
    const auto skipped = generate_clip(request_of(GenerateKind::PhoneTones, 5, "1-2"), 8000, 1);
    EXPECT_EQ(skipped->frames(), 3200u);
    // Text without a single key is not an error but gives an empty clip.
    const auto none = generate_clip(request_of(GenerateKind::PhoneTones, 5, "xyz!"), 8000, 1);
    EXPECT_EQ(none->frames(), 0u);
}

TEST(Generate, DurationsOutsideADayAndClipsTooLargeAreRefused) {
    // Half a second over a day fails on the duration, while exactly 86400 passes that check and
    // reaches the memory limit below.
    EXPECT_EQ(generate_clip(request_of(GenerateKind::Silence, 86400.5F), 8000, 1).error().fmt(),
              "invalid request: duration out of range");
    EXPECT_FALSE(generate_clip(request_of(GenerateKind::Silence, -1), 8000, 1));
    // Comparisons such as less than and greater than are false for NaN, so a range check has to be
    // written in a form that still rejects it.
    EXPECT_FALSE(generate_clip(request_of(GenerateKind::Silence, NAN), 8000, 1));
    // A whole day of stereo at 48 kHz is 8.3 billion samples: refused by the
    // limit, not by the allocator.
    const auto day = generate_clip(request_of(GenerateKind::Tone, 86400), 48000, 2);
    ASSERT_FALSE(day);
    EXPECT_EQ(day.error().kind(), audio::AudioError::Kind::Limit);
}

TEST(Generate, TheClipGoesInAtTheCursorOrReplacesTheSelection) {
    CommandFixture fixture;
    fixture.open_file(counting(2, 10000));
    // Equal ends make a cursor, so nothing is replaced: 10000 frames plus 5 seconds at 48000 Hz
    // make 250000, and the new clip is left selected from 1000 to 241000.
    fixture.select(range(1000, 1000));
    const GenerateRequest tone = request_of(GenerateKind::Tone, 5);
    fixture.update([&](Editor& e, EditorContext& cx) { finish_generate(e, cx, tone); });
    EXPECT_EQ(fixture.history().length_frames(), 250000u);
    EXPECT_EQ(fixture.document().selection.start, 1000u);
    EXPECT_EQ(fixture.document().selection.end, 241000u);
    EXPECT_EQ(fixture.steps(), 2u);
    // Frame 1027 is frame 27 of the clip, 0.2475 of a period at 440 Hz. That is close to the
    // crest, so a wrong level or offset shows. The second channel is read to prove that it was
    // filled too.
    EXPECT_NEAR(fixture.samples()[1][1027], std::sin(2 * M_PI * 440 * 27 / 48000.0) * 0.2512, 1e-3);

    fixture.select(range(0, 4000));
    fixture.update([&](Editor& e, EditorContext& cx) { finish_generate(e, cx, tone); });
    // The 4000 selected frames go and 240000 come in, a gain of 236000.
    EXPECT_EQ(fixture.history().length_frames(), 250000u + 236000u);
}

TEST(Generate, ARefusedRequestIsAStickyToastAndChangesNothing) {
    CommandFixture fixture;
    fixture.open_file(counting(2, 100));
    const auto before = fixture.steps();
    fixture.update([](Editor& e, EditorContext& cx) {
        // A whole day is a valid duration, so this meets the size limit and gets a text of its
        // own, while the negative duration below shows the error's own text.
        finish_generate(e, cx, request_of(GenerateKind::Tone, 86400));
    });
    EXPECT_EQ(fixture.steps(), before);
    EXPECT_NE(std::ranges::find(*fixture.log,
                                "sticky toast That is too long to make in one piece; choose a "
                                "shorter duration."),
              fixture.log->end());
    fixture.update([](Editor& e, EditorContext& cx) {
        finish_generate(e, cx, request_of(GenerateKind::Tone, -1));
    });
    EXPECT_NE(
        std::ranges::find(*fixture.log, "sticky toast invalid request: duration out of range"),
        fixture.log->end());
    EXPECT_EQ(fixture.steps(), before);
}

TEST(Generate, ASessionOrNoDocumentIsLeftAlone) {
    CommandFixture fixture;
    fixture.update([](Editor& e, EditorContext& cx) { finish_generate(e, cx, {}); });
    EXPECT_TRUE(fixture.read().documents.empty());
    fixture.open_session(
        session::Session::with_track_count(48000, 1, texts::default_track_names()));
    fixture.update([](Editor& e, EditorContext& cx) { finish_generate(e, cx, {}); });
    EXPECT_EQ(fixture.steps(), 1u);
    // The log is not cleared between the two calls, so this covers both: neither shows a toast.
    EXPECT_TRUE(fixture.log->empty());
}

}  // namespace
}  // namespace sound_app::editor::commands
