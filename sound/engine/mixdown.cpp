/*
 * Renders a session offline into two channels through a prepared graph. MixStream::open works out
 * the timeline window and the frame count, refuses what is too long and prepares the graph.
 * MixStream::at then renders blocks until the window asked for is covered, leaving out the graph's
 * latency and letting go of frames shown before. mixdown reads such a stream from front to back
 * into one buffer, and mix_with_loudness runs it on a copy of the cache and matches the result to
 * a target if there is one.
 */
#include "sound/engine/mixdown.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <span>
#include <utility>

#include "base/expected.hpp"
#include "sound/dsp/float_mode.hpp"
#include "sound/dsp/loudness/normalize.hpp"
#include "sound/engine/prepare.hpp"

namespace engine::render {

namespace {

using audio::AudioError;

constexpr std::uint64_t MIXDOWN_BLOCK = 4096;
// Counted over both channels, so a mix may have 750,000,000 frames, about 4.3 hours at 48000 Hz.
constexpr std::uint64_t MOST_SAMPLES = 1'500'000'000;
constexpr double MOST_TAIL_SECONDS = 60.0;
constexpr double SESSION_TAIL_SECONDS = 1.0;

std::uint64_t tail_frames(double seconds, std::uint32_t rate) {
    // NaN is caught first because std::clamp would let it through, and converting it to an integer
    // is undefined. A tail of 90 s at 48000 Hz is cut to 60 s, 2,880,000 frames.
    const double clamped = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, MOST_TAIL_SECONDS);
    return static_cast<std::uint64_t>(clamped * rate);
}

// Output frames s..e of the timeline.
struct Window {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

Window window_of(const session::Session& session, const MixdownOptions& options,
                 const RatePair& rates) {
    if (!options.range) {
        return {0, rates.convert(session::Session::end_frame(session.tracks))};
    }
    // A range that ends before it starts becomes empty at its start, so the unsigned length taken
    // from it cannot wrap. A range of 100 to 40 is treated as 100 to 100, and only the tail is
    // rendered.
    return {rates.convert(options.range->start),
            rates.convert(std::max(options.range->start, options.range->end))};
}

}  // namespace

MixdownOptions session_mix_options() {
    return {.range = std::nullopt, .rate = std::nullopt, .tail_seconds = SESSION_TAIL_SECONDS};
}

std::expected<std::unique_ptr<MixStream>, AudioError> MixStream::open(
    const session::Session& session, session::MediaCache& cache, const MixdownOptions& options) {
    const std::uint32_t rate = options.rate.value_or(session.sample_rate);
    if (rate == 0) {
        return std::unexpected(AudioError::invalid("sample rate 0"));
    }
    const RatePair rates(rate, session.sample_rate);
    const Window window = window_of(session, options, rates);
    // The sum saturates so that an enormous length stays enormous and fails the check below
    // instead of wrapping to a small one.
    const std::uint64_t total =
        engine::saturating_add(window.end - window.start, tail_frames(options.tail_seconds, rate));
    // Checked before anything is prepared or allocated.
    if (total > MOST_SAMPLES / 2) {
        return std::unexpected(AudioError::limit("too much audio to hold in memory"));
    }
    auto graph = VANTRO_TRY(prepare(session, cache, rate, MIXDOWN_BLOCK));
    return std::unique_ptr<MixStream>(new MixStream(std::move(graph), rate, window.start, total));
}

MixStream::MixStream(std::unique_ptr<engine::Graph> graph, std::uint32_t rate, std::uint64_t start,
                     std::uint64_t frames)
    : graph_(std::move(graph)), rate_(rate), start_(start), frames_(frames) {}

void MixStream::render_block() {
    // Held for each block: a writer may read its windows on any thread of
    // the pool.
    const dsp::SubnormalsFlushed flushed;
    // The graph's output is late by its latency, so it runs that much longer to bring out the last
    // frames. For 10000 frames and a latency of 100, the blocks are 4096, 4096 and 1908, and 10000
    // frames remain once the first 100 are dropped.
    const std::uint64_t end = frames_ + graph_->latency;
    const std::uint64_t chunk = std::min(end - rendered_, MIXDOWN_BLOCK);
    const std::size_t before = made_[0].size();
    for (auto& channel : made_) {
        channel.resize(before + chunk, 0.0f);
    }
    // Taken after both channels have grown, since resizing may move their storage.
    const std::span<float> output[] = {std::span(made_[0]).subspan(before),
                                       std::span(made_[1]).subspan(before)};
    graph_->render(start_ + rendered_, chunk, output, 0);
    // The graph's first frames are its latency, not the mix.
    const std::uint64_t early = graph_->latency - std::min(graph_->latency, rendered_);
    const auto dropped = static_cast<std::ptrdiff_t>(std::min(early, chunk));
    rendered_ += chunk;
    for (auto& channel : made_) {
        const auto fresh = channel.begin() + static_cast<std::ptrdiff_t>(before);
        // As in playback: a sample that is not a number (from the media or
        // an insert) is silence, so that it reaches no file and no meter.
        std::replace_if(fresh, channel.end(), [](float x) { return !std::isfinite(x); }, 0.0f);
        channel.erase(fresh, fresh + dropped);
    }
}

std::span<const std::span<const float>> MixStream::at(std::uint64_t first, std::uint64_t count) {
    // Ends the life of the spans returned by the previous call, so a caller must be done with them
    // before asking again.
    for (auto& channel : made_) {
        channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(shown_));
    }
    given_ += shown_;
    // A window past the end is shortened, down to an empty one, rather than refused.
    first = std::min(first, frames_);
    count = std::min(count, frames_ - first);
    // Frames before `given_` are gone: a window asked for again starts at
    // the first frame still held.
    first = std::max(first, given_);
    const std::uint64_t skip = first - given_;
    // One block may not be enough. With a latency of 100 the first yields 3996 frames, so a window
    // of 4096 takes a second block, and the 3996 frames left over wait for the next call.
    while (made_[0].size() < skip + count) {
        render_block();
    }
    // Skipped frames count as shown, so the next call lets go of them together with the window.
    shown_ = skip + count;
    for (std::size_t c = 0; c < 2; ++c) {
        window_[c] = std::span<const float>(made_[c]).subspan(static_cast<std::size_t>(skip),
                                                              static_cast<std::size_t>(count));
    }
    return window_;
}

