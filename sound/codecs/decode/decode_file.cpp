/*
 * Checks the start of a file, decodes it with the general decoder and, for some failures, tries
 * the system decoder. The general decoder takes over the opened file, while the system decoder is
 * given the path. The system decoder comes in as a function, so the choice between them doesn't
 * depend on which one is used.
 */
#include "sound/codecs/decode/decode_file.hpp"

#include "base/expected.hpp"

#include <vector>

#include <fmt/format.h>

#include "sound/codecs/decode/byte_source.hpp"
#include "sound/codecs/decode/file_types.hpp"
#include "sound/codecs/decode/general_decoder.hpp"
#include "sound/codecs/decode/pcm_header.hpp"
#include "sound/codecs/decode/system_decoder.hpp"

namespace codec {

std::expected<DecodedAudio, AudioError> decode_file(const std::filesystem::path& path,
                                                    const DecodeLimits& limits) {
    const auto extension = file_extension(path);
    auto file = VANTRO_TRY(FileSource::open(path));
    std::vector<std::uint8_t> head(SNIFF_HEAD_BYTES);
    auto read = read_fully(*file, head);
    if (!read) {
        return std::unexpected(AudioError::file(read.error()));
    }
    // A file shorter than the buffer leaves zeros at its end, which the header check must not take
    // for file content.
    head.resize(*read);
    VANTRO_TRY(sniff_pcm_header(head, limits.max_channels));
    // The header check used up the first bytes, and the decoder has to start from the beginning.
    if (auto rewound = file->seek(0); !rewound) {
        return std::unexpected(AudioError::file(rewound.error()));
    }
    auto general = decode_with_general_decoder(std::move(file), extension, limits);
    return fall_back_to_system_decoder(std::move(general), extension, path, limits,
                                       decode_with_system_decoder);
}

std::expected<DecodedAudio, AudioError> fall_back_to_system_decoder(
    std::expected<DecodedAudio, AudioError> general, const std::optional<std::string>& extension,
    const std::filesystem::path& path, const DecodeLimits& limits, const PathDecoder& system) {
    if (general || general.error().kind() != AudioError::Kind::Unsupported || !extension ||
        !prefers_system_decoder(*extension)) {
        return general;
    }
    auto fallback = system(path, limits);
    // Only a Codec failure is joined to the first message, and it is reported as Unsupported;
    // other failures are returned as they are.
    if (!fallback && fallback.error().kind() == AudioError::Kind::Codec) {
        return std::unexpected(AudioError::unsupported(
            fmt::format("{}; {}", general.error().message(), fallback.error().message())));
    }
    return fallback;
}

}  // namespace codec
