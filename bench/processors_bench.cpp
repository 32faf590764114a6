// Runs every live processor over ten seconds of stereo 48 kHz speech-like
// audio in the engine's blocks of 1024 frames and prints each one's speed as
// a multiple of real time (best of several runs), slowest last.
//
//     processors_bench [RUNS [NAME]]    (NAME: only the processors whose name
//                                       starts with it)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "sound/dsp/effects/processor_factory.hpp"
#include "sound/dsp/float_mode.hpp"
#include "sound/dsp/synth_voice.hpp"

namespace {

constexpr std::uint32_t RATE = 48000;
constexpr double SECONDS = 10.0;
constexpr std::uint64_t BLOCK = 1024;

using Samples = std::vector<std::vector<float>>;

struct Case {
    std::string name;
    session::Effect effect;
};

// Each kind at the settings that cost it most.
std::vector<Case> cases() {
    using namespace session;
    return {
        {"gain", Effect{Gain{.db = -3.0f}}},
        {"invert", Effect{Invert{}}},
        {"remove_dc", Effect{RemoveDc{}}},
        {"equalizer (both cuts)", Effect{Equalizer{.high_pass = true, .low_pass = true}}},
        {"graphic_eq", Effect{GraphicEq{.b125 = 3.0f}}},
        {"filter (steep)", Effect{Filter{.steep = true}}},
        {"compressor", Effect{Compressor{}}},
        {"limiter", Effect{Limiter{.input_db = 12.0f}}},
        {"gate", Effect{Gate{}}},
        {"de_esser", Effect{DeEsser{}}},
        {"leveler", Effect{Leveler{}}},
        {"hum_removal (20 notches)", Effect{HumRemoval{.harmonics = 20}}},
        {"reverb", Effect{Reverb{}}},
        {"echo (ping-pong)", Effect{Echo{.ping_pong = true}}},
        {"chorus (6 voices)", Effect{Chorus{.voices = 6}}},
        {"flanger", Effect{Flanger{}}},
        {"phaser (12 stages)", Effect{Phaser{.stages = 12}}},
        {"distortion", Effect{Distortion{}}},
        {"channel_mixer (width)", Effect{ChannelMixer{.mode = MixMode::Width, .width = 1.5f}}},
        {"pitch_shift", Effect{PitchShift{.semitones = 3.0f}}},
    };
}

Samples speech_pair() {
    Samples samples;
    for (const auto& [pitch, seed] : {std::pair{140.0f, 1u}, std::pair{210.0f, 2u}}) {
        auto voice = dsp::synth_voice(SECONDS, pitch, seed);
        if (!voice) {
            std::fprintf(stderr, "processors: %s\n", voice.error().fmt().c_str());
            std::exit(1);
        }
        samples.push_back(std::move(*voice).take_channels().front());
    }
    return samples;
}

// Seconds of wall time to run a fresh processor over the audio.
double run_once(const session::Effect& effect, const Samples& input) {
    Samples samples = input;
    const std::vector<std::span<float>> channels(samples.begin(), samples.end());
    const auto processor = dsp::make_processor(effect, RATE, channels.size());
    const std::uint64_t frames = samples.front().size();
    // As on the audio thread and in the offline jobs.
    const dsp::SubnormalsFlushed flushed;
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t t = 0; t < frames; t += BLOCK) {
        processor->process(channels, t, std::min(t + BLOCK, frames));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string only = argc > 2 ? argv[2] : "";
    const Samples input = speech_pair();
    double slowest = 1e300;
    std::string slowest_name;
    for (const Case& c : cases()) {
        if (!c.name.starts_with(only)) {
            continue;
        }
        double best = 1e300;
        for (int run = 0; run < runs; ++run) {
            best = std::min(best, run_once(c.effect, input));
        }
        const double speed = SECONDS / best;
        std::printf("%-26s %9.1f times real time\n", c.name.c_str(), speed);
        if (speed < slowest) {
            slowest = speed;
            slowest_name = c.name;
        }
    }
    std::printf("slowest: %s\n", slowest_name.c_str());
    std::printf("processors: %.1f times real time\n", slowest);
    return 0;
}
