// The limiter finds the smallest gain of its look-ahead with a sliding
// minimum; these tests hold it to the plain rescan of every frame.

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "sound/dsp/dynamics/dynamics.hpp"
#include "sound/dsp/effects/live_params.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

// The look-ahead limiter with its gain ring scanned in full every frame.
class RescanningLimiter {
public:
    // The vectors are sized from lookahead_, so it must be declared before delay_ and needs_:
    // members are initialised in declaration order. Both rings start neutral, with delay_ holding
    // zeros and needs_ holding a gain of 1.0.
    RescanningLimiter(const session::Limiter& settings, float sample_rate)
        : settings_(settings),
          sample_rate_(sample_rate),
          lookahead_(LimiterProcessor::lookahead_for(sample_rate)),
          delay_(lookahead_),
          needs_(lookahead_, 1.0f) {}

    // Works in place over frames start to end. Gains and coefficients are worked out anew on each
    // call, so a set_param() between calls takes effect at the next block, while the rings,
    // position_ and smoothed_ carry over from block to block.
    void process(Samples& channels, std::uint64_t start, std::uint64_t end) {
        const std::size_t count = std::min<std::size_t>(channels.size(), MAX_CHANNELS);
        // A ceiling above 0 dB counts as 0 dB, so the output never goes past 1.0.
        const float ceiling = db_to_gain(std::min(settings_.ceiling_db, 0.0f));
        const float input_gain = db_to_gain(settings_.input_db);
        const float attack = std::exp(-1.0f / (0.002f * sample_rate_));
        const float release = time_coefficient(settings_.release_ms, sample_rate_);
        for (std::uint64_t frame = start; frame < end; ++frame) {
            std::array<float, MAX_CHANNELS> pushed{};
            float peak = 0.0f;
            for (std::size_t c = 0; c < count; ++c) {
                pushed[c] = channels[c][frame] * input_gain;
                // One peak is taken over all the channels, so they share one gain and the balance
                // between them stays as it was.
                peak = std::max(peak, std::abs(pushed[c]));
            }
            // The gain that would bring this frame just down to the ceiling. With a ceiling of -3
            // dB (0.708) and 6 dB of input gain (1.995), a burst of 4.0 becomes 7.98 and needs
            // 0.089. Silence takes the other branch, so there is no division by zero.
            const float need = peak > ceiling ? ceiling / peak : 1.0f;
            float target = need;
            // The scan runs before the oldest need is overwritten, so the target covers lookahead_
            // + 1 frames: the ring and the new frame.
            for (const float n : needs_) {
                target = std::min(target, n);
            }
            // The slot at position_ was written lookahead_ frames ago, so this need belongs to the
            // same frame as the samples read from delay_ below. Both must be read before the new
            // frame replaces them.
            const float old = needs_[position_];
            needs_[position_] = need;
            smoothed_ = smooth_towards(smoothed_, target, smoothed_ > target ? attack : release);
            const auto delayed = delay_[position_];
            delay_[position_] = pushed;
            position_ = (position_ + 1) % lookahead_;
            // Smoothing only approaches its target and may still be too high when the loud frame
            // leaves the delay. Taking that frame's own need as well holds it to the ceiling.
            const float applied = std::fmin(smoothed_, old);
            for (std::size_t c = 0; c < count; ++c) {
                channels[c][frame] = std::clamp(delayed[c] * applied, -ceiling, ceiling);
            }
        }
    }

    // position_ may stay where it is: with every slot of a ring holding the same value, it doesn't
    // matter where the ring starts. The settings are kept too.
    void reset() {
        std::ranges::fill(delay_, std::array<float, MAX_CHANNELS>{});
        std::ranges::fill(needs_, 1.0f);
        smoothed_ = 1.0f;
    }

    void set_param(std::uint64_t index, float value) { set_live_param(settings_, index, value); }

private:
    session::Limiter settings_;
    float sample_rate_;
    std::uint64_t lookahead_;
    std::vector<std::array<float, MAX_CHANNELS>> delay_;
    std::vector<float> needs_;
    std::uint64_t position_ = 0;
    float smoothed_ = 1.0f;
};

// Loud bursts over quiet noise, so the minimum changes often.
Samples bursts(std::uint64_t frames, std::uint32_t seed) {
    // The channels get different seeds, and the bursts go to them in turn, so the shared peak
    // comes now from one channel and now from the other.
    Samples samples = {noise(frames, seed, 0.2f), noise(frames, seed + 1, 0.2f)};
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::uint64_t> where(0, frames - 1);
    std::uniform_real_distribution<float> height(-4.0f, 4.0f);
    for (int burst = 0; burst < 400; ++burst) {
        const std::uint64_t at = where(random);
        samples[burst % 2][at] = height(random);
    }
    return samples;
}

