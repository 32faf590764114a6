#pragma once
// The hour-long file document the editor benchmarks edit and draw.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "app/editor/core/open_document.hpp"

namespace bench {

inline constexpr std::uint32_t HOUR_RATE = 48000;
inline constexpr std::uint64_t HOUR_FRAMES = std::uint64_t{HOUR_RATE} * 3600;

// One hour of stereo at 48 kHz, unsaved, named "hour": a 1000-sample ramp
// in each channel, the second 7 samples ahead of the first.
inline sound_app::editor::OpenDocument one_hour_stereo() {
    audio::AudioBuffer::Channels channels(2, std::vector<float>(HOUR_FRAMES));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        for (std::size_t i = 0; i < HOUR_FRAMES; ++i) {
            channels[c][i] = static_cast<float>((i + c * 7) % 1000) * 1e-3f;
        }
    }
    auto audio = *session::document::AudioData::create(HOUR_RATE, std::move(channels));
    return sound_app::editor::OpenDocument(
        session::document::Document(
            session::document::File{audio, session::into_shared(std::vector<session::Marker>{})}),
        std::nullopt, "hour", sound_app::editor::OpenDocument::standard_size_of());
}

}  // namespace bench
