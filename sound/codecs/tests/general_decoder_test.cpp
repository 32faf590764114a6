/*
 * Runs the general decoder on WAV files built in memory and checks samples, names, limits and
 * errors. Nearly every test goes through the local decode helper, which wraps the bytes in a
 * MemorySource and passes a format hint. The expected values follow from how the bytes were built,
 * so no outside files are needed. The last test also reads the source that caps cue counts
 * directly, before decoding the same file.
 */
#include "sound/codecs/decode/general_decoder.hpp"

#include "sound/codecs/tests/wav_bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/endian.hpp"
#include "sound/codecs/decode/wav_cue_cap.hpp"

namespace codec {
namespace {

std::expected<DecodedAudio, AudioError> decode(const Bytes& bytes,
                                               const DecodeLimits& limits = DecodeLimits::STANDARD,
                                               std::optional<std::string_view> hint = "wav") {
    return decode_with_general_decoder(std::make_unique<MemorySource>(bytes), hint, limits);
}

TEST(GeneralDecoder, DecodesPcmExactly) {
    // The samples are interleaved: the left channel takes 0, -32768 and 1, the right one 16384,
    // 32767 and -1. Dividing by 32768 is exact in a float, so the results can be compared for
    // equality.
    const std::vector<std::int16_t> samples = {0, 16384, -32768, 32767, 1, -1};
    const auto decoded = decode(wav_file<std::int16_t>(1, 2, 44100, samples));
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(decoded->codec, "pcm_s16le");
    EXPECT_EQ(decoded->bits_per_sample, 16u);
    EXPECT_EQ(decoded->sample_rate(), 44100u);
    ASSERT_EQ(decoded->channels(), 2u);
    ASSERT_EQ(decoded->frames(), 3u);
    EXPECT_EQ(decoded->buffer.channels()[0], (std::vector<float>{0.0f, -1.0f, 1.0f / 32768}));
    EXPECT_EQ(decoded->buffer.channels()[1],
              (std::vector<float>{0.5f, 32767.0f / 32768, -1.0f / 32768}));
}

TEST(GeneralDecoder, NamesEveryFloatSourceAsFloat) {
    const auto f32 = decode(wav_file<float>(3, 1, 48000, {0.25f, -0.5f}));
    ASSERT_TRUE(f32);
    EXPECT_EQ(f32->codec, "pcm_f32le");
    EXPECT_EQ(f32->buffer.channels()[0], (std::vector<float>{0.25f, -0.5f}));

    const auto f64 = decode(wav_file<double>(3, 1, 48000, {0.25, -0.5}));
    ASSERT_TRUE(f64);
    // The two widths have differently formed names, and both strings are pinned exactly. The depth
    // reported is that of the source, 64 bits, although the samples are kept as floats.
    EXPECT_EQ(f64->codec, "pcm_float64le");
    EXPECT_EQ(f64->bits_per_sample, 64u);
    EXPECT_EQ(f64->buffer.channels()[0], (std::vector<float>{0.25f, -0.5f}));
}

TEST(GeneralDecoder, TurnsNonFiniteSamplesIntoSilenceOfTheSameLength) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two channels share the 200 values, so 100 frames must remain: bad samples are replaced, not
    // dropped.
    const auto decoded = decode(wav_file<float>(3, 2, 48000, std::vector<float>(200, nan)));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->frames(), 100u);
    for (const auto& channel : decoded->buffer.channels()) {
        EXPECT_EQ(channel, std::vector<float>(100, 0.0f));
    }
}

TEST(GeneralDecoder, RefusesADeclaredLengthOverTheSampleLimit) {
    DecodeLimits limits = DecodeLimits::STANDARD;
    // The limit counts samples over all channels, not frames. The file has 100 stereo frames, so
    // 199 is one too few and 200, the exact size, is still accepted.
    limits.max_samples = 199;
    const auto file = wav_file<std::int16_t>(1, 2, 48000, std::vector<std::int16_t>(200));
    const auto refused = decode(file, limits);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "too much audio to hold in memory");
    limits.max_samples = 200;
    EXPECT_TRUE(decode(file, limits));
}

TEST(GeneralDecoder, ChecksTheDeclaredFormat) {
    // The file is well formed apart from its very low rate, so the error must be of the Limit kind
    // and name the rate.
    const auto slow = decode(wav_file<std::int16_t>(1, 1, 800, std::vector<std::int16_t>(8)));
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error().kind(), AudioError::Kind::Limit);
    EXPECT_EQ(slow.error().message(), "sample rate 800 Hz");
}