TEST(Limiter, SlidingMinimumGivesTheRescansOutput) {
    for (const float rate : {48000.0f, 44100.0f, 8000.0f, 100.0f}) {
        const session::Limiter settings{.ceiling_db = -3.0f, .input_db = 6.0f, .release_ms = 20.0f};
        LimiterProcessor limiter(settings, rate);
        RescanningLimiter reference(settings, rate);
        Samples ours = bursts(40000, 31);
        Samples theirs = ours;
        const auto spans = spans_of(ours);
        // Blocks of uneven length, one of them a single frame, show that state carries over from
        // call to call. The parameter changes at frame 10000 and the reset comes at 10001, after
        // which the new setting still applies.
        const std::uint64_t cuts[] = {0, 700, 10000, 10001, 25000, 40000};
        for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
            if (i == 2) {
                limiter.set_param(0, -12.0f);
                reference.set_param(0, -12.0f);
            }
            if (i == 3) {
                limiter.reset();
                reference.reset();
            }
            limiter.process(spans, cuts[i], cuts[i + 1]);
            reference.process(theirs, cuts[i], cuts[i + 1]);
        }
        // The comparison is exact, so both limiters must do the same arithmetic in the same order.
        EXPECT_EQ(ours, theirs) << rate;
    }
}

TEST(SlidingMinimum, FollowsTheMinimumOfItsWindow) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (const std::uint64_t window : {1u, 2u, 7u, 241u}) {
        SlidingMinimum minimum(window);
        // Filled with a full window of 1.0, so that last(window) is valid from the first push and
        // matches a minimum that has seen nothing yet.
        std::vector<float> pushed(window, 1.0f);
        for (int i = 0; i < 5000; ++i) {
            if (i == 2500) {
                minimum.fill(1.0f);
                pushed.assign(pushed.size(), 1.0f);
            }
            // Runs of equal values too.
            const float v = i % 97 < 10 ? 0.5f : value(random);
            // Runs of ten equal values are longer than the windows of 1, 2 and 7, so there an
            // equal value leaves while others stay, and the minimum must hold.
            minimum.push(v);
            pushed.push_back(v);
            const auto last = std::span(pushed).last(window);
            ASSERT_EQ(minimum.minimum(), *std::ranges::min_element(last)) << window << " " << i;
        }
    }
}

TEST(Limiter, OutputNeverPassesTheCeiling) {
    LimiterProcessor limiter(session::Limiter{.ceiling_db = -1.0f}, 48000.0f);
    Samples samples = {impulse(100, 1.0f, 4800)};
    limiter.process(spans_of(samples), 0, 4800);
    // The impulse at frame 100 comes out at 340, a delay of 240 frames or 5 ms at 48 kHz.
    EXPECT_EQ(peak_index(samples[0]), 340u);
    EXPECT_LE(peak(samples[0]), std::pow(10.0f, -1.0f / 20.0f));
}

TEST(Limiter, PushInRaisesQuietSignals) {
    LimiterProcessor limiter(session::Limiter{.input_db = 6.0f}, 48000.0f);
    Samples samples = {constant(0.1f, 4800)};
    limiter.process(spans_of(samples), 0, 4800);
    EXPECT_NEAR(samples[0].back(), 0.1f * std::pow(10.0f, 6.0f / 20.0f), 1e-6);
    // The first 240 frames out are the zeros the delay started with, so frame 239 is the last
    // silent one.
    EXPECT_EQ(samples[0][239], 0.0f);
}

// Loud noise drives the smoothed gain between frames of very different
// need, where the product of sample and gain can land one float step over
// the ceiling; the final limit must catch every one of them.
TEST(Limiter, EverySampleOfLoudNoiseStaysAtOrUnderTheCeiling) {
    struct Case {
        float rate;
        float ceiling_db;
        float input_db;
    };
    for (const auto& [rate, ceiling_db, input_db] :
         {Case{44100.0f, -1.0f, 12.0f}, Case{48000.0f, -0.1f, 24.0f}, Case{96000.0f, -6.0f, 18.0f},
          Case{22050.0f, 0.0f, 6.0f}}) {
        LimiterProcessor limiter(
            session::Limiter{.ceiling_db = ceiling_db, .input_db = input_db, .release_ms = 5.0f},
            rate);
        const auto frames = static_cast<std::uint64_t>(rate) * 4;
        Samples samples = {noise(frames, 11, 1.0f), noise(frames, 12, 1.0f)};
        run_in_blocks(limiter, samples);
        // The bound has no tolerance, so a sample even one float step above it fails.
        const float ceiling = db_to_gain(ceiling_db);
        for (const auto& channel : samples) {
            for (const float s : channel) {
                ASSERT_LE(std::abs(s), ceiling) << rate << " Hz, ceiling " << ceiling_db;
            }
        }
    }
}

}  // namespace
}  // namespace dsp
