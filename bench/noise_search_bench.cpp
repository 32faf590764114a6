// The search for short noises over one hour of mono 48 kHz audio: quiet
// noise with a click every ten seconds. Prints the best time of the runs and
// how many spans were found:
//   seconds S, spans N
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "app/editor/core/analysis_jobs.hpp"

namespace {

constexpr std::uint32_t RATE = 48000;
constexpr std::uint64_t FRAMES = std::uint64_t{RATE} * 3600;

audio::AudioBuffer hour_of_clicks() {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-0.003f, 0.003f);
    std::vector<float> samples(FRAMES);
    for (float& sample : samples) {
        sample = uniform(random);
    }
    for (std::uint64_t at = RATE * 5; at + 64 < FRAMES; at += RATE * 10) {
        for (std::uint64_t i = at; i < at + 64; ++i) {
            samples[i] = uniform(random) * 150.0f;
        }
    }
    return *audio::AudioBuffer::create(RATE, {std::move(samples)});
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const audio::AudioBuffer audio = hour_of_clicks();
    double best = 1e9;
    std::size_t found = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        found = sound_app::editor::jobs::find_noises(audio).size();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    std::printf("seconds %.3f, spans %zu\n", best, found);
}
