/*
 * Checks the entry point that decodes a file, with small files made in place. One test hands the
 * fallback rule ready-made results, so that the choice between the general and the system decoder
 * is seen without either running. The others write bytes to disk, decode them and compare the
 * exact error text, or the shape of the audio where a file without frames is to open.
 */
#include "sound/codecs/decode/decode_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sound/codecs/export/aiff_writer.hpp"
#include "sound/codecs/export/wav_writer.hpp"
#include "sound/codecs/tests/test_support.hpp"
#include "sound/codecs/tests/wav_bytes.hpp"

namespace codec {
namespace {

// A result of one silent frame. Only the codec name matters: it tells which of the two decoders'
// results came through.
DecodedAudio decoded(std::string codec) {
    return DecodedAudio{.buffer = *AudioBuffer::create(48000, {{0.0f}}), .codec = std::move(codec)};
}

// Folds success and failure into one string, so that a table row needs a single expected value. It
// takes the error's message without the words for its kind.
std::string outcome(const std::expected<DecodedAudio, AudioError>& result) {
    return result ? "decoded by " + result->codec : result.error().message();
}

// The rule takes the general decoder's result first and asks the system decoder only when that is
// an unsupported error and the extension is on its list. Success and damage are final. When the
// system decoder fails too, a codec error is joined to the first text, while another kind, such as
// a limit, replaces it.
TEST(FallBackToSystemDecoder, TriesTheSystemDecoderOnlyForItsExtensions) {
    const auto unsupported = AudioError::unsupported("no audio track");
    const struct {
        const char* name;
        std::expected<DecodedAudio, AudioError> general;
        std::optional<std::string> extension;
        std::expected<DecodedAudio, AudioError> system;
        std::string expected;
    } cases[] = {
        {"general success", decoded("flac"), "m4a", decoded("aac"), "decoded by flac"},
        {"m4a falls back", std::unexpected(unsupported), "m4a", decoded("aac"), "decoded by aac"},
        {"m4b falls back", std::unexpected(unsupported), "m4b", decoded("system"),
         "decoded by system"},
        {"3gp falls back", std::unexpected(unsupported), "3gp", decoded("system"),
         "decoded by system"},
        {"wav does not", std::unexpected(unsupported), "wav", decoded("aac"), "no audio track"},
        {"no extension", std::unexpected(unsupported), std::nullopt, decoded("aac"),
         "no audio track"},
        {"damage is final", std::unexpected(AudioError::damaged("broken")), "m4a", decoded("aac"),
         "broken"},
        {"codec failure joins both texts", std::unexpected(unsupported), "mp4",
         std::unexpected(AudioError::codec("the system has no decoder for this sound")),
         "no audio track; the system has no decoder for this sound"},
        {"other failures stand", std::unexpected(unsupported), "caf",
         std::unexpected(AudioError::limit("3 channels")), "3 channels"},
    };
    for (const auto& c : cases) {
        int system_calls = 0;
        const auto result =
            fall_back_to_system_decoder(c.general, c.extension, "in.x", DecodeLimits::STANDARD,
                                        [&](const std::filesystem::path&, const DecodeLimits&) {
                                            // Counts the calls, since a second run of the system
                                            // decoder would give the same result and go unnoticed
                                            // in the outcome.
                                            ++system_calls;
                                            return c.system;
                                        });
        EXPECT_EQ(outcome(result), c.expected) << c.name;
        // A "; " in the expected text marks the joined case, where the kind must stay that of the
        // general decoder's error and not become a codec error.
        if (!result && c.expected.find("; ") != std::string::npos) {
            EXPECT_EQ(result.error().kind(), AudioError::Kind::Unsupported) << c.name;
        }
        EXPECT_LE(system_calls, 1) << c.name;
    }
}

TEST(DecodeFile, ReportsFilesThatCannotBeRead) {
    // The process id keeps test runs at the same time apart; mkfifo fails on a name that exists.
    const auto fifo = std::filesystem::temp_directory_path() /
                      ("vantro-decode-fifo-" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const AudioError not_regular =
        AudioError::file(std::make_error_code(std::errc::invalid_argument), "not a regular file");
    // Opening a FIFO for reading waits for a writer by default, and none comes here, so a decoder
    // that simply opened the path would hang the test. The folder stands for the other paths that
    // exist but are no regular file.
    const struct {
        std::filesystem::path path;
        AudioError expected;
    } cases[] = {
        {"/nonexistent/take.wav",
         AudioError::file(std::make_error_code(std::errc::no_such_file_or_directory))},
        {"/tmp", not_regular},
        {fifo, not_regular},
    };
    for (const auto& c : cases) {
        const auto refused = decode_file(c.path, DecodeLimits::STANDARD);
        ASSERT_FALSE(refused) << c.path;
        // The error is compared as a value and again as text, so that a difference the comparison
        // does not look at still shows in the words.
        EXPECT_EQ(refused.error(), c.expected) << c.path;
        EXPECT_EQ(refused.error().fmt(), c.expected.fmt()) << c.path;
    }
    std::filesystem::remove(fifo);
}

// Writes the same stereo test signal as AIFF or WAV, in memory. Zero frames are allowed and give a
// file of headers only.
Bytes written_file(PcmFormat pcm, bool aiff, std::size_t frames) {
    const auto audio = testing::test_signal(44100, 2, frames);
    MemorySink sink;
    const auto done =
        aiff ? aiff::write_aiff(sink, audio, pcm, {}) : wav::write_wav(sink, audio, pcm, {}, {});
    EXPECT_TRUE(done);
    return sink.bytes();
}

// Cuts a file short; `count` must not be more than the file holds, since the end iterator is
// computed without a check.
Bytes first_bytes(const Bytes& bytes, std::size_t count) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

TEST(DecodeFile, SaysWhatIsWrongWithAFile) {
    const testing::TestFolder folder("vantro-decode-texts");
    Bytes huge_format = wav_file<std::int16_t>(1, 2, 44100, std::vector<std::int16_t>(100));
    // The size of the "fmt " chunk is at bytes 16 to 19, low byte first, so 0, 0, 0, 0x80 is
    // 0x80000000 = 2147483648, the number the message must name.
    huge_format[16] = 0;
    huge_format[17] = 0;
    huge_format[18] = 0;
    huge_format[19] = 0x80;  // a 2 GiB "fmt " chunk
    const Bytes aiff = written_file(PcmFormat::I16, true, 100);
    const Bytes wav = written_file(PcmFormat::I16, false, 100);
    const std::string text = "just some words\n";
    // The empty .m4a must get the same words as the empty .wav, although its extension allows the
    // system decoder. In the AIFF the COMM body is bytes 20 to 37 and the SSND header starts at 38
    // with 16 bytes, so cuts at 30 and 50 end inside each of them.
    const struct {
        const char* name;
        Bytes bytes;
        std::string expected;
    } cases[] = {
        {"empty.wav", {}, "damaged audio data: the file is empty"},
        {"empty.m4a", {}, "damaged audio data: the file is empty"},
        {"text.m4a", Bytes(text.begin(), text.end()),
         "not a supported audio format: system codec could not open the file: the container "
         "format was not recognised"},
        {"unknown.wav", wav_file<std::int16_t>(0x1234, 2, 44100, std::vector<std::int16_t>(100)),
         "not a supported audio format: the audio is in an unknown codec (tag 0x1234)"},
        {"huge-format.wav", huge_format, "damaged audio data: format chunk of 2147483648 bytes"},
        {"cut-in-comm.aiff", first_bytes(aiff, 30), "damaged audio data: file ends early"},
        {"cut-in-sound-header.aiff", first_bytes(aiff, 50), "damaged audio data: file ends early"},
        {"cut-in-data-header.wav", first_bytes(wav, 40), "damaged audio data: file ends early"},
    };
    for (const auto& c : cases) {
        write_file(folder / c.name, c.bytes);
        const auto refused = decode_file(folder / c.name, DecodeLimits::STANDARD);
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error().fmt(), c.expected) << c.name;
    }
}

// An export of nothing must open again. The channels and the rate come from the header alone here,
// as there are no samples to tell them.
TEST(DecodeFile, WellFormedFilesWithoutFramesOpenAsEmptyAudio) {
    const testing::TestFolder folder("vantro-decode-empty");
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty.wav", written_file(PcmFormat::I24, false, 0)},
        {"empty-float.wav", written_file(PcmFormat::F32, false, 0)},
        {"empty.aiff", written_file(PcmFormat::I16, true, 0)},
        {"empty-float.aifc", written_file(PcmFormat::F32, true, 0)},
    };
    for (const auto& c : cases) {
        write_file(folder / c.name, c.bytes);
        const auto decoded = decode_file(folder / c.name, DecodeLimits::STANDARD);
        ASSERT_TRUE(decoded) << c.name << ": " << decoded.error().fmt();
        EXPECT_EQ(decoded->frames(), 0u) << c.name;
        EXPECT_EQ(decoded->channels(), 2u) << c.name;
        EXPECT_EQ(decoded->sample_rate(), 44100u) << c.name;
    }
    // Samples stated but not there are damage, not an empty file.
    Bytes stated = wav_file<std::int16_t>(1, 2, 44100, std::vector<std::int16_t>(100));
    // 44 bytes end the file where the samples would begin; 46 leave 2 of the 4 bytes of the first
    // stereo frame. Neither holds a whole frame, yet the header states fifty.
    for (std::size_t bytes : {44, 46}) {
        write_file(folder / "stated.wav", first_bytes(stated, bytes));
        const auto cut = decode_file(folder / "stated.wav", DecodeLimits::STANDARD);
        ASSERT_FALSE(cut) << bytes;
        EXPECT_EQ(cut.error().kind(), AudioError::Kind::Damaged) << bytes;
    }
}

}  // namespace
}  // namespace codec
