#include "sound/codecs/decode/decode_file.hpp"

#include <gtest/gtest.h>

namespace codec {
namespace {

DecodedAudio decoded(std::string codec) {
    return DecodedAudio{.buffer = *AudioBuffer::create(48000, {{0.0f}}), .codec = std::move(codec)};
}

std::string outcome(const std::expected<DecodedAudio, AudioError>& result) {
    return result ? "decoded by " + result->codec : result.error().message();
}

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
                                            ++system_calls;
                                            return c.system;
                                        });
        EXPECT_EQ(outcome(result), c.expected) << c.name;
        if (!result && c.expected.find("; ") != std::string::npos) {
            EXPECT_EQ(result.error().kind(), AudioError::Kind::Unsupported) << c.name;
        }
        EXPECT_LE(system_calls, 1) << c.name;
    }
}

TEST(DecodeFile, ReportsFilesThatCannotBeRead) {
    const auto missing = decode_file("/nonexistent/take.wav", DecodeLimits::STANDARD);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              AudioError::file(std::make_error_code(std::errc::no_such_file_or_directory)));

    const auto folder = decode_file("/tmp", DecodeLimits::STANDARD);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), AudioError::file(std::make_error_code(std::errc::invalid_argument)));
}

}  // namespace
}  // namespace codec
