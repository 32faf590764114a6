#pragma once
// Finding the files of a session's media references and decoding them into
// the document's media cache. Decoding lives above this library, so the
// loader is handed the decoder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "sound/buffer/audio_error.hpp"
#include "sound/document/media_cache.hpp"
#include "sound/document/session.hpp"
#include "sound/document/validate.hpp"

namespace session {

struct MediaFailure {
    std::uint64_t media = 0;
    audio::AudioError error;
};

// By the order of the session's media list.
struct MediaLoadReport {
    std::vector<std::uint64_t> missing;
    std::vector<std::uint64_t> changed;  // loaded all the same
    std::vector<MediaFailure> failed;
};

using MediaDecoder = std::function<std::expected<audio::AudioBuffer, audio::AudioError>(
    const std::filesystem::path&, const DecodeLimits&)>;

// Decodes every media file the cache does not hold yet, into a cache no
// other thread uses meanwhile (`GuardedMediaCache::with_copy`).
MediaLoadReport load_media(MediaCache& cache, std::span<const Shared<MediaRef>> media,
                           const std::optional<std::filesystem::path>& base_folder,
                           const DecodeLimits& limits, const MediaDecoder& decode);

}  // namespace session
