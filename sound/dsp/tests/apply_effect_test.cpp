/*
 * Checks that an effect applied offline to a range of a buffer gives what its live processor would
 * play, and that it touches the frames and channels it should. Buffers are built from generated
 * noise or impulses, changed in place by apply_effect and compared with an untouched copy or with
 * figures worked out by hand. Most comparisons are exact, so a rounding difference between the two
 * paths counts as a failure.
 */
#include "sound/dsp/effects/apply_effect.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "sound/dsp/effects/live_params.hpp"
#include "sound/dsp/effects/processor_factory.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

AudioBuffer buffer_of(Samples channels, std::uint32_t rate = 48000) {
    return *AudioBuffer::create(rate, std::move(channels));
}

std::vector<float> channel(const AudioBuffer& buffer, std::size_t c) {
    const auto samples = buffer.channel(c);
    return {samples.begin(), samples.end()};
}

std::vector<float> part(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    return {samples.begin() + static_cast<std::ptrdiff_t>(from),
            samples.begin() + static_cast<std::ptrdiff_t>(to)};
}

// The live processor of `effect` run over the audio in the engine's blocks
// of 1024 frames, with the latency taken off the front so the result lines
// up with the input.
Samples live(const session::Effect& effect, const AudioBuffer& buffer) {
    const auto processor = make_processor(effect, buffer.sample_rate(), buffer.channel_count());
    const std::uint64_t latency = processor->latency();
    Samples samples;
    for (std::size_t c = 0; c < buffer.channel_count(); ++c) {
        samples.push_back(channel(buffer, c));
        // Zeros as long as the latency push the last input frames out of the processor. Taking the
        // same number off the front afterwards brings each channel back to its input length.
        samples.back().resize(buffer.frames() + latency, 0.0f);
    }
    run_in_blocks(*processor, samples);
    for (auto& s : samples) {
        s.erase(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(latency));
    }
    return samples;
}

std::vector<session::Effect> settings_to_compare() {
    std::vector<session::Effect> settings;
    // Walking the variant by index brings a newly added effect type into the comparison without a
    // change here, as long as default_setting covers its index.
    for (std::size_t v = 0; v < std::variant_size_v<session::Effect::Settings>; ++v) {
        settings.push_back(default_setting(v));
    }
    // These settings switch on paths by name or move levels away from zero, on top of the defaults
    // gathered above.
    settings.push_back(session::Effect{session::Echo{.delay_ms = 120.0f, .ping_pong = true}});
    settings.push_back(session::Effect{session::Gain{.db = -7.5f}});
    settings.push_back(session::Effect{session::Limiter{.ceiling_db = -6.0f, .input_db = 9.0f}});
    settings.push_back(session::Effect{session::Equalizer{
        .high_pass = true, .low_shelf_db = 4.0f, .band2_db = -6.0f, .low_pass = true}});
    return settings;
}

TEST(ApplyEffect, OfflineGivesWhatTheLiveProcessorPlays) {
    const AudioBuffer input = buffer_of({noise(30000, 41), noise(30000, 42)});
    for (const session::Effect& effect : settings_to_compare()) {
        AudioBuffer offline = input;
        // The range covers the whole buffer, so there are no frames after it for a tail, and both
        // results have the same length.
        apply_effect(offline, effect, 0, offline.frames());
        const Samples played = live(effect, input);
        EXPECT_EQ(offline.channels(), played) << effect.tag();
    }
}

TEST(ApplyEffect, GainChangesOnlyTheRange) {
    const AudioBuffer input = buffer_of({noise(48000, 43)});
    AudioBuffer buffer = input;
    // The range is half open: frame 1000 is the first to change and frame 2000 is already
    // untouched. The factor for -6 dB is about 0.501.
    apply_effect(buffer, session::Effect{session::Gain{.db = -6.0f}}, 1000, 2000);
    const auto before = channel(input, 0);
    const auto after = channel(buffer, 0);
    EXPECT_EQ(part(after, 0, 1000), part(before, 0, 1000));
    EXPECT_EQ(part(after, 2000, 48000), part(before, 2000, 48000));
    EXPECT_FLOAT_EQ(after[1500], before[1500] * std::pow(10.0f, -6.0f / 20.0f));
}

TEST(ApplyEffect, EchoRingsOutIntoWhatFollows) {
    const std::uint64_t second = 48000;
    AudioBuffer buffer = buffer_of({impulse(0, 1.0f, 20 * second)});
    const session::Effect echo{session::Echo{.delay_ms = 500.0f, .feedback = 0.5f, .mix = 1.0f}};
    apply_effect(buffer, echo, 0, second);
    const auto out = channel(buffer, 0);
    // Repeat n comes at n / 2 seconds with 2^(1-n): the first in the range,
    // the others in the tail.
    EXPECT_EQ(out[second / 2], 1.0f);
    EXPECT_EQ(out[second], 0.5f);
    EXPECT_EQ(out[3 * second / 2], 0.25f);
    // The repeat at 8.5 s (2^-16) is the last above 1e-5; the tail adds
    // 2.5 s more of quieter repeats and stops within its next block.
    EXPECT_EQ(out[9 * second], std::ldexp(1.0f, -17));
    // The search runs backwards, so the index is counted from rend: a hit on the very last sample
    // would give size - 1. The sound found here is repeat 22, at 11 s, with 2^-21.
    const auto last_sound =
        std::ranges::find_if(out.rbegin(), out.rend(), [](float s) { return s != 0.0f; });
    EXPECT_EQ(static_cast<std::uint64_t>(out.rend() - last_sound - 1), 11 * second);
}

