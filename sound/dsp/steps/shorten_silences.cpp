/*
 * Shortens pauses in three passes: quiet_runs finds stretches where all channels are quiet,
 * cuts_of turns each into a range to drop, and compacted rebuilds a channel without those ranges.
 * The cuts are worked out once and used for every channel, which keeps the channels aligned and
 * equally long. Runs must stay in ascending order and apart from each other, because compacted
 * copies forward from one cut to the next.
 */
#include "sound/dsp/steps/shorten_silences.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "sound/dsp/processor.hpp"

namespace dsp {

namespace {

// Truncated, saturating at both ends of the unsigned range.
std::uint64_t to_frames(float value) {
    // The negated test sends NaN to 0 as well.
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 18446744073709551616.0f) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(value);
}

bool block_is_loud(const AudioBuffer& buffer, std::uint64_t from, std::uint64_t to, float level) {
    for (std::size_t c = 0; c < buffer.channel_count(); ++c) {
        const auto block = buffer.channel(c).subspan(from, to - from);
        // A sample exactly at the level is still quiet, so level 0 finds pure digital silence. One
        // louder sample in one channel is enough to keep the block.
        if (std::ranges::any_of(block, [level](float s) { return std::abs(s) > level; })) {
            return true;
        }
    }
    return false;
}

// Where one quiet run is cut: frames cut_from..cut_to go, and the last
// `crossfade` frames before cut_from blend into those before cut_to.
struct Cut {
    std::uint64_t cut_from = 0;
    std::uint64_t cut_to = 0;
    std::uint64_t crossfade = 0;
};

std::vector<Cut> cuts_of(const std::vector<QuietRun>& runs, std::uint64_t head, std::uint64_t tail,
                         std::uint32_t rate) {
    std::vector<Cut> cuts;
    for (const QuietRun& run : runs) {
        const std::uint64_t cut_from = run.start + head;
        // Guards the unsigned subtraction; a cut_to of 0 then fails the test below and the run is
        // left alone.
        const std::uint64_t cut_to = tail > run.end ? 0 : run.end - tail;
        if (cut_from < cut_to) {
            // At 48000 Hz, keeping 200 ms gives a head and tail of 4800. A run from 10000 to 58000
            // loses frames 14800 to 53200 and keeps 9600, with a crossfade of 240. Limiting the
            // fade to the head keeps its reads inside the run.
            const std::uint64_t crossfade =
                std::min({head, run.end - cut_to, std::uint64_t{rate / 200}});
            cuts.push_back({cut_from, cut_to, crossfade});
        }
    }
    return cuts;
}

// The kept audio of one channel. Every crossfade reads frames of its own
// quiet run only, so each can be made from the original samples while the
// output grows.
std::vector<float> compacted(std::span<const float> input, const std::vector<Cut>& cuts) {
    std::vector<float> output;
    output.reserve(input.size());
    std::uint64_t position = 0;
    for (const Cut& cut : cuts) {
        // This copy includes the frames leading up to the cut, which the loop below overwrites
        // with the blend. The crossfade therefore adds no length.
        output.insert(output.end(), input.begin() + static_cast<std::ptrdiff_t>(position),
                      input.begin() + static_cast<std::ptrdiff_t>(cut.cut_from));
        const std::size_t fade_start = output.size() - cut.crossfade;
        const auto length = static_cast<float>(cut.crossfade);
        for (std::uint64_t i = 0; i < cut.crossfade; ++i) {
            const float t = (static_cast<float>(i) + 0.5f) / length;
            // The two gains are a cosine and a sine of the same angle, so their squares add up to
            // 1 across the joint.
            const float out_gain = std::sin(std::numbers::pi_v<float> / 2.0f *
                                            std::min(1.0f, std::max(0.0f, 1.0f - t)));
            const float in_gain = std::sin(std::numbers::pi_v<float> / 2.0f * std::min(1.0f, t));
            output[fade_start + i] = out_gain * input[cut.cut_from - cut.crossfade + i] +
                                     in_gain * input[cut.cut_to - cut.crossfade + i];
        }
        position = cut.cut_to;
    }
    output.insert(output.end(), input.begin() + static_cast<std::ptrdiff_t>(position), input.end());
    return output;
}

}  // namespace

std::vector<QuietRun> quiet_runs(const AudioBuffer& buffer, float level, std::uint64_t min_frames) {
    const std::uint64_t frames = buffer.frames();
    // Blocks last 10 ms, 480 frames at 48000 Hz, and runs start and end on block edges or at the
    // buffer's end. The minimum of 1 keeps the loop moving at rates under 100 Hz.
    const std::uint64_t block = std::max<std::uint64_t>(buffer.sample_rate() / 100, 1);
    std::vector<QuietRun> runs;
    std::optional<std::uint64_t> quiet_since;
    const auto close_run = [&](std::uint64_t end) {
        if (quiet_since && end - *quiet_since >= min_frames) {
            runs.push_back({*quiet_since, end});
        }
        // Also forgets a run that was too short, so the next quiet block starts afresh.
        quiet_since.reset();
    };
    for (std::uint64_t from = 0; from < frames; from += block) {
        const std::uint64_t to = std::min(from + block, frames);
        if (block_is_loud(buffer, from, to, level)) {
            close_run(from);
        } else if (!quiet_since) {
            quiet_since = from;
        }
    }
    // A pause that lasts to the end has no loud block to close it.
    close_run(frames);
    return runs;
}

void shorten_silences(AudioBuffer& buffer, const step::ShortenSilences& settings) {
    const std::uint32_t rate = buffer.sample_rate();
    if (rate == 0) {
        return;  // no time to measure the pauses by
    }
    const auto rate_f = static_cast<float>(rate);
    // A threshold that is not a number cuts only digital silence.
    const float level =
        std::isnan(settings.threshold_db) ? 0.0f : db_to_gain(settings.threshold_db);
    // fmax passes over NaN, so a bad minimum falls back to the kept length, or to 1 ms.
    const float min_ms = std::fmax(std::fmax(settings.min_ms, settings.keep_ms), 1.0f);
    const std::uint64_t min_frames = to_frames(min_ms * rate_f / 1000.0f);
    const std::uint64_t kept = to_frames(rate_f * std::fmax(settings.keep_ms, 0.0f) / 1000.0f);
    const std::uint64_t head = kept / 2;
    // Takes the odd frame: 9601 kept splits into 4800 and 4801.
    const std::uint64_t tail = kept - head;
    const auto cuts = cuts_of(quiet_runs(buffer, level, min_frames), head, tail, rate);
    if (cuts.empty()) {
        return;
    }
    AudioBuffer::Channels channels;
    for (std::size_t c = 0; c < buffer.channel_count(); ++c) {
        channels.push_back(compacted(buffer.channel(c), cuts));
    }
    buffer = *AudioBuffer::create(rate, std::move(channels));
}

}  // namespace dsp
