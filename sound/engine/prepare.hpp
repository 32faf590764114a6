#pragma once
// Render preparation: a session compiled into an engine graph for one output
// rate and block size, with every clip's audio converted to that rate and
// every processor and buffer made, so that the renderer allocates nothing.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "sound/buffer/audio_error.hpp"
#include "sound/document/media_cache.hpp"
#include "sound/document/session.hpp"
#include "sound/engine/graph.hpp"

namespace engine::render {

using audio::AudioError;

// (graph rate, session rate), each at least 1.
struct RatePair {
    std::uint32_t graph;
    std::uint32_t session;

    RatePair(std::uint32_t graph_rate, std::uint32_t session_rate);
    // floor(frame × graph ÷ session), exact.
    std::uint64_t convert(std::uint64_t frame) const;
};

// Finite points at graph frames, by frame (stable).
std::vector<engine::GraphPoint> convert_points(std::span<const session::AutoPoint> points,
                                               const RatePair& rates);

std::vector<engine::GraphInsert> build_inserts(std::span<const session::Insert> rack,
                                               std::uint32_t sample_rate, std::uint64_t channels,
                                               const RatePair& rates);

// Sends to buses the session does not have are left out.
std::vector<engine::GraphSend> build_sends(std::span<const session::Shared<session::Bus>> buses,
                                           std::span<const session::Send> sends,
                                           const RatePair& rates);

void sort_clips(std::vector<engine::GraphClip>& clips);

// The cache is the caller's alone meanwhile. Prepared clip audio is kept in the
// cache, and processed copies no clip of this session uses are dropped.
std::expected<std::unique_ptr<engine::Graph>, AudioError> prepare(const session::Session& session,
                                                                  session::MediaCache& cache,
                                                                  std::uint32_t sample_rate,
                                                                  std::uint64_t block);

// A single file as a one-track session with a cache of its own, so that it
// plays, previews and records like a session.
struct AudioSession {
    session::Session session;
    std::shared_ptr<session::GuardedMediaCache> cache;
};
AudioSession session_from_audio(session::SharedBuffer buffer);

// `prepare` for playback (blocks of 1024 frames) on a copy of the cache's
// handles, whose changes are stored back.
std::expected<std::unique_ptr<engine::Graph>, AudioError> with_prepared(
    const session::Session& session, session::GuardedMediaCache& cache, std::uint32_t sample_rate);

}  // namespace engine::render
