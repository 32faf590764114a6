/*
 * Builds sessions in memory and prepares them into graphs, with no project or audio files on disk.
 * Tracks and media are put together first, then the session goes to prepare with a rate and block
 * size. A clip names its audio by media id, and add_media enters the buffer under that id in both
 * the session and the cache. graph_of prepares with an empty cache of its own, so it suits tracks
 * without clips.
 */
#pragma once
// Small sessions and the graphs prepared from them, for the engine's tests.

#include <cmath>
#include <memory>
#include <vector>

#include "sound/engine/prepare.hpp"

namespace engine::testing {

inline session::Track track_with(std::uint64_t id, std::vector<session::Insert> inserts = {}) {
    session::Track track;
    track.id = id;
    track.name = "track";
    track.channels = 2;
    track.inserts = std::move(inserts);
    return track;
}

inline session::Session session_with_tracks(std::uint32_t rate,
                                            std::vector<session::Track> tracks) {
    session::Session session(rate);
    session.tracks = session::into_shared(std::move(tracks));
    return session;
}

// A failed prepare is recorded as a test failure but does not stop the test. The result is then
// null, so callers must check it before use.
inline std::unique_ptr<Graph> graph_of(const session::Session& session, std::uint32_t rate,
                                       std::uint64_t block = 1024) {
    session::MediaCache cache;
    auto graph = engine::render::prepare(session, cache, rate, block);
    EXPECT_TRUE(graph) << graph.error().fmt();
    return graph ? std::move(*graph) : nullptr;
}

// A graph of `tracks` empty stereo tracks.
inline std::unique_ptr<Graph> empty_graph(std::uint32_t rate, std::size_t tracks = 2) {
    std::vector<session::Track> list;
    for (std::size_t i = 0; i < tracks; ++i) {
        list.push_back(track_with(i + 1));
    }
    return graph_of(session_with_tracks(rate, std::move(list)), rate);
}

// A clip of the whole of `length` frames of a media file from `start`.
inline session::Clip clip_of(std::uint64_t media, std::uint64_t start, std::uint64_t length,
                             std::uint64_t offset = 0) {
    session::Clip clip;
    // Follows from media and start alone, so it is the same on every run: media 2 at frame 100
    // gives 1000 + 200 + 100 = 1300.
    clip.id = 1000 + media * 100 + start;
    clip.media = media;
    clip.start = start;
    clip.length = length;
    clip.offset = offset;
    // Without fades the clip plays at full gain from its first frame; tests of fades set them
    // afterwards.
    clip.fade_in.length = 0;
    clip.fade_out.length = 0;
    return clip;
}

// Registers `buffer` as media `id` of the session and loads it.
inline void add_media(session::Session& session, session::MediaCache& cache, std::uint64_t id,
                      std::shared_ptr<const audio::AudioBuffer> buffer) {
    session::MediaRef media;
    media.id = id;
    media.sample_rate = buffer->sample_rate();
    media.channels = buffer->channel_count();
    media.frames = buffer->frames();
    session.media.make_mut().emplace_back(std::move(media));
    // Moved only here, after the fields above have been read through the pointer.
    cache.insert(id, std::move(buffer));
}

inline std::shared_ptr<audio::AudioBuffer> sine(std::uint32_t rate, std::size_t channels,
                                                std::uint64_t frames, float hz = 440.0f) {
    std::vector<std::vector<float>> data(channels, std::vector<float>(frames));
    for (auto& channel : data) {
        for (std::uint64_t i = 0; i < frames; ++i) {
            channel[i] = 0.5f * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(i) /
                                         static_cast<float>(rate));
        }
    }
    return std::make_shared<audio::AudioBuffer>(
        audio::AudioBuffer::create(rate, std::move(data)).value());
}

}  // namespace engine::testing
