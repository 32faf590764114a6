// Runs the processors that settle into subnormal values in silence over ten
// seconds of stereo noise and then sixty seconds of silence, each on a
// thread that holds the flush guard as the offline jobs do, and prints how
// much a second of the silence costs against a second of the noise (best of
// several runs), highest last.
//
//     silence_bench [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "sound/dsp/effects/processor_factory.hpp"
#include "sound/dsp/float_mode.hpp"

namespace {

constexpr std::uint32_t RATE = 48000;
constexpr std::uint64_t BLOCK = 1024;
constexpr std::uint64_t NOISE_FRAMES = 10 * RATE;
constexpr std::uint64_t SILENCE_FRAMES = 60 * RATE;

struct Case {
    std::string name;
    std::vector<session::Effect> chain;
};

std::vector<Case> cases() {
    using namespace session;
    return {
        {"phaser (12 stages)", {Effect{Phaser{.stages = 12}}}},
        {"flanger (feedback -0.95)", {Effect{Flanger{.feedback = -0.95f}}}},
        {"gate", {Effect{Gate{}}}},
        {"distortion, then chorus", {Effect{Distortion{}}, Effect{Chorus{}}}},
    };
}

using Samples = std::vector<std::vector<float>>;
using Processors = std::vector<std::unique_ptr<dsp::Processor>>;

// Seconds of wall time to run the chain over `frames` frames of `samples`,
// starting at frame 0 of the buffer each block.
double run(Processors& chain, Samples& samples, std::uint64_t frames, bool fill_noise) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
    const std::vector<std::span<float>> channels(samples.begin(), samples.end());
    double seconds = 0.0;
    for (std::uint64_t t = 0; t < frames; t += BLOCK) {
        for (auto& channel : samples) {
            for (float& s : channel) {
                s = fill_noise ? sample(random) : 0.0f;
            }
        }
        const auto start = std::chrono::steady_clock::now();
        for (const auto& processor : chain) {
            processor->process(channels, 0, BLOCK);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return seconds;
}

// A second of silence after the noise against a second of the noise.
double cost_ratio(const Case& c) {
    Processors chain;
    for (const session::Effect& effect : c.chain) {
        chain.push_back(dsp::make_processor(effect, RATE, 2));
    }
    Samples samples(2, std::vector<float>(BLOCK));
    const double noise = run(chain, samples, NOISE_FRAMES, true) / 10.0;
    const double silence = run(chain, samples, SILENCE_FRAMES, false) / 60.0;
    return silence / noise;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const dsp::SubnormalsFlushed flushed;
    double highest = 0.0;
    for (const Case& c : cases()) {
        double best = 1e300;
        for (int r = 0; r < runs; ++r) {
            best = std::min(best, cost_ratio(c));
        }
        std::printf("%-26s %6.2f times the cost of noise\n", c.name.c_str(), best);
        highest = std::max(highest, best);
    }
    std::printf("silence: %.2f times the cost of noise\n", highest);
    return 0;
}
