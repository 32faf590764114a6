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

namespace render {

namespace {

using audio::AudioError;

constexpr std::uint64_t MIXDOWN_BLOCK = 4096;
constexpr std::uint64_t MOST_SAMPLES = 1'500'000'000;
constexpr double MOST_TAIL_SECONDS = 60.0;
constexpr double SESSION_TAIL_SECONDS = 1.0;

std::uint64_t tail_frames(double seconds, std::uint32_t rate) {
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
    return {rates.convert(options.range->start),
            rates.convert(std::max(options.range->start, options.range->end))};
}

}  // namespace

std::expected<audio::AudioBuffer, AudioError> mixdown(const session::Session& session,
                                                      session::MediaCache& cache,
                                                      const MixdownOptions& options,
                                                      const MixdownProgress& progress) {
    const std::uint32_t rate = options.rate.value_or(session.sample_rate);
    if (rate == 0) {
        return std::unexpected(AudioError::invalid("sample rate 0"));
    }
    const RatePair rates(rate, session.sample_rate);
    const Window window = window_of(session, options, rates);
    const std::uint64_t total =
        engine::saturating_add(window.end - window.start, tail_frames(options.tail_seconds, rate));
    // Checked before anything is prepared or allocated.
    if (total > MOST_SAMPLES / 2) {
        return std::unexpected(AudioError::limit("too much audio to hold in memory"));
    }
    auto graph = VANTRO_TRY(prepare(session, cache, rate, MIXDOWN_BLOCK));
    const dsp::SubnormalsFlushed flushed;
    const std::uint64_t frames = total + graph->latency;
    audio::AudioBuffer::Channels channels(2, std::vector<float>(frames, 0.0f));
    const std::span<float> output[] = {channels[0], channels[1]};
    for (std::uint64_t done = 0; done < frames;) {
        const std::uint64_t chunk = std::min(frames - done, MIXDOWN_BLOCK);
        graph->render(window.start + done, chunk, output, done);
        done += chunk;
        if (!progress(static_cast<float>(done) / static_cast<float>(frames))) {
            return std::unexpected(AudioError::cancelled());
        }
    }
    for (auto& channel : channels) {
        channel.erase(channel.begin(),
                      channel.begin() + static_cast<std::ptrdiff_t>(graph->latency));
        // As in playback: a sample that is not a number (from the media or
        // an insert) is silence, so that it reaches no file and no meter.
        std::ranges::replace_if(channel, [](float x) { return !std::isfinite(x); }, 0.0f);
    }
    return audio::AudioBuffer::create(rate, std::move(channels));
}

MixdownProgress scaled_progress(MixdownProgress job, std::uint64_t items_done, float item_count) {
    return [job = std::move(job), items_done, item_count](float fraction) {
        return job((static_cast<float>(items_done) + fraction) / item_count);
    };
}

std::expected<MatchedMix, AudioError> mix_with_loudness(
    const session::Session& session, session::GuardedMediaCache& cache,
    const std::optional<session::LoudnessTarget>& target, const MixdownProgress& progress) {
    MatchedMix mix{
        .audio = VANTRO_TRY(cache.with_copy([&](session::MediaCache& media) {
            return mixdown(
                session, media,
                {.range = std::nullopt, .rate = std::nullopt, .tail_seconds = SESSION_TAIL_SECONDS},
                progress);
        })),
        .reached = std::nullopt};
    if (target) {
        mix.reached =
            VANTRO_TRY(dsp::match_loudness_closely(mix.audio, target->lufs, target->true_peak_db));
        if (!mix.reached) {
            return std::unexpected(AudioError::invalid("too quiet to measure"));
        }
    }
    return mix;
}

}  // namespace render
