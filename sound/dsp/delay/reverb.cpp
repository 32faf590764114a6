/*
 * Feeds the predelayed input into eight delay lines whose damped outputs are mixed by a Hadamard
 * matrix and written back into the same lines. derive_lines() turns the room size into delays and
 * loop gains, and process() uses these as they stand, so they have to be derived again when the
 * settings change. Line contents, predelay and damping states carry over between calls until
 * reset() clears them.
 */
#include "sound/dsp/delay/reverb.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "sound/dsp/effects/live_params.hpp"

namespace dsp {

namespace {

using Lines = std::array<float, ReverbProcessor::LINE_COUNT>;

// Room size 1 reaches 1.6 times these; lines are allocated for 1.7 times.
constexpr Lines BASE_TIMES_MS = {29.7f, 37.1f, 41.1f, 43.7f, 53.3f, 59.9f, 67.7f, 73.1f};
constexpr Lines LINE_TIMES_MS = {50.49f, 63.07f, 69.87f, 74.29f, 90.61f, 101.83f, 115.09f, 124.27f};

// 1 / sqrt(8): keeps the Hadamard mix energy-preserving.
constexpr float MIX_SCALE = 0.3535534f;
constexpr float INPUT_SCALE = 0.35f;

std::size_t frames_of_ms(float milliseconds, float sample_rate) {
    return static_cast<std::size_t>(std::floor(milliseconds * sample_rate / 1000.0f));
}

template <std::size_t... K>
std::array<DelayLine, sizeof...(K)> make_lines(float sample_rate, std::index_sequence<K...>) {
    // The 4 extra frames lie beyond the nominal length. At 48 kHz the first line gets 2423 + 4
    // frames, while room size 1 asks it for about 2281.
    return {DelayLine(frames_of_ms(LINE_TIMES_MS[K], sample_rate) + 4)...};
}

// The natural-order 8 x 8 Hadamard matrix: H[i][k] = (-1)^popcount(i & k).
constexpr auto HADAMARD_MATRIX = [] {
    std::array<Lines, ReverbProcessor::LINE_COUNT> matrix{};
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        for (std::size_t k = 0; k < matrix.size(); ++k) {
            // For i = 3 and k = 5, i & k is 1, which has one bit set, so the entry is -1.
            matrix[i][k] = (std::popcount(i & k) & 1) != 0 ? -1.0f : 1.0f;
        }
    }
    return matrix;
}();

// h_i = sum over k of H[i][k] o_k, each sum taken in k order (the products
// by +-1 are exact); the eight sums advance side by side.
Lines hadamard(const Lines& o) {
    Lines h{};
    for (std::size_t k = 0; k < o.size(); ++k) {
        for (std::size_t i = 0; i < h.size(); ++i) {
            h[i] += HADAMARD_MATRIX[k][i] * o[k];  // the matrix is symmetric
        }
    }
    return h;
}

}  // namespace

ReverbProcessor::ReverbProcessor(const session::Reverb& settings, float sample_rate)
    : lines_(make_lines(sample_rate, std::make_index_sequence<LINE_COUNT>{})),
      predelay_(static_cast<std::size_t>(std::floor(0.25f * sample_rate)) + 4),
      settings_(settings),
      sample_rate_(sample_rate) {
    derive_lines();
}

// Chooses each gain so that sound circulating for decay_frames falls by 60 dB whatever the line's
// length; a longer line loses more per pass because it makes fewer passes. At room 0.5 the scale
// is 1 and the decay 2.3 s, so the 29.7 ms line gets 10^(-3 * 0.0297 / 2.3), about 0.915.
void ReverbProcessor::derive_lines() {
    const float room = std::clamp(settings_.room, 0.0f, 1.0f);
    const float scale = 1.2f * room + 0.4f;
    const float decay_frames = (4.0f * room + 0.3f) * sample_rate_;
    for (std::size_t k = 0; k < LINE_COUNT; ++k) {
        line_delays_[k] = BASE_TIMES_MS[k] * scale * sample_rate_ / 1000.0f;
        line_gains_[k] = std::pow(10.0f, -3.0f * line_delays_[k] / decay_frames);
    }
}

inline Lines ReverbProcessor::read_lines(const Taps& taps, float damping) {
    Lines outputs{};
    for (std::size_t k = 0; k < LINE_COUNT; ++k) {
        const float y = lines_[k].read(taps[k]);
        // A one-pole low-pass inside the loop, so high frequencies die away sooner than the line
        // gain alone would make them. With damping 0 the state is simply y.
        damping_states_[k] = damping_states_[k] * damping + y * (1.0f - damping);
        outputs[k] = damping_states_[k] * line_gains_[k];
    }
    return outputs;
}

void ReverbProcessor::process(ChannelList channels, std::uint64_t start, std::uint64_t end) {
    limit_input(channels, std::min<std::size_t>(channels.size(), 2), start, end);
    if (channels.empty()) {
        return;
    }
    const float damping = 0.7f * std::clamp(settings_.damping, 0.0f, 1.0f);
    const float width = std::clamp(settings_.width, 0.0f, 1.0f);
    const float wet = std::clamp(settings_.wet, 0.0f, 1.0f);
    const float dry = std::clamp(settings_.dry, 0.0f, 1.0f);
    const float predelay_frames =
        std::clamp(settings_.predelay_ms, 0.0f, 200.0f) * sample_rate_ / 1000.0f;
    // A predelay of 0 ms becomes one frame, and the upper bound keeps the tap within the line's
    // length.
    const float predelay =
        std::min(std::max(predelay_frames, 1.0f), static_cast<float>(predelay_.length() - 1));
    const bool stereo = channels.size() >= 2;
    // The delays hold over the call, so their taps are worked out once.
    Taps taps;
    for (std::size_t k = 0; k < LINE_COUNT; ++k) {
        taps[k] = lines_[k].tap(line_delays_[k]);
    }
    const DelayLine::Tap predelay_tap = predelay_.tap(predelay);
    for (std::uint64_t frame = start; frame < end; ++frame) {
        float& left_channel = channels[0][frame];
        const float input = stereo ? (left_channel + channels[1][frame]) * 0.5f : left_channel;
        predelay_.write(input);
        const float delayed_input = predelay_.read(predelay_tap);
        const Lines o = read_lines(taps, damping);
        const Lines h = hadamard(o);
        for (std::size_t k = 0; k < LINE_COUNT; ++k) {
            // All eight outputs were read before this loop, so the order of the writes does not
            // affect the feedback.
            lines_[k].write(h[k] * MIX_SCALE + delayed_input * INPUT_SCALE);
        }
        // Even lines feed the left side, odd ones the right. Width 1 keeps the two as they are;
        // width 0 leaves only mid on both.
        const float left = o[0] + o[2] + o[4] + o[6];
        const float right = o[1] + o[3] + o[5] + o[7];
        const float mid = (left + right) * 0.5f;
        const float side = (left - right) * 0.5f * width;
        if (!stereo) {
            left_channel = mid * wet + left_channel * dry;
            continue;
        }
        float& right_channel = channels[1][frame];
        left_channel = (mid + side) * wet + left_channel * dry;
        right_channel = (mid - side) * wet + right_channel * dry;
    }
}

void ReverbProcessor::reset() {
    for (DelayLine& line : lines_) {
        line.clear();
    }
    predelay_.clear();
    damping_states_ = {};
}

bool ReverbProcessor::set_param(std::uint64_t index, float value) {
    if (!set_live_param(settings_, index, value)) {
        return false;
    }
    // The lines keep their contents, so a sounding tail goes on with the new delays and gains.
    derive_lines();
    return true;
}

}  // namespace dsp
