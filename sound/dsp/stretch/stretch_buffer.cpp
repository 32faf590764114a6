#include "sound/dsp/stretch/stretch_buffer.hpp"

#include "base/expected.hpp"
#include "base/par.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "sound/dsp/float_mode.hpp"
#include "sound/dsp/stretch/stretch.hpp"

namespace dsp {
namespace {

constexpr std::uint64_t ENGINE_FRAME_LIMIT = std::uint64_t{1} << 31;

// The longest stretch one engine makes. Beyond it the phases it chains
// across bands fit a steady tone less well, so longer stretches are made of
// equal stages no longer than this: at twice the length two stages of 1.41
// leave 8 dB less distortion than one pass, and at five times three stages
// of 1.71 would leave 17 dB more than four of 1.5 (bench/stretch tone).
constexpr double LONGEST_STAGE = 1.6;

// The engine's block, which its fades in and out last.
constexpr double BLOCK_SECONDS = 0.12;

stretch::UniqueHandle make_engine(std::int32_t channels, float rate,
                                  std::optional<std::uint32_t> seed) {
    return stretch::UniqueHandle(seed ? stretch::stretch_create(channels, rate, *seed)
                                      : stretch::stretch_create(channels, rate));
}

// The length after each stage, the last being the target; one entry when
// the engine takes the whole stretch at once (at most `LONGEST_STAGE`, or
// when a stage would be shorter than the engine accepts).
std::vector<std::uint64_t> stage_lengths(std::uint64_t frames, std::uint64_t target_frames,
                                         std::uint64_t shortest) {
    const double ratio = static_cast<double>(target_frames) / static_cast<double>(frames);
    if (ratio <= LONGEST_STAGE) {
        return {target_frames};
    }
    const auto stages = static_cast<int>(std::ceil(std::log(ratio) / std::log(LONGEST_STAGE)));
    std::vector<std::uint64_t> lengths;
    for (int stage = 1; stage < stages; ++stage) {
        const double length =
            static_cast<double>(target_frames) *
            std::pow(ratio, static_cast<double>(stage - stages) / static_cast<double>(stages));
        lengths.push_back(static_cast<std::uint64_t>(std::llround(length)));
        if (lengths.back() < shortest) {
            return {target_frames};
        }
    }
    lengths.push_back(target_frames);
    return lengths;
}

using Channels = AudioBuffer::Channels;

// One engine's stretch of the channels of `frames` frames at `inputs` to
// `target_frames`.
std::expected<Channels, AudioError> stretch_once(const std::vector<const float*>& inputs,
                                                 std::uint64_t frames, float rate,
                                                 std::uint64_t target_frames, float semitones,
                                                 std::optional<std::uint32_t> seed) {
    const std::size_t channels = inputs.size();
    const stretch::UniqueHandle engine =
        make_engine(static_cast<std::int32_t>(channels), rate, seed);
    if (!engine) {
        return std::unexpected(AudioError::invalid("sample rate too low to stretch"));
    }
    stretch::stretch_spread_over_threads(engine.get());
    // A NaN pitch is not 0 and is applied as it is.
    if (semitones != 0.0f) {
        stretch::stretch_set_pitch_semitones(engine.get(), semitones, 0.0f);
    }
    // Each channel's memory is first touched on a thread of its own.
    Channels output(channels);
    base::par::for_each(0, channels, [&](std::size_t c) {
        output[c].resize(std::max<std::uint64_t>(target_frames, 1));
    });
    std::vector<float*> outputs;
    for (std::vector<float>& channel : output) {
        outputs.push_back(channel.data());
    }
    const bool done = stretch::stretch_process_all_channels(
        engine.get(), inputs.data(), static_cast<std::int32_t>(frames), outputs.data(),
        static_cast<std::int32_t>(output.front().size()));
    if (!done) {
        return std::unexpected(AudioError::invalid("audio too short to stretch"));
    }
    for (std::vector<float>& channel : output) {
        channel.resize(target_frames);
    }
    return output;
}

std::vector<const float*> starts_of(const Channels& channels) {
    std::vector<const float*> starts;
    for (const std::vector<float>& channel : channels) {
        starts.push_back(channel.data());
    }
    return starts;
}

// Twice the output latency of an engine at `rate`: the shortest output it
// makes.
std::uint64_t shortest_output(float rate) {
    const stretch::UniqueHandle engine = make_engine(1, rate, 0);
    return engine ? 2 * static_cast<std::uint64_t>(stretch::stretch_output_latency(engine.get()))
                  : 0;
}

// Audio continued beyond both ends of a staged stretch: what it becomes and
// how much of the stretched lead is cut off again.
struct Edges {
    std::uint64_t frames = 0;
    std::uint64_t target_frames = 0;
    std::uint64_t target_lead = 0;
};

enum class End : std::uint8_t { Start, Finish };

// The lag, between 10 and 60 ms, over which the audio at one end best
// repeats itself (the largest correlation of the window at the end with the
// window one lag inside, over all channels); 0 when the audio is too short.
std::uint64_t repeat_lag(const Channels& samples, std::uint64_t frames, float rate, End end) {
    const auto shortest = static_cast<std::uint64_t>(0.01 * rate);
    const std::uint64_t window =
        std::min<std::uint64_t>(frames / 2, static_cast<std::uint64_t>(0.05 * rate));
    const std::uint64_t longest =
        std::min<std::uint64_t>(frames - window, static_cast<std::uint64_t>(0.06 * rate));
    // Frame `i` counted from the end in question, inwards.
    const auto at = [&](std::uint64_t i, std::size_t c) {
        const std::uint64_t frame = end == End::Start ? i : frames - 1 - i;
        return static_cast<double>(samples[c][frame]);
    };
    std::uint64_t best = 0;
    double best_score = -2.0;
    for (std::uint64_t lag = std::max<std::uint64_t>(shortest, 1); lag <= longest; ++lag) {
        double cross = 0.0;
        double near = 0.0;
        double far = 0.0;
        for (std::uint64_t i = 0; i < window; ++i) {
            for (std::size_t c = 0; c < samples.size(); ++c) {
                const double a = at(i, c);
                const double b = at(i + lag, c);
                cross += a * b;
                near += a * a;
                far += b * b;
            }
        }
        const double score = near > 0.0 && far > 0.0 ? cross / std::sqrt(near * far) : 0.0;
        if (score > best_score) {
            best_score = score;
            best = lag;
        }
    }
    return best;
}

// The channels continued beyond each end by repeating the lag at that end
// over which they best repeat themselves, for two blocks, so that a steady
// sound goes on steadily past the ends; and how that changes the stretch.
std::pair<Channels, Edges> continue_edges(const Channels& samples, std::uint64_t frames,
                                          std::uint64_t target_frames, float rate) {
    const std::uint64_t start_lag = repeat_lag(samples, frames, rate, End::Start);
    const std::uint64_t finish_lag = repeat_lag(samples, frames, rate, End::Finish);
    if (start_lag == 0 || finish_lag == 0) {
        return {samples, {frames, target_frames, 0}};
    }
    const auto lead = static_cast<std::uint64_t>(2.0 * BLOCK_SECONDS * rate);
    Channels padded(samples.size());
    for (std::size_t c = 0; c < samples.size(); ++c) {
        const std::vector<float>& channel = samples[c];
        std::vector<float>& out = padded[c];
        out.reserve(frames + 2 * lead);
        // Frame -i before the start is frame (k * lag - i), k the least that
        // makes it one of the audio's own.
        for (std::uint64_t i = lead; i >= 1; --i) {
            out.push_back(channel[(start_lag - i % start_lag) % start_lag]);
        }
        out.insert(out.end(), channel.begin(), channel.end());
        for (std::uint64_t i = 1; i <= lead; ++i) {
            out.push_back(channel[frames - 1 - (finish_lag - i % finish_lag) % finish_lag]);
        }
    }
    const auto target_lead = static_cast<std::uint64_t>(
        std::llround(static_cast<double>(lead) * static_cast<double>(target_frames) /
                     static_cast<double>(frames)));
    return {std::move(padded), {frames + 2 * lead, target_frames + 2 * target_lead, target_lead}};
}

}  // namespace

std::expected<AudioBuffer, AudioError> stretch_buffer(const AudioBuffer& buffer,
                                                      std::uint64_t target_frames, float semitones,
                                                      std::optional<std::uint32_t> seed) {
    if (buffer.channel_count() == 0) {
        return AudioBuffer::create(buffer.sample_rate(), {});
    }
    if (buffer.frames() >= ENGINE_FRAME_LIMIT || target_frames >= ENGINE_FRAME_LIMIT) {
        return std::unexpected(AudioError::limit("audio too long to stretch"));
    }
    if (buffer.frames() == 0) {
        return AudioBuffer::silent(buffer.sample_rate(), buffer.channel_count(), target_frames);
    }

    const auto rate = static_cast<float>(buffer.sample_rate());
    const SubnormalsFlushed flushed;
    const std::uint64_t shortest = shortest_output(rate);
    const Channels& channels = buffer.channels();
    if (stage_lengths(buffer.frames(), target_frames, shortest).size() == 1) {
        return AudioBuffer::create(buffer.sample_rate(),
                                   VANTRO_TRY(stretch_once(starts_of(channels), buffer.frames(),
                                                           rate, target_frames, semitones, seed)));
    }
    // Each stage fades its output in and out over about a block, and the
    // later stages stretch those fades with the sound: the first stage's
    // would last most of a second at ten times. The audio is continued
    // beyond its ends, so the fades fall on audio that is cut away.
    auto [samples, edges] = continue_edges(channels, buffer.frames(), target_frames, rate);
    // The pitch moves in the first stage, the shortest.
    float stage_semitones = semitones;
    std::uint64_t frames = edges.frames;
    for (const std::uint64_t length : stage_lengths(edges.frames, edges.target_frames, shortest)) {
        samples = VANTRO_TRY(
            stretch_once(starts_of(samples), frames, rate, length, stage_semitones, seed));
        frames = length;
        stage_semitones = 0.0f;
    }
    for (std::vector<float>& channel : samples) {
        const auto kept = channel.begin() + static_cast<std::ptrdiff_t>(edges.target_lead);
        channel.erase(channel.begin(), kept);
        channel.resize(target_frames);
    }
    return AudioBuffer::create(buffer.sample_rate(), std::move(samples));
}

}  // namespace dsp
