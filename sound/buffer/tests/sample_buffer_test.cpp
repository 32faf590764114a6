/*
 * Exercises AudioBuffer's creation, slicing, splicing, channel conversion and serial numbers on
 * small buffers whose sample values tell where they came from. Expected samples are mostly
 * compared through channels(), which joins the pieces, so the tests fix the content and not the
 * piece layout. Refused requests are compared as whole AudioError values, kind and text together.
 * Each test builds its own buffers and depends on no other.
 */
#include "sound/buffer/sample_buffer.hpp"

#include <numeric>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace audio {
namespace {

// Sample i of channel c is c * 1000 + i, so frame 7 of channel 1 reads 1007 and a misplaced sample
// shows its origin. Values stay distinct across channels only up to 1000 frames. The rate must not
// be 0, since value() throws when create fails.
AudioBuffer ramp(std::uint32_t rate, std::size_t channels, std::size_t frames) {
    AudioBuffer::Channels data(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c) {
        std::iota(data[c].begin(), data[c].end(), static_cast<float>(c * 1000));
    }
    return AudioBuffer::create(rate, std::move(data)).value();
}

TEST(AudioBuffer, CreateChecksTheRateBeforeTheChannels) {
    EXPECT_EQ(AudioBuffer::create(0, {}).error(), AudioError::invalid("sample rate 0"));
    // Both faults are present, the rate and the uneven lengths; getting the rate error is what
    // proves the order of the checks.
    EXPECT_EQ(AudioBuffer::create(0, {{1.0f}, {}}).error(), AudioError::invalid("sample rate 0"));
    EXPECT_EQ(AudioBuffer::create(48000, {{1.0f, 2.0f}, {3.0f}}).error(),
              AudioError::invalid("channels differ in length"));
    // The first two channels agree and only the third differs, so comparing just the first pair
    // would miss it.
    EXPECT_EQ(AudioBuffer::create(48000, {{1.0f}, {2.0f}, {}}).error().fmt(),
              "invalid request: channels differ in length");

    const auto empty = AudioBuffer::create(48000, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->channel_count(), 0u);
    EXPECT_EQ(empty->frames(), 0u);
    EXPECT_EQ(empty->sample_rate(), 48000u);
}

TEST(AudioBuffer, DefaultIsEmptyWithoutARate) {
    const AudioBuffer buffer;
    // Equality leaves out the serial, so these two match although each buffer has its own.
    EXPECT_EQ(buffer, AudioBuffer::silent(0, 0, 0));
    EXPECT_EQ(buffer.frames(), 0u);
    EXPECT_NE(buffer.serial(), AudioBuffer().serial());
}

TEST(AudioBuffer, SilentIsZeroedAndKeepsAnyRate) {
    // A rate of 0, which create refuses, passes through here unchanged.
    const auto buffer = AudioBuffer::silent(0, 3, 5);
    EXPECT_EQ(buffer.sample_rate(), 0u);
    ASSERT_EQ(buffer.channel_count(), 3u);
    for (const auto& channel : buffer.channels()) {
        EXPECT_EQ(channel, std::vector<float>(5, 0.0f));
    }
}

// The start and end go to slice as they are; the other two fields describe the frames expected
// back. With a count of 0 the sample loop does not run, so first is not read.
struct SliceCase {
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t first;  // first frame kept
    std::uint64_t count;
};

TEST(AudioBuffer, SliceShrinksTheRangeToWhatExists) {
    const auto buffer = ramp(44100, 2, 100);
    // The end is limited to the length, then the start to the end. For 10..5 both become 5 and for
    // 200..300 both become 100, giving nothing; 90..1000 becomes 90..100, which is 10 frames.
    const SliceCase cases[] = {
        {10, 5, 0, 0}, {90, 1000, 90, 10}, {0, 100, 0, 100}, {200, 300, 0, 0}, {3, 7, 3, 4},
    };
    for (const auto& c : cases) {
        const auto part = buffer.slice(c.start, c.end);
        EXPECT_EQ(part.sample_rate(), 44100u);
        ASSERT_EQ(part.channel_count(), 2u);
        ASSERT_EQ(part.frames(), c.count) << c.start << ".." << c.end;
        for (std::size_t ch = 0; ch < 2; ++ch) {
            // An empty slice keeps both channels, each with length 0.
            EXPECT_TRUE(part.channel(ch).empty() == (c.count == 0));
            for (std::uint64_t i = 0; i < c.count; ++i) {
                EXPECT_EQ(part.channel(ch)[i], buffer.channel(ch)[c.first + i]);
            }
        }
    }
}

TEST(AudioBuffer, SpliceReplacesTheRangeInEveryChannel) {
    auto buffer = ramp(48000, 2, 10);
    const auto insert = AudioBuffer::create(8000, {{-1, -2, -3}, {-4, -5, -6}}).value();
    // Frames 2 and 3 go out and three come in: 10 - 2 + 3 = 11. The inserted buffer's rate of 8000
    // is ignored.
    ASSERT_TRUE(buffer.splice(2, 4, insert));
    EXPECT_EQ(buffer.frames(), 11u);
    EXPECT_EQ(buffer.sample_rate(), 48000u);
    EXPECT_EQ(buffer.channels()[0], (std::vector<float>{0, 1, -1, -2, -3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(buffer.channels()[1],
              (std::vector<float>{1000, 1001, -4, -5, -6, 1004, 1005, 1006, 1007, 1008, 1009}));
}

TEST(AudioBuffer, SplicedBuildsTheResultAndLeavesTheSourceAsItWas) {
    const auto source = ramp(48000, 3, 10);
    const auto insert = AudioBuffer::create(8000, {{-1}, {-2}, {-3}}).value();
    // The copy shares its pieces with the source, so this splice also tests that an edit does not
    // show through in the other buffer.
    auto in_place = source;
    ASSERT_TRUE(in_place.splice(3, 8, insert));
    const auto built = source.spliced(3, 8, insert);
    ASSERT_TRUE(built);
    EXPECT_EQ(*built, in_place);
    // Compared with a freshly built ramp, because a copy sharing the same stores would change
    // along with them and hide the damage.
    EXPECT_EQ(source, ramp(48000, 3, 10));
    EXPECT_NE(built->serial(), source.serial());
    EXPECT_EQ(source.spliced(0, 1, ramp(48000, 2, 1)).error(),
              AudioError::invalid("channel counts differ"));
}

TEST(AudioBuffer, SpliceLimitsTheEndThenTheStart) {
    const auto insert = AudioBuffer::create(48000, {{7, 8}}).value();
    auto reversed = ramp(48000, 1, 4);
    // The end stays 2 and the start drops from 9 to 2, so the range is empty and the splice
    // inserts at frame 2 without removing anything.
    ASSERT_TRUE(reversed.splice(9, 2, insert));
    EXPECT_EQ(reversed.channels()[0], (std::vector<float>{0, 1, 7, 8, 2, 3}));

    auto past_end = ramp(48000, 1, 4);
    // Both limits become 4, the length, which turns the splice into an append.
    ASSERT_TRUE(past_end.splice(10, 20, insert));
    EXPECT_EQ(past_end.channels()[0], (std::vector<float>{0, 1, 2, 3, 7, 8}));
}

TEST(AudioBuffer, SpliceOfAnotherChannelCountLeavesTheBufferAlone) {
    auto mono = ramp(48000, 1, 10);
    const auto before = mono;
    EXPECT_EQ(mono.splice(0, 5, ramp(48000, 2, 3)).error(),
              AudioError::invalid("channel counts differ"));
    EXPECT_EQ(mono, before);
}

TEST(AudioBuffer, InsertSilenceBeyondTheEndAppends) {
    auto buffer = ramp(48000, 2, 100);
    // Position 1000 shrinks to 100, so the silence fills frames 100 to 147 and the last old
    // sample, 1099, stays at frame 99.
    ASSERT_TRUE(buffer.insert_silence(1000, 48));
    ASSERT_EQ(buffer.frames(), 148u);
    EXPECT_EQ(buffer.channel(1)[99], 1099.0f);
    for (std::size_t i = 100; i < 148; ++i) {
        EXPECT_EQ(buffer.channel(0)[i], 0.0f);
        EXPECT_EQ(buffer.channel(1)[i], 0.0f);
    }

    auto inside = ramp(48000, 1, 4);
    ASSERT_TRUE(inside.insert_silence(1, 2));
    // The first zero is the ramp's own frame 0; the next two are the inserted ones.
    EXPECT_EQ(inside.channels()[0], (std::vector<float>{0, 0, 0, 1, 2, 3}));

    auto none = AudioBuffer::create(48000, {}).value();
    ASSERT_TRUE(none.insert_silence(5, 5));
    EXPECT_EQ(none.channel_count(), 0u);
}

TEST(AudioBuffer, InterleaveGoesFrameByFrame) {
    const auto buffer = AudioBuffer::create(48000, {{1, 2}, {3, 4}}).value();
    EXPECT_EQ(buffer.interleave(), (std::vector<float>{1, 3, 2, 4}));
    EXPECT_TRUE(AudioBuffer::create(48000, {}).value().interleave().empty());
    EXPECT_EQ(AudioBuffer::create(48000, {{1, 2}, {3, 4}, {5, 6}}).value().interleave(),
              (std::vector<float>{1, 3, 5, 2, 4, 6}));
}

TEST(AudioBuffer, FromInterleavedUndoesInterleave) {
    // Seven samples in three channels make two whole frames; the 7 left over is dropped, so
    // interleaving again returns six samples.
    const std::vector<float> samples{1, 3, 5, 2, 4, 6, 7};
    const auto three = AudioBuffer::from_interleaved(44100, 3, samples).value();
    EXPECT_EQ(three.sample_rate(), 44100u);
    EXPECT_EQ(three.channels(), (AudioBuffer::Channels{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(three.interleave(), (std::vector<float>{1, 3, 5, 2, 4, 6}));

    EXPECT_EQ(AudioBuffer::from_interleaved(48000, 1, samples).value().channels(),
              (AudioBuffer::Channels{samples}));
    // Zero channels cannot divide the sample count, so this case must give an empty buffer
    // instead.
    EXPECT_EQ(AudioBuffer::from_interleaved(48000, 0, samples).value().channel_count(), 0u);
    EXPECT_EQ(AudioBuffer::from_interleaved(48000, 2, {}).value().channels(),
              (AudioBuffer::Channels{{}, {}}));
    EXPECT_FALSE(AudioBuffer::from_interleaved(0, 2, samples));
}

TEST(AudioBuffer, StereoPairHasExactlyTwoChannels) {
    const auto mono = AudioBuffer::create(22050, {{1, 2, 3}}).value().stereo_pair();
    EXPECT_EQ(mono.sample_rate(), 22050u);
    EXPECT_EQ(mono.channels(), (AudioBuffer::Channels{{1, 2, 3}, {1, 2, 3}}));

    const auto four = ramp(48000, 4, 3).stereo_pair();
    EXPECT_EQ(four.channels(), ramp(48000, 2, 3).channels());

    // Even without a source channel the result has two, both empty, so callers can index either
    // one.
    const auto none = AudioBuffer::create(48000, {}).value().stereo_pair();
    EXPECT_EQ(none.channels(), (AudioBuffer::Channels{{}, {}}));
}

TEST(AudioBuffer, RemixToMonoDividesBeforeAdding) {
    const auto opposite = AudioBuffer::create(48000, {{1.0f, 0.5f}, {-1.0f, 0.5f}}).value();
    const auto mono = opposite.remix(1).value();
    EXPECT_EQ(mono.channels(), (AudioBuffer::Channels{{0.0f, 0.5f}}));

    // Full-scale samples stay in range because each term is halved first.
    const float big = 3.0e38f;
    // Adding first would give 6.0e38, beyond the float maximum of about 3.4e38, and so infinity.
    // Halves of 1.5e38 add up to the original value exactly.
    const auto loud = AudioBuffer::create(48000, {{big}, {big}}).value().remix(1).value();
    EXPECT_EQ(loud.channel(0)[0], big);

    const auto none = AudioBuffer::create(48000, {}).value().remix(1).value();
    EXPECT_EQ(none.channels(), (AudioBuffer::Channels{{}}));
}

TEST(AudioBuffer, RemixToStereoOrFails) {
    const auto four = ramp(48000, 4, 5);
    // Channels 2 and 3 are dropped, not mixed in; their values start at 2000 and 3000, so any
    // mixing would show.
    EXPECT_EQ(four.remix(2).value().channels(), ramp(48000, 2, 5).channels());
    EXPECT_EQ(four.remix(3).error(), AudioError::invalid("mono or stereo only"));
    EXPECT_EQ(four.remix(0).error(), AudioError::invalid("mono or stereo only"));
}

TEST(AudioBuffer, SerialsAreUniqueAndFollowTheContent) {
    auto a = ramp(48000, 1, 4);
    const auto b = a;
    const auto c = a.slice(0, 2);
    std::set<std::uint64_t> serials{a.serial(), b.serial(), c.serial()};
    EXPECT_EQ(serials.size(), 3u);
    EXPECT_NE(a.serial(), 0u);

    const auto before_write = a.serial();
    // The new serial is taken when the span is handed out, since a later write through it cannot
    // be noticed by the buffer.
    a.channel_mut(0)[0] = 5.0f;
    EXPECT_NE(a.serial(), before_write);

    const auto before_splice = a.serial();
    ASSERT_TRUE(a.insert_silence(0, 1));
    EXPECT_NE(a.serial(), before_splice);

    const auto moved_serial = a.serial();
    const auto moved = std::move(a);
    // A move carries the serial along with the content. The emptied source needs a new one, or a
    // single serial would name two contents.
    EXPECT_EQ(moved.serial(), moved_serial);
    EXPECT_NE(a.serial(), moved_serial);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.channel_count(), 0u);     // NOLINT(bugprone-use-after-move)
}

}  // namespace
}  // namespace audio
