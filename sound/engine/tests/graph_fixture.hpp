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

inline std::unique_ptr<Graph> graph_of(const session::Session& session, std::uint32_t rate,
                                       std::uint64_t block = 1024) {
    session::MediaCache cache;
    auto graph = render::prepare(session, cache, rate, block);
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
