/*
 * Pins how an AudioError prints, which kind it reports and when two of them are equal, using
 * values built by its named factory functions. Most texts go through one table of errors and
 * expected strings. File errors are tested apart, as their text comes from a std::error_code or
 * from a message passed beside it. The tests share no state, so their order does not matter.
 */
#include "sound/buffer/audio_error.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace audio {
namespace {

struct DisplayCase {
    AudioError error;
    std::string text;
};

TEST(AudioError, DisplaysEachVariantWithItsPrefix) {
    // The factories without an argument carry a fixed message; format_chunk_cut_short still prints
    // behind the "damaged audio data" prefix.
    const DisplayCase cases[] = {
        {AudioError::unsupported("not a WAV file"), "not a supported audio format: not a WAV file"},
        {AudioError::damaged("no data chunk"), "damaged audio data: no data chunk"},
        {AudioError::limit("too many tracks"), "over a limit: too many tracks"},
        {AudioError::codec("opus"), "codec not available: opus"},
        {AudioError::invalid("mono or stereo only"), "invalid request: mono or stereo only"},
        {AudioError::device("the audio thread is not keeping up"),
         "audio device: the audio thread is not keeping up"},
        {AudioError::no_device(), "no audio device"},
        {AudioError::microphone_denied(), "access to the microphone was not allowed"},
        {AudioError::encoder("bad frame"), "encoder: bad frame"},
        {AudioError::cancelled(), "cancelled"},
        {AudioError::format_chunk_cut_short(), "damaged audio data: format chunk cut short"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.fmt(), c.text);
        // The fmt formatter and the member function are held to one string, so neither can change
        // alone.
        EXPECT_EQ(fmt::format("{}", c.error), c.text);
    }
}

TEST(AudioError, FileErrorShowsTheSystemText) {
    const std::error_code not_found(ENOENT, std::system_category());
    const auto error = AudioError::file(not_found);
    EXPECT_EQ(error.kind(), AudioError::Kind::File);
    EXPECT_EQ(error.io_error(), not_found);
    EXPECT_EQ(error.fmt(), "file error: " + not_found.message());
    // Ties the text to the English wording for ENOENT; the line above accepts whatever the
    // platform returns.
    EXPECT_EQ(error.fmt(), "file error: No such file or directory");
}

TEST(AudioError, FileErrorWithoutAnErrorNumberShowsItsOwnText) {
    // A default error_code has value 0, which names no failure, so the text passed beside it is
    // what must appear.
    const auto short_read = AudioError::file(std::error_code{}, "failed to fill whole buffer");
    EXPECT_EQ(short_read.fmt(), "file error: failed to fill whole buffer");
}

// A kind inserted between two of these without its own number would shift the later ones and fail
// here.
TEST(AudioError, VariantNumbersFollowTheTableOrder) {
    EXPECT_EQ(static_cast<int>(AudioError::Kind::File), 0);
    EXPECT_EQ(static_cast<int>(AudioError::Kind::Invalid), 5);
    EXPECT_EQ(static_cast<int>(AudioError::Kind::Cancelled), 10);
    EXPECT_EQ(AudioError::format_chunk_cut_short().kind(), AudioError::Kind::Damaged);
}

TEST(AudioError, EqualityComparesKindAndPayload) {
    EXPECT_EQ(AudioError::invalid("sample rate 0"), AudioError::invalid("sample rate 0"));
    EXPECT_NE(AudioError::invalid("sample rate 0"), AudioError::damaged("sample rate 0"));
    EXPECT_NE(AudioError::invalid("sample rate 0"), AudioError::invalid("empty region"));
}

}  // namespace
}  // namespace audio
