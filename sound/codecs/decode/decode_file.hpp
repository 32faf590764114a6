#pragma once
// Decoding an audio file by its path: the header check, the general decoder
// and, for the MPEG-4 family, raw AAC and CAF, the system decoder after it.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "sound/codecs/decode/decoded_audio.hpp"
#include "sound/document/validate.hpp"

namespace codec {

using audio::AudioError;
using session::DecodeLimits;

std::expected<DecodedAudio, AudioError> decode_file(const std::filesystem::path& path,
                                                    const DecodeLimits& limits);

using PathDecoder = std::function<std::expected<DecodedAudio, AudioError>(
    const std::filesystem::path&, const DecodeLimits&)>;

// What becomes of the general decoder's result: an Unsupported failure for
// an extension the system decoder serves is tried again with `system`, whose
// Codec failure joins both texts.
std::expected<DecodedAudio, AudioError> fall_back_to_system_decoder(
    std::expected<DecodedAudio, AudioError> general, const std::optional<std::string>& extension,
    const std::filesystem::path& path, const DecodeLimits& limits, const PathDecoder& system);

}  // namespace codec