TEST(GeneralDecoder, RefusesWhatIsNoAudioFile) {
    const Bytes eleven = {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o', '!', '\n'};
    // A wrong hint and no hint at all must lead to the same refusal.
    for (auto hint : {std::optional<std::string_view>("mp3"), std::optional<std::string_view>()}) {
        const auto refused = decode(eleven, DecodeLimits::STANDARD, hint);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), AudioError::Kind::Unsupported);
    }
    // A playlist names other files; it is never followed.
    const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n/etc/passwd\n";
    const auto followed =
        decode(Bytes(playlist.begin(), playlist.end()), DecodeLimits::STANDARD, "m3u8");
    ASSERT_FALSE(followed);
    EXPECT_EQ(followed.error().kind(), AudioError::Kind::Unsupported);
}

TEST(GeneralDecoder, FailsCleanlyOnEveryCutOfAFile) {
    std::vector<std::int16_t> samples(2000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(i * 37);
    }
    const Bytes whole = wav_file<std::int16_t>(1, 2, 48000, samples);
    // The header takes 44 bytes and a stereo 16-bit frame 4 more. Every cut below 48 therefore
    // lacks either part of the header or the first whole frame, and must be an error instead of an
    // empty result.
    for (std::size_t cut = 0; cut < 48; ++cut) {
        const auto decoded = decode(Bytes(whole.begin(), whole.begin() + cut));
        EXPECT_FALSE(decoded) << cut;
    }
    // The header still promises 1000 frames, but 2000 bytes of data hold only 2000 / 4 = 500. The
    // decoder keeps what is there.
    const auto half = decode(Bytes(whole.begin(), whole.begin() + 44 + 2000));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->frames(), 500u);
}

// The WAV file with a "cue " chunk of `count` points, point i at frame i.
Bytes with_cue_points(Bytes bytes, std::uint32_t count) {
    put(bytes, "cue ", 4);
    // The chunk size covers the 4-byte count and six 4-byte fields for each point.
    put_le<std::uint32_t>(bytes, 4 + 24 * count);
    put_le<std::uint32_t>(bytes, count);
    for (std::uint32_t id = 1; id <= count; ++id) {
        put_le<std::uint32_t>(bytes, id);
        put_le<std::uint32_t>(bytes, id);
        put(bytes, "data", 4);
        put_le<std::uint32_t>(bytes, 0);
        put_le<std::uint32_t>(bytes, 0);
        put_le<std::uint32_t>(bytes, id);
    }
    // The RIFF size leaves out the first 8 bytes of the file and has to be updated after the chunk
    // is added, or the new chunk would lie outside the declared size.
    const auto riff = static_cast<std::uint32_t>(bytes.size() - 8);
    std::memcpy(bytes.data() + 4, &riff, 4);
    return bytes;
}

TEST(GeneralDecoder, TheLibraryIsToldOfNoMoreCuePointsThanBecomeChapters) {
    // With 6000 frames, even the last of 5000 cue points lies inside the audio.
    const Bytes wav = wav_file<std::int16_t>(1, 1, 48000, std::vector<std::int16_t>(6000));
    for (const std::uint32_t count : {10u, 999u, 1000u, 5000u}) {
        const Bytes file = with_cue_points(wav, count);
        auto source = with_cue_counts_capped(std::make_unique<MemorySource>(file));
        ASSERT_TRUE(source);
        // The library reads the chunk's count, and the points after it.
        Bytes shown(file.size());
        ASSERT_EQ(read_fully(**source, shown), file.size());
        const std::uint32_t kept = std::min<std::uint32_t>(count, MAX_CHAPTERS);
        // The count follows the chunk's 4-byte name and 4-byte size, hence the offset of 8 from
        // the end of the original file.
        EXPECT_EQ(base::endian::le32(shown, wav.size() + 8), kept) << count;
        // Putting back the count's two low bytes must restore the whole file, which shows that
        // nothing else was altered. Two are enough, as 5000 fits in 16 bits and the upper bytes
        // are zero either way.
        shown[wav.size() + 8] = file[wav.size() + 8];
        shown[wav.size() + 9] = file[wav.size() + 9];
        EXPECT_EQ(shown, file) << count;

        const auto decoded = decode(file);
        ASSERT_TRUE(decoded) << count;
        EXPECT_EQ(decoded->frames(), 6000u);
        ASSERT_EQ(decoded->chapters.size(), kept) << count;
        // Point i lies at frame i, so the last chapter kept shows that the first points survive
        // and the later ones are left out.
        EXPECT_DOUBLE_EQ(decoded->chapters.back().seconds, kept / 48000.0) << count;
    }
}

}  // namespace
}  // namespace codec
