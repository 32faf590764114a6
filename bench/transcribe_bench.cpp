// Transcribes generated speech-like audio with the tiny test model through
// the real speech engine and prints seconds of audio per second of work.
// The tiny model's random weights make its words gibberish; the figure shows
// what the pipeline around the engine costs, not a real model's speed.

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/speech/speech_model.hpp"
#include "app/speech/tests/tiny_model.hpp"
#include "sound/dsp/resample.hpp"
#include "sound/dsp/synth_voice.hpp"

namespace {

struct Quiet : ml::Progress {
    void report(float) override {}
    bool is_cancelled() override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const auto path =
        std::filesystem::temp_directory_path() / fmt::format("transcribe-bench-{}.bin", ::getpid());
    speech_testing::write_file(path,
                               speech_testing::tiny_model(speech_testing::tiny_parameters()).bytes);
    auto model = ml::load_speech_model(path.string());
    std::filesystem::remove(path);
    if (!model) {
        fmt::print(stderr, "transcribe: {}\n", model.error().display());
        return 1;
    }
    auto voice = dsp::synth_voice(seconds, 140.0F, 3);
    auto audio = voice ? dsp::resample(*voice, transcribe::SAMPLE_RATE) : voice;
    if (!audio) {
        fmt::print(stderr, "transcribe: {}\n", audio.error().message());
        return 1;
    }
    Quiet progress;
    const auto started = std::chrono::steady_clock::now();
    auto transcript = (*model)->transcribe(audio->channel(0), std::nullopt, progress);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    if (!transcript) {
        fmt::print(stderr, "transcribe: {}\n", transcript.error().display());
        return 1;
    }
    fmt::print("transcribe: {:.1f} s of audio per second ({} segments, {:.2f} s)\n",
               seconds / took.count(), transcript->segments.size(), took.count());
}
