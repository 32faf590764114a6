/*
 * Pins the exact text and, for file errors, the kind and code that errors built by the AudioError
 * factories report.
 */
#include "sound_app/document/audio_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

namespace {

using audio::AudioError;

struct DisplayCase {
    AudioError error;
    std::string text;
};

TEST(AudioError, DisplaysItsPrefixThenItsMessage) {
    // Factories that take a message give prefix, colon, message; no_device, microphone_denied and
    // cancelled give fixed text with no colon. The format chunk case shares the prefix of
    // damaged().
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
        {AudioError::encoder("x"), "encoder: x"},
        {AudioError::cancelled(), "cancelled"},
        {AudioError::format_chunk_cut_short(), "damaged audio data: format chunk cut short"},
    };
    for (const auto& [error, text] : cases) {
        // A mismatch does not stop the loop, so one run reports every wrong text.
        EXPECT_EQ(error.fmt(), text);
    }
}

TEST(AudioError, FileErrorsShowTheSystemText) {
    const auto missing = std::make_error_code(std::errc::no_such_file_or_directory);
    const auto error = AudioError::file(missing);
    EXPECT_EQ(error.kind(), AudioError::Kind::File);
    EXPECT_EQ(error.code(), missing);
    // The system wording differs between platforms, so the expected text is built from the code
    // itself.
    EXPECT_EQ(error.fmt(), "file error: " + missing.message());
    // A message passed explicitly replaces the system text instead of following it.
    EXPECT_EQ(AudioError::file(missing, "failed to fill whole buffer").fmt(),
              "file error: failed to fill whole buffer");
}

}  // namespace
