/*
 * Adds a feedback echo, with one delay line per channel that carries the echoes from one call to
 * the next. process passes the input through limit_input, works out delay, mix and feedback once
 * per call, and then runs either the crossed stereo loop or one loop per channel. Settings changed
 * between calls therefore take hold at the next call.
 */
#include "sound/dsp/delay/echo.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "sound/dsp/effects/live_params.hpp"

namespace dsp {

namespace {

// Room for the longest delay, 2 s, with a margin.
std::size_t line_length(float sample_rate) {
    // At 48 kHz this is about 100,800 samples, against 96,000 for the longest delay that process
    // allows. A line needs at least 2.
    const float frames = std::floor(2.0999999f * sample_rate);
    return std::max<std::size_t>(2, static_cast<std::size_t>(frames));
}

}  // namespace

EchoProcessor::EchoProcessor(const session::Echo& settings, float sample_rate, std::size_t channels)
    : lines_(channels, DelayLine(line_length(sample_rate))),
      settings_(settings),
      sample_rate_(sample_rate) {}

void EchoProcessor::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    limit_input(channels, std::min(channels.size(), lines_.size()), start, end);
    const std::size_t count = std::min({channels.size(), lines_.size(), MAX_CHANNELS});
    // 250 ms at 48 kHz is 12,000 frames. The outer limit matters below 1000 Hz, where 1 ms is less
    // than a frame.
    const float delay =
        std::max(std::clamp(settings_.delay_ms, 1.0f, 2000.0f) * sample_rate_ / 1000.0f, 1.0f);
    const float mix = std::clamp(settings_.mix, 0.0f, 1.0f);
    // Kept below 1 so that each trip round the line comes back quieter and the echoes die away.
    const float feedback = std::clamp(settings_.feedback, 0.0f, 0.95f);
    const auto out = [mix](float echo, float input) { return echo * mix + input * (1.0f - mix); };
    if (settings_.ping_pong && count == 2) {
        const DelayLine::Tap tap0 = lines_[0].tap(delay);
        const DelayLine::Tap tap1 = lines_[1].tap(delay);
        for (std::uint64_t frame = start; frame < end; ++frame) {
            float& left = channels[0][frame];
            float& right = channels[1][frame];
            // Both lines are read before either is written, because each one feeds the other.
            const float y0 = lines_[0].read(tap0);
            const float y1 = lines_[1].read(tap1);
            lines_[0].write(feedback * y1 + (left + right) * 0.5f);
            lines_[1].write(feedback * y0);
            left = out(y0, left);
            right = out(y1, right);
        }
        return;
    }
    // The delay holds over the call, so the taps are worked out once.
    std::array<DelayLine::Tap, MAX_CHANNELS> taps;
    for (std::size_t c = 0; c < count; ++c) {
        taps[c] = lines_[c].tap(delay);
    }
    for (std::uint64_t frame = start; frame < end; ++frame) {
        for (std::size_t c = 0; c < count; ++c) {
            float& sample = channels[c][frame];
            const float y = lines_[c].read(taps[c]);
            // The line must take the dry sample before the mix overwrites it.
            lines_[c].write(feedback * y + sample);
            sample = out(y, sample);
        }
    }
}

void EchoProcessor::reset() {
    for (DelayLine& line : lines_) {
        line.clear();
    }
}

bool EchoProcessor::set_param(std::uint64_t index, float value) {
    return set_live_param(settings_, index, value);
}

}  // namespace dsp
