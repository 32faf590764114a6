/*
 * Gain, polarity, distortion and stereo mixing, applied in place to frames start to end. Each
 * processor reads its own copy of the settings whenever process runs, so a value given to
 * set_param takes effect with the next call. Gain and distortion also carry state between calls,
 * the last gain and the tone filter's outputs, so blocks must come in playing order; reset drops
 * that state.
 */
#include "sound/dsp/simple_processors.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "sound/dsp/effects/live_params.hpp"

namespace dsp {

// current_ is computed from settings_, which the class must therefore declare first.
GainProcessor::GainProcessor(const session::Gain& settings)
    : settings_(settings), current_(target()) {}

void GainProcessor::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    const float target_gain = target();
    const std::uint64_t frames = end - start;
    const float change = target_gain - current_;
    for (const std::span<float> channel : channels) {
        // The ramp counts from 1: going from gain 1 to 0 over 4 frames gives 0.75, 0.5, 0.25, then
        // 0. Comparing k + 1 with frames keeps an empty block from wrapping below zero.
        for (std::uint64_t k = 0; k + 1 < frames; ++k) {
            channel[start + k] *=
                current_ + static_cast<float>(k + 1) * change / static_cast<float>(frames);
        }
        // The ramp ends on the target itself, whatever the rounding on the way.
        if (frames > 0) {
            channel[end - 1] *= target_gain;
        }
    }
    // Stored only after the loop, since every channel must ramp from the same old gain.
    current_ = target_gain;
}

void GainProcessor::reset() {
    current_ = target();
}

bool GainProcessor::set_param(std::uint64_t index, float value) {
    return set_live_param(settings_, index, value);
}

void InvertProcessor::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    if (!settings_.on) {
        return;
    }
    for (const std::span<float> channel : channels) {
        for (float& sample : channel.subspan(start, end - start)) {
            // Flipping only the sign bit is exact, so inverting twice restores the same bits.
            sample = std::bit_cast<float>(std::bit_cast<std::uint32_t>(sample) ^ 0x80000000u);
        }
    }
}

bool InvertProcessor::set_param(std::uint64_t index, float value) {
    return set_live_param(settings_, index, value);
}

DistortionProcessor::DistortionProcessor(const session::Distortion& settings, float sample_rate)
    : settings_(settings), sample_rate_(sample_rate) {}

void DistortionProcessor::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    limit_input(channels, processed_channels(channels), start, end);
    const float drive = db_to_gain(std::clamp(settings_.drive_db, 0.0f, 40.0f));
    const float norm = 1.0f / std::max(std::tanh(drive), 0.1f);
    // At 48000 Hz the corner is held within 200 to 21600 Hz.
    const float corner = std::min(0.45f * sample_rate_, std::max(200.0f, settings_.tone_hz));
    const float pole = std::exp(-6.2831855f * corner / sample_rate_);
    const float mix = std::clamp(settings_.mix, 0.0f, 1.0f);
    const std::size_t count = processed_channels(channels);
    for (std::size_t c = 0; c < count; ++c) {
        float state = tone_states_[c];
        for (float& x : channels[c].subspan(start, end - start)) {
            // Weighting the input by 1 - pole gives the filter unit gain for a steady signal. The
            // dry part mixed in below is not filtered.
            state = state * pole + std::tanh(drive * x) * norm * 0.7f * (1.0f - pole);
            x = mix * state + x * (1.0f - mix);
        }
        tone_states_[c] = state;
    }
}

bool DistortionProcessor::set_param(std::uint64_t index, float value) {
    return set_live_param(settings_, index, value);
}

void ChannelMixerProcessor::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    if (channels.size() < 2 || start >= end) {
        return;
    }
    const float width = std::clamp(settings_.width, 0.0f, 2.0f);
    for (std::uint64_t frame = start; frame < end; ++frame) {
        float& left = channels[0][frame];
        float& right = channels[1][frame];
        // Copies, because left and right are references and the first write would spoil the
        // second.
        const float l = left;
        const float r = right;
        const float mid = (l + r) * 0.5f;
        switch (settings_.mode) {
            case session::MixMode::MixToMono:
                left = mid;
                right = mid;
                break;
            case session::MixMode::Swap:
                left = r;
                right = l;
                break;
            case session::MixMode::LeftOnly:
                right = l;
                break;
            case session::MixMode::RightOnly:
                left = r;
                break;
            case session::MixMode::Width: {
                // Width 0 gives mono and 1 leaves the pair as it was; at 2, the pair 1 and 0
                // becomes 1.5 and -0.5.
                const float side = (l - r) * 0.5f * width;
                left = mid + side;
                right = mid - side;
                break;
            }
        }
    }
}

bool ChannelMixerProcessor::set_param(std::uint64_t index, float value) {
    return set_live_param(settings_, index, value);
}

}  // namespace dsp
