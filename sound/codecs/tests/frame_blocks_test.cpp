/*
 * Compares two ways of turning a libav audio frame into a block of float channels:
 * FrameBlocks::view and FrameBlocks::convert. frame_of fills frames of any tested sample format
 * with the values from awkward_samples, and appended_bits reads a block back as raw float bits.
 * The first test requires both ways to agree on every format; the second checks view against
 * values worked out here, without relying on convert.
 */
#include "sound/codecs/decode/media_input.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace codec {
namespace {

// Samples where conversions go wrong: the ends of the range, zero and its
// neighbours, integers a float cannot hold exactly, NaN and infinities,
// tiny floats, then noise.
template <typename T>
std::vector<T> awkward_samples(std::size_t count) {
    using limits = std::numeric_limits<T>;
    std::vector<T> samples;
    const auto add = [&](std::initializer_list<T> values) {
        for (T value : values) {
            samples.push_back(value);
        }
    };
    // For an unsigned type T(-1) wraps to the maximum, so the list works for every format.
    add({limits::lowest(), limits::max(), T(0), T(1), T(-1)});
    if constexpr (std::is_integral_v<T>) {
        add({T(limits::max() - 1), T(limits::lowest() + 1)});
        if constexpr (sizeof(T) == 4) {
            // These sit at or near the midpoint between two floats. 2^24 + 1 lies halfway and
            // rounds to the even neighbour 2^24, whereas 0x40000041 is one above a midpoint, where
            // floats are 128 apart, and must round up.
            add({(1 << 24) + 1, -((1 << 24) + 3), 0x7FFFFFC0, 0x40000041});
        }
    } else {
        // Negative zero must keep its sign, the smallest denormal must not be flushed from a
        // float, and 1.5 and -2.0 must not be clipped to full scale.
        add({limits::quiet_NaN(), -limits::quiet_NaN(), limits::infinity(), -limits::infinity(),
             T(-0.0), limits::denorm_min(), T(1.5), T(-2.0)});
    }
    // The fixed seed makes equal calls return equal samples. The float test depends on it: it
    // calls this function again to learn what frame_of put into the frame. A count below the
    // number of fixed values is not cut down, so the result can be longer than asked.
    std::mt19937 random(7);
    while (samples.size() < count) {
        if constexpr (std::is_integral_v<T>) {
            samples.push_back(static_cast<T>(random()));
        } else {
            // Random bit patterns reach floats of every magnitude, and now and then a NaN or an
            // infinity. For double the float is widened.
            samples.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
        }
    }
    return samples;
}

using FramePtr = std::unique_ptr<AVFrame, decltype([](AVFrame* frame) { av_frame_free(&frame); })>;

// A frame of the format holding the samples, one after another through
// the frame, channel by channel or interleaved as the format lays them out.
template <typename T>
FramePtr frame_of(AVSampleFormat format, int channels, int frames) {
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->nb_samples = frames;
    frame->sample_rate = 48000;
    av_channel_layout_default(&frame->ch_layout, channels);
    // libav sizes the buffers from the format, the sample count and the channel layout, so all of
    // them must be set before this call.
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    const auto samples = awkward_samples<T>(static_cast<std::size_t>(channels) * frames);
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(T);
    // A planar frame has one plane per channel, an interleaved one a single plane for all. Three
    // channels of 1000 16-bit frames are three copies of 2000 bytes or one of 6000.
    if (av_sample_fmt_is_planar(format)) {
        for (int c = 0; c < channels; ++c) {
            std::memcpy(frame->extended_data[c], samples.data() + c * frames, bytes);
        }
    } else {
        std::memcpy(frame->extended_data[0], samples.data(), bytes * channels);
    }
    return frame;
}

FramePtr frame_of(AVSampleFormat format, int channels, int frames) {
    // Mapping to the packed format lets one case serve both layouts, while the frame itself keeps
    // the format asked for. Whatever has no case is filled as double, so a new sample type needs
    // its own.
    switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8:
            return frame_of<std::uint8_t>(format, channels, frames);
        case AV_SAMPLE_FMT_S16:
            return frame_of<std::int16_t>(format, channels, frames);
        case AV_SAMPLE_FMT_S32:
            return frame_of<std::int32_t>(format, channels, frames);
        case AV_SAMPLE_FMT_FLT:
            return frame_of<float>(format, channels, frames);
        default:
            return frame_of<double>(format, channels, frames);
    }
}

// Every channel of the block as float bits, as the decode would append it.
std::vector<std::vector<std::uint32_t>> appended_bits(const Block& block) {
    std::vector<std::vector<std::uint32_t>> channels;
    for (std::size_t c = 0; c < block.channels.size(); ++c) {
        std::vector<float> samples;
        append_channel(samples, block, c);
        std::vector<std::uint32_t> bits;
        for (float sample : samples) {
            // Bits are compared instead of floats because NaN never equals itself and negative
            // zero equals zero, which would hide or invent differences.
            bits.push_back(std::bit_cast<std::uint32_t>(sample));
        }
        channels.push_back(std::move(bits));
    }
    return channels;
}

TEST(FrameBlocks, ReadsEveryFormatAsTheLibraryConvertsIt) {
    const AVSampleFormat formats[] = {AV_SAMPLE_FMT_S16,  AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S32,
                                      AV_SAMPLE_FMT_S32P, AV_SAMPLE_FMT_FLT,  AV_SAMPLE_FMT_FLTP,
                                      AV_SAMPLE_FMT_U8,   AV_SAMPLE_FMT_DBL};
    for (AVSampleFormat format : formats) {
        for (int channels : {1, 2, 3}) {
            // Long enough for whole groups of samples and a ragged end.
            const auto frame = frame_of(format, channels, 1000);
            // Separate objects keep one result from depending on anything the other call left
            // behind.
            FrameBlocks viewed;
            FrameBlocks converted;
            const auto view = viewed.view(*frame);
            const auto conversion = converted.convert(*frame);
            ASSERT_TRUE(view && conversion) << av_get_sample_fmt_name(format);
            EXPECT_EQ(view->frames, 1000u);
            EXPECT_EQ(view->sample_rate, 48000u);
            EXPECT_EQ(appended_bits(*view), appended_bits(*conversion))
                << av_get_sample_fmt_name(format) << ", " << channels << " channels";
        }
    }
}

TEST(FrameBlocks, KeepsFiniteFloatsBitForBitAndSilencesTheRest) {
    constexpr std::size_t FRAMES = 40;
    for (const AVSampleFormat format : {AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP}) {
        const bool planar = av_sample_fmt_is_planar(format);
        const auto frame = frame_of(format, 2, FRAMES);
        const auto samples = awkward_samples<float>(2 * FRAMES);
        FrameBlocks blocks;
        const auto view = blocks.view(*frame);
        ASSERT_TRUE(view);
        const auto bits = appended_bits(*view);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const float expected = std::isfinite(samples[i]) ? samples[i] : 0.0f;
            // With 40 frames, sample 45 of a planar frame is channel 1, index 5; interleaved it is
            // channel 1, index 22.
            const std::size_t channel = planar ? i / FRAMES : i % 2;
            const std::size_t index = planar ? i % FRAMES : i / 2;
            EXPECT_EQ(bits[channel][index], std::bit_cast<std::uint32_t>(expected))
                << av_get_sample_fmt_name(format) << " " << i;
        }
    }
}

}  // namespace
}  // namespace codec
