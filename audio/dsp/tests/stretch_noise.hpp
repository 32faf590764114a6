#pragma once
// Repeatable white noise for the stretch engine's tests.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace dsp::stretch::test_signals {

// `n` samples uniform in [-amplitude, amplitude), the same for the same seed.
inline std::vector<float> uniform_noise(std::size_t n, std::uint32_t seed, float amplitude = 1.0f) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> values(n);
    for (float& v : values) {
        v = uniform(random);
    }
    return values;
}

}  // namespace dsp::stretch::test_signals
