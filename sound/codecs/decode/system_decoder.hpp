#pragma once
// The system decoder: the fallback for files of the MPEG-4 family, raw AAC
// and CAF that the general decoder cannot read. It decodes the first audio
// stream to float at its own rate and channel count, without metadata.

#include <expected>
#include <filesystem>
#include <string_view>

#include "sound/codecs/decode/decoded_audio.hpp"
#include "sound/document/validate.hpp"

namespace codec {

using audio::AudioError;
using session::DecodeLimits;

std::expected<DecodedAudio, AudioError> decode_with_system_decoder(
    const std::filesystem::path& path, const DecodeLimits& limits);

// Unsupported "system codec could not {step}: {reason}", the reason in the
// library's own words.
AudioError system_codec_error(std::string_view step, std::string_view reason);

}  // namespace codec