std::expected<audio::AudioBuffer, AudioError> mixdown(const session::Session& session,
                                                      session::MediaCache& cache,
                                                      const MixdownOptions& options,
                                                      const MixdownProgress& progress) {
    auto stream = VANTRO_TRY(MixStream::open(session, cache, options));
    const std::uint64_t frames = stream->frames();
    audio::AudioBuffer::Channels channels(2);
    for (auto& channel : channels) {
        channel.reserve(static_cast<std::size_t>(frames));
    }
    for (std::uint64_t done = 0; done < frames;) {
        const auto window = stream->at(done, MIXDOWN_BLOCK);
        for (std::size_t c = 0; c < 2; ++c) {
            channels[c].insert(channels[c].end(), window[c].begin(), window[c].end());
        }
        // Advances by what was given, not by what was asked, as the last window may be short. An
        // empty mix never enters the loop, so the progress is not called and nothing is divided by
        // zero.
        done += window[0].size();
        if (!progress(static_cast<float>(done) / static_cast<float>(frames))) {
            return std::unexpected(AudioError::cancelled());
        }
    }
    return audio::AudioBuffer::create(stream->sample_rate(), std::move(channels));
}

MixdownProgress scaled_progress(MixdownProgress job, std::uint64_t items_done, float item_count) {
    return [job = std::move(job), items_done, item_count](float fraction) {
        // With 2 of 4 items done, a fraction of 0.5 reports 0.625. The job's answer is passed
        // back, so a false from it cancels the item being rendered.
        return job((static_cast<float>(items_done) + fraction) / item_count);
    };
}

std::expected<MatchedMix, AudioError> mix_with_loudness(
    const session::Session& session, session::GuardedMediaCache& cache,
    const std::optional<session::LoudnessTarget>& target, const MixdownProgress& progress) {
    MatchedMix mix{.audio = VANTRO_TRY(cache.with_copy([&](session::MediaCache& media) {
                       return mixdown(session, media, session_mix_options(), progress);
                   })),
                   .reached = std::nullopt};
    // The progress covers the mixdown alone: it has already reached 1 here, and the matching
    // cannot be cancelled through it.
    if (target) {
        mix.reached =
            VANTRO_TRY(dsp::match_loudness_closely(mix.audio, target->lufs, target->true_peak_db));
        // An error has already left through VANTRO_TRY; an empty result is turned into one here. A
        // mix returned for a target therefore always has `reached` set.
        if (!mix.reached) {
            return std::unexpected(AudioError::invalid("too quiet to measure"));
        }
    }
    return mix;
}

}  // namespace engine::render
