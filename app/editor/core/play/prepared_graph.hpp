#pragma once
// A session compiled for the player, with its strips in engine order. Runs
// in the background, on copies and the cache under its lock.

#include <expected>
#include <memory>
#include <vector>

#include "app/editor/core/play/player.hpp"
#include "sound/document/media_cache.hpp"
#include "sound/document/session.hpp"
#include "sound/engine/graph.hpp"
#include "sound/engine/prepare.hpp"

namespace sound_app::editor::play {

struct PreparedGraph {
    std::unique_ptr<engine::Graph> graph;
    std::vector<StripRef> strips;
};

// One entry per graph track, then per bus, then the master.
inline std::expected<PreparedGraph, AudioError> prepare_graph(const session::Session& session,
                                                              session::GuardedMediaCache& cache,
                                                              std::uint32_t device_rate) {
    auto graph = engine::render::with_prepared(session, cache, device_rate);
    if (!graph) {
        return std::unexpected(graph.error());
    }
    std::vector<StripRef> strips;
    for (const engine::GraphTrack& track : (*graph)->tracks) {
        strips.push_back({StripRef::Kind::Track, track.track_id});
    }
    for (const auto& bus : *session.buses) {
        strips.push_back({StripRef::Kind::Bus, bus->id});
    }
    strips.push_back({StripRef::Kind::Master, 0});
    return PreparedGraph{std::move(*graph), std::move(strips)};
}

}  // namespace sound_app::editor::play
