#pragma once
// Small single-file documents for the editor core's tests.

#include <cstdint>
#include <vector>

#include "sound/document/document.hpp"

namespace sound_app::editor::testing {

// `frames` frames of `level` in each of `channels` channels at 48000 Hz.
inline session::document::SharedAudio steady_audio(std::size_t channels, std::size_t frames,
                                                   float level = 0.0f) {
    return *session::document::AudioData::create(
        48000, audio::AudioBuffer::Channels(channels, std::vector<float>(frames, level)));
}

// A file holding `audio` and one marker per start in `starts`, each with
// length `length`.
inline session::document::Document file_with_markers(const session::document::SharedAudio& audio,
                                                     const std::vector<std::uint64_t>& starts,
                                                     std::uint64_t length = 0) {
    std::vector<session::Marker> markers;
    for (const std::uint64_t start : starts) {
        markers.push_back({.name = "m", .start = start, .length = length, .note = ""});
    }
    return session::document::Document(
        session::document::File{audio, session::into_shared(std::move(markers))});
}

}  // namespace sound_app::editor::testing
