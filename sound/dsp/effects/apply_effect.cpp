/*
 * Runs one effect offline over a range of an audio buffer, in place. A processor is built for the
 * call, and the range goes through it either directly or, when the processor reports latency,
 * through a padded working copy that shifts the output back into position. Channels left out by
 * the mask are processed with the others and then restored from a copy. Last, the same processor,
 * still holding its state, is fed silence and its output is added after the range, so the tail
 * step has to follow the main pass.
 */
#include "sound/dsp/effects/apply_effect.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

#include "sound/dsp/effects/processor_factory.hpp"
#include "sound/dsp/float_mode.hpp"

namespace dsp {

namespace {

constexpr std::uint64_t BLOCK_FRAMES = 4096;
constexpr float QUIET_LEVEL = 1e-5f;

using Samples = std::vector<std::vector<float>>;

std::vector<std::span<float>> spans_of(Samples& samples) {
    return {samples.begin(), samples.end()};
}

// Calls process over from..to in blocks of 4096 frames.
void process_in_blocks(Processor& processor, ChannelList channels, std::uint64_t from,
                       std::uint64_t to) {
    // The last block is cut short: 0 to 10000 runs as 0..4096, 4096..8192 and 8192..10000.
    for (std::uint64_t t = from; t < to; t += BLOCK_FRAMES) {
        processor.process(channels, t, std::min(t + BLOCK_FRAMES, to));
    }
}

// The range pushed through a processor that delays its output: the range
// and then `latency` zeros go in, and the output from `latency` on comes
// back over the range.
void process_delayed(Processor& processor, std::span<const std::span<float>> channels,
                     std::uint64_t start, std::uint64_t end, std::uint64_t latency) {
    // With 1000 frames and a latency of 240, 1240 frames go in and outputs 240..1239 land on the
    // range. The working copy keeps the padding zeros from overwriting audio after the range.
    const std::uint64_t frames = end - start;
    Samples working(channels.size(), std::vector<float>(frames + latency, 0.0f));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        std::ranges::copy(channels[c].subspan(start, frames), working[c].begin());
    }
    const auto working_spans = spans_of(working);
    process_in_blocks(processor, working_spans, 0, frames + latency);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        std::ranges::copy(std::span(working[c]).subspan(latency, frames),
                          channels[c].begin() + static_cast<std::ptrdiff_t>(start));
    }
}

// Feeds silence after the range and adds what comes out to the frames that
// follow, until the output has stayed quiet for 2.5 seconds or 30 seconds
// have passed.
void add_tail(Processor& processor, std::span<const std::span<float>> channels,
              const std::vector<bool>& processed, std::uint64_t end, std::uint32_t sample_rate) {
    const std::uint64_t frames = channels.front().size();
    // The caller has limited end to the frame count, so the subtraction cannot wrap. The 64-bit 30
    // keeps the product from overflowing 32 bits.
    const std::uint64_t limit = std::min(frames - end, std::uint64_t{30} * sample_rate);
    const auto quiet_limit = static_cast<std::uint64_t>(static_cast<float>(sample_rate) * 2.5f);
    if (quiet_limit == 0) {
        return;
    }
    Samples silent(channels.size(), std::vector<float>(BLOCK_FRAMES));
    const auto silent_spans = spans_of(silent);
    std::uint64_t quiet = 0;
    for (std::uint64_t done = 0; done < limit && quiet < quiet_limit;) {
        const std::uint64_t block = std::min(limit - done, BLOCK_FRAMES);
        for (auto& channel : silent) {
            std::fill_n(channel.begin(), block, 0.0f);
        }
        // Positions restart at 0 because they index the scratch block, not the buffer; the
        // processor is not reset, so its tail carries on.
        processor.process(silent_spans, 0, block);
        bool heard = false;
        for (std::size_t c = 0; c < channels.size(); ++c) {
            if (!processed[c]) {
                continue;
            }
            for (std::uint64_t k = 0; k < block; ++k) {
                channels[c][end + done + k] += silent[c][k];
                heard = heard || std::abs(silent[c][k]) > QUIET_LEVEL;
            }
        }
        // Quiet is counted in whole blocks, and one loud sample in a processed channel resets it.
        // At 48000 Hz the limit is 120000 frames, reached after 30 full blocks.
        quiet = heard ? 0 : quiet + block;
        done += block;
    }
}

}  // namespace

void apply_effect(AudioBuffer& buffer, const session::Effect& effect, std::uint64_t start,
                  std::uint64_t end, const std::optional<std::vector<bool>>& mask) {
    const std::uint64_t frames = buffer.frames();
    start = std::min(start, frames);
    end = std::min(end, frames);
    const std::size_t channel_count = buffer.channel_count();
    if (start >= end || channel_count == 0) {
        return;
    }
    const SubnormalsFlushed flushed;
    const auto processor = make_processor(effect, buffer.sample_rate(), channel_count);
    std::vector<bool> processed(channel_count, true);
    if (mask) {
        for (std::size_t c = 0; c < channel_count; ++c) {
            // A mask shorter than the channel count leaves the remaining channels unprocessed.
            processed[c] = c < mask->size() && (*mask)[c];
        }
    }
    std::vector<std::span<float>> channels;
    for (std::size_t c = 0; c < channel_count; ++c) {
        channels.push_back(buffer.channel_mut(c));
    }
    Samples saved;
    // Copied before processing, since the processor overwrites every channel it is given. Without
    // a mask this stays empty and the restoring loop below does nothing.
    if (mask) {
        for (const auto channel : channels) {
            saved.emplace_back(channel.begin() + static_cast<std::ptrdiff_t>(start),
                               channel.begin() + static_cast<std::ptrdiff_t>(end));
        }
    }
    if (const std::uint64_t latency = processor->latency(); latency > 0) {
        process_delayed(*processor, channels, start, end, latency);
    } else {
        process_in_blocks(*processor, channels, start, end);
    }
    for (std::size_t c = 0; c < saved.size(); ++c) {
        if (!processed[c]) {
            std::ranges::copy(saved[c], channels[c].begin() + static_cast<std::ptrdiff_t>(start));
        }
    }
    add_tail(*processor, channels, processed, end, buffer.sample_rate());
}

}  // namespace dsp