TEST(ApplyEffect, TailNeverPassesThirtySecondsOrTheEnd) {
    const std::uint64_t second = 48000;
    // Repeats every second at 0.95 stay above 1e-5 for minutes.
    AudioBuffer buffer = buffer_of({impulse(0, 1.0f, 40 * second)});
    const session::Effect echo{session::Echo{.delay_ms = 1000.0f, .feedback = 0.95f, .mix = 1.0f}};
    apply_effect(buffer, echo, 0, second);
    const auto out = channel(buffer, 0);
    // Repeat 30 falls here at 0.95^29, about 0.23. The tail runs from 1 s to 31 s with its end
    // left out, so the repeat due at exactly 31 s is not written.
    EXPECT_GT(out[30 * second], 0.0f);
    EXPECT_EQ(out[31 * second], 0.0f);

    // A range ending at the buffer's end has nothing after it to ring into.
    AudioBuffer short_buffer = buffer_of({impulse(0, 1.0f, second)});
    apply_effect(short_buffer, echo, 0, second);
    // With mix 1 the dry impulse is gone, and the first repeat would fall on frame 48000, one past
    // the end. An impulse of height 0 is plain silence of the same length.
    EXPECT_EQ(channel(short_buffer, 0), impulse(0, 0.0f, second));
}

TEST(ApplyEffect, LatencyIsMadeUpFor) {
    // 5 ms of look-ahead at 12.8 kHz is 64 frames.
    AudioBuffer buffer = buffer_of({impulse(1000, 0.5f, 4000)}, 12800);
    const session::Effect limiter{session::Limiter{.ceiling_db = 0.0f}};
    ASSERT_EQ(make_processor(limiter, 12800, 1)->latency(), 64u);
    apply_effect(buffer, limiter, 0, 4000);
    // The peak of 0.5 lies under the 0 dB ceiling, so the limiter has nothing to turn down and
    // delay is what could alter the result. Without compensation the impulse would sit at frame
    // 1064.
    EXPECT_EQ(channel(buffer, 0), impulse(1000, 0.5f, 4000));
}

TEST(ApplyEffect, MaskKeepsUnselectedChannels) {
    const AudioBuffer input = buffer_of({noise(48000, 44), noise(48000, 45)});
    AudioBuffer buffer = input;
    const session::Effect reverb{session::Reverb{}};
    // The mask is indexed by channel: the left one is processed and the right one must stay
    // identical, in the range and in the tail after it.
    apply_effect(buffer, reverb, 1000, 20000, std::vector<bool>{true, false});
    EXPECT_EQ(channel(buffer, 1), channel(input, 1));
    EXPECT_NE(part(channel(buffer, 0), 1000, 20000), part(channel(input, 0), 1000, 20000));
    // The reverb rings on past frame 20000 in the selected channel, while the frames before the
    // range stay as they were.
    EXPECT_NE(part(channel(buffer, 0), 20000, 48000), part(channel(input, 0), 20000, 48000));
    EXPECT_EQ(part(channel(buffer, 0), 0, 1000), part(channel(input, 0), 0, 1000));
}

TEST(ApplyEffect, EmptyRangesChangeNothing) {
    const AudioBuffer input = buffer_of({noise(4800, 46)});
    const session::Effect echo{session::Echo{.mix = 1.0f}};
    // For a buffer of 4800 frames these are a range starting past the end, an empty one in the
    // middle and an empty one exactly at the end. A mix of 1 would make a wrongly processed frame
    // show.
    const std::pair<std::uint64_t, std::uint64_t> ranges[] = {
        {5000, 9000}, {100, 100}, {4800, 4800}};
    for (const auto& [start, end] : ranges) {
        AudioBuffer buffer = input;
        apply_effect(buffer, echo, start, end);
        EXPECT_EQ(buffer, input) << start << ".." << end;
    }
    AudioBuffer empty = buffer_of({});
    apply_effect(empty, echo, 0, 100);
    EXPECT_EQ(empty.channel_count(), 0u);
}

TEST(ApplyEffect, RangePastTheEndIsShortened) {
    const AudioBuffer input = buffer_of({noise(4800, 47)});
    AudioBuffer limited = input;
    AudioBuffer exact = input;
    const session::Effect gain{session::Gain{.db = 3.0f}};
    // The end is cut to 4800, so this must match the call that names the real end.
    apply_effect(limited, gain, 2000, 1000000);
    apply_effect(exact, gain, 2000, 4800);
    EXPECT_EQ(limited, exact);
}

}  // namespace
}  // namespace dsp
