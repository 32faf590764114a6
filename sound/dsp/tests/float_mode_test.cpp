// Processors in silence after sound must not run on subnormal values: the
// offline jobs hold the flush guard, and the guard gives the thread its own
// mode back.

#include "sound/dsp/float_mode.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "sound/dsp/effects/apply_effect.hpp"
#include "sound/dsp/tests/signals.hpp"

namespace dsp {
namespace {

using namespace dsp::testing;

bool any_subnormal(std::span<const float> samples) {
    return std::ranges::any_of(samples, [](float s) { return std::fpclassify(s) == FP_SUBNORMAL; });
}

// Multiplies through a volatile, so that the product is taken at run time.
float product(float a, float b) {
    volatile float x = a;
    return x * b;
}

TEST(SubnormalsFlushed, FlushesWhileHeldAndRestoresAfter) {
    constexpr float smallest_normal = 1.17549435e-38f;
    ASSERT_EQ(std::fpclassify(product(smallest_normal, 0.5f)), FP_SUBNORMAL);
    {
        const SubnormalsFlushed flushed;
        EXPECT_EQ(product(smallest_normal, 0.5f), 0.0f);
        {
            const SubnormalsFlushed nested;
        }
        EXPECT_EQ(product(smallest_normal, 0.5f), 0.0f);
    }
    EXPECT_EQ(std::fpclassify(product(smallest_normal, 0.5f)), FP_SUBNORMAL);
}

// The kinds whose feedback or filter tails settle into subnormal values in
// silence, applied offline to a second of noise and then silence.
TEST(SubnormalsFlushed, OfflineEffectsLeaveNoSubnormalsInSilenceAfterNoise) {
    struct Case {
        std::string name;
        session::Effect effect;
    };
    const Case cases[] = {
        {"phaser", session::Effect{session::Phaser{.stages = 12}}},
        {"flanger with feedback -0.95", session::Effect{session::Flanger{.feedback = -0.95f}}},
        {"distortion", session::Effect{session::Distortion{}}},
        {"reverb", session::Effect{session::Reverb{}}},
    };
    constexpr std::uint64_t rate = 48000;
    for (const Case& c : cases) {
        std::vector<float> left = noise(rate, 31);
        std::vector<float> right = noise(rate, 32);
        left.resize(40 * rate, 0.0f);
        right.resize(40 * rate, 0.0f);
        auto buffer = AudioBuffer::create(rate, {left, right});
        ASSERT_TRUE(buffer.has_value());
        apply_effect(*buffer, c.effect, 0, rate);
        for (std::size_t channel = 0; channel < 2; ++channel) {
            EXPECT_FALSE(any_subnormal(buffer->channel(channel))) << c.name;
        }
    }
}

}  // namespace
}  // namespace dsp
