#pragma once
// The general decoder: any container and codec of the demuxing library,
// with Opus tracks decoded by libopus.

#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "sound/codecs/decode/byte_source.hpp"
#include "sound/codecs/decode/decoded_audio.hpp"
#include "sound/document/validate.hpp"

namespace codec {

using session::DecodeLimits;

// Decodes the whole source (the extension, when given, hints at its format)
// with its tags, picture and chapters. The source is closed when the call
// ends.
std::expected<DecodedAudio, AudioError> decode_with_general_decoder(
    std::unique_ptr<ByteSource> source, std::optional<std::string_view> extension,
    const DecodeLimits& limits);

}  // namespace codec
