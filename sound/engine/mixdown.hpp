#pragma once
// A whole session (or a range of it) rendered offline into one two-channel
// buffer, with the same graph and mixer as playback, and the session mix
// brought to a loudness target.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sound/buffer/audio_error.hpp"
#include "sound/buffer/sample_buffer.hpp"
#include "sound/document/media_cache.hpp"
#include "sound/document/session.hpp"
#include "sound/dsp/loudness/normalize.hpp"
#include "sound/engine/graph.hpp"

namespace engine::render {

struct MixdownOptions {
    std::optional<session::Span> range;  // session frames; none: 0 to the session end
    std::optional<std::uint32_t> rate;   // none: the session's rate
    double tail_seconds = 0.0;           // after the end, limited to 0..60
};

// The options of a whole session's mix: at its own rate with one second of
// tail.
MixdownOptions session_mix_options();

// A mix made as it is read: the frames `mixdown` gives, rendered in the
// same blocks as it renders them, only as far as the window asked for, so
// its memory is a few blocks whatever the length. Windows are given in
// order (see `audio::FrameSource`).
class MixStream final : public audio::FrameSource {
public:
    // Fails as `mixdown` does; the cache is the caller's alone for as long
    // as the stream is read.
    static std::expected<std::unique_ptr<MixStream>, audio::AudioError> open(
        const session::Session& session, session::MediaCache& cache, const MixdownOptions& options);

    std::uint32_t sample_rate() const override { return rate_; }
    std::size_t channel_count() const override { return 2; }
    std::uint64_t frames() const override { return frames_; }
    std::span<const std::span<const float>> at(std::uint64_t first, std::uint64_t count) override;

private:
    MixStream(std::unique_ptr<engine::Graph> graph, std::uint32_t rate, std::uint64_t start,
              std::uint64_t frames);
    // Renders the next block after the made frames.
    void render_block();

    std::unique_ptr<engine::Graph> graph_;
    std::uint32_t rate_;
    std::uint64_t start_;         // the timeline frame the graph starts at
    std::uint64_t frames_;        // what the stream gives, without the graph's latency
    std::uint64_t rendered_ = 0;  // graph frames rendered, latency included
    std::uint64_t given_ = 0;     // frames before the made ones
    std::uint64_t shown_ = 0;     // made frames handed out by the last window
    std::vector<float> made_[2];  // frames made and not yet let go, from `given_` on
    std::span<const float> window_[2];
};

// Called with the fraction done (0..1] after every chunk; false cancels.
using MixdownProgress = std::function<bool(float)>;

// The cache is the caller's alone meanwhile; media not loaded into it is silent,
// and so is every sample of the mix that is not finite.
// Fails as `prepare` does, with "too much audio to hold in memory" past
// 1,500,000,000 samples, and as cancelled when the progress says so.
std::expected<audio::AudioBuffer, audio::AudioError> mixdown(const session::Session& session,
                                                             session::MediaCache& cache,
                                                             const MixdownOptions& options,
                                                             const MixdownProgress& progress);

// The progress of one item of `item_count` with `items_done` before it,
// as a fraction of the whole job.
MixdownProgress scaled_progress(MixdownProgress job, std::uint64_t items_done, float item_count);

// A session's mix and, when it was matched to a target, what the matching
// reached.
struct MatchedMix {
    audio::AudioBuffer audio;
    std::optional<dsp::LoudnessMatch> reached;
};

// The whole session at its own rate with one second of tail, rendered on a
// copy of the cache's handles (`GuardedMediaCache::with_copy`), matched to `target` when one is
// given. A mix without a measurable loudness fails with "too quiet to measure" rather than come
// back unmatched.
std::expected<MatchedMix, audio::AudioError> mix_with_loudness(
    const session::Session& session, session::GuardedMediaCache& cache,
    const std::optional<session::LoudnessTarget>& target, const MixdownProgress& progress);

}  // namespace engine::render
