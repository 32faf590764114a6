/*
 * Feeds real files to decode_with_system_decoder and compares the error or the decoded buffer with
 * exact values. Each decoding test makes its own TemporaryFolder, writes bytes into it, and
 * decodes them by path before the folder goes. One test also runs decode_file on the same input to
 * compare the two errors.
 */
#include "sound/codecs/decode/system_decoder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include "sound/codecs/decode/decode_file.hpp"
#include "sound/codecs/tests/wav_bytes.hpp"

namespace codec {
namespace {

namespace fs = std::filesystem;

// The folder name depends only on the process id, so keep one instance alive at a time: two would
// share a folder, and the first destroyed would delete the other's files.
class TemporaryFolder {
public:
    TemporaryFolder()
        : path_(fs::temp_directory_path() / ("vantro-system-" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~TemporaryFolder() { fs::remove_all(path_); }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

TEST(SystemCodecError, ShowsTheStepAndTheReason) {
    EXPECT_EQ(system_codec_error("open the file", "no such thing"),
              AudioError::unsupported("system codec could not open the file: no such thing"));
}

TEST(SystemDecoder, RefusesWhatItCannotOpen) {
    TemporaryFolder folder;
    write_file(folder / "noise.m4a", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o', '!', '\n'});
    const auto refused = decode_with_system_decoder(folder / "noise.m4a", DecodeLimits::STANDARD);
    // Stops here if decoding succeeded, because error() may only be read when there is no value.
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "system codec could not open the file: the container format was not recognised");

    // The general decoder fails first; the fallback's own failure stands.
    const auto fallen_back = decode_file(folder / "noise.m4a", DecodeLimits::STANDARD);
    ASSERT_FALSE(fallen_back);
    EXPECT_EQ(fallen_back.error(), refused.error());
}

TEST(SystemDecoder, ChecksTheStreamsFormatBeforeDecoding) {
    TemporaryFolder folder;
    // WAV bytes under another extension: 40 channels of 10 silent frames, 800 bytes of samples.
    write_file(folder / "forty.caf",
               wav_file<std::int16_t>(1, 40, 48000, std::vector<std::int16_t>(40 * 10)));
    const auto refused = decode_with_system_decoder(folder / "forty.caf", DecodeLimits::STANDARD);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), AudioError::limit("40 channels"));
}

TEST(SystemDecoder, DecodesPcmToItsOwnRateAndChannels) {
    TemporaryFolder folder;
    write_file(folder / "pcm.mov",
               wav_file<std::int16_t>(1, 3, 22050, {0, 16384, -16384, 8192, 0, 0}));
    const auto decoded = decode_with_system_decoder(folder / "pcm.mov", DecodeLimits::STANDARD);
    ASSERT_TRUE(decoded) << decoded.error().fmt();
    EXPECT_EQ(decoded->codec, "system");
    EXPECT_EQ(decoded->sample_rate(), 22050u);
    ASSERT_EQ(decoded->channels(), 3u);
    // The six interleaved samples form two frames; channel 1 takes 16384 and 0, and 16384 / 32768
    // gives 0.5.
    EXPECT_EQ(decoded->buffer.channels()[1], (std::vector<float>{0.5f, 0.0f}));
    EXPECT_EQ(decoded->bits_per_sample, std::nullopt);
}

}  // namespace
}  // namespace codec
