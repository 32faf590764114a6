// The speech engine over the tiny test model (random weights, so its words
// are gibberish), as bench/transcribe runs it beside whisper.cpp's own
// command-line program:
//   transcribe_bench write FOLDER SECONDS  writes FOLDER/ggml-tiny-bench.bin and
//                                          FOLDER/speech.wav (speech-like audio,
//                                          16 kHz mono, 32-bit float)
//   transcribe_bench run MODEL AUDIO       loads the model (checked as the
//                                          program checks it), reads the audio
//                                          and transcribes it as the program does,
//                                          then prints the segment count and the
//                                          seconds that work took
// The seconds leave out starting and ending the process: the editor is
// running before a user transcribes, and this program loads the editor's
// many media libraries at start, which the reference does not.

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "app/speech/speech_model.hpp"
#include "app/speech/testing/tiny_model.hpp"
#include "sound/codecs/decode/decode_file.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/dsp/resample.hpp"
#include "sound/dsp/synth_voice.hpp"

namespace {

namespace fs = std::filesystem;

struct Quiet : ml::Progress {
    void report(float) override {}
    bool is_cancelled() override { return false; }
};

int write(const fs::path& folder, double seconds) {
    speech_testing::write_file(folder / "ggml-tiny-bench.bin",
                               speech_testing::tiny_model(speech_testing::tiny_parameters()).bytes);
    auto voice = dsp::synth_voice(seconds, 140.0F, 3);
    auto audio = voice ? dsp::resample(*voice, ml::transcribe::SAMPLE_RATE) : voice;
    if (!audio) {
        fmt::print(stderr, "transcribe: {}\n", audio.error().message());
        return 1;
    }
    const auto written = codec::export_file(*audio, codec::ExportFormat::wav(codec::PcmFormat::F32),
                                            {}, {}, folder / "speech.wav");
    if (!written) {
        fmt::print(stderr, "transcribe: {}\n", written.error().message());
        return 1;
    }
    return 0;
}

int run(const fs::path& model_path, const fs::path& audio_path) {
    const auto start = std::chrono::steady_clock::now();
    auto model = ml::load_speech_model(model_path.string());
    if (!model) {
        fmt::print(stderr, "transcribe: {}\n", model.error().display());
        return 1;
    }
    auto audio = codec::decode_file(audio_path, session::DecodeLimits::STANDARD);
    if (!audio || audio->buffer.sample_rate() != ml::transcribe::SAMPLE_RATE) {
        fmt::print(stderr, "transcribe: {} is not 16 kHz audio\n", audio_path.string());
        return 1;
    }
    Quiet progress;
    auto transcript = (*model)->transcribe(audio->buffer.channel(0), std::nullopt, progress);
    if (!transcript) {
        fmt::print(stderr, "transcribe: {}\n", transcript.error().display());
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    fmt::print("{} segments\n{:.6f} seconds\n", transcript->segments.size(), took.count());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (argc == 4 && mode == "write") {
        return write(argv[2], std::atof(argv[3]));
    }
    if (argc == 4 && mode == "run") {
        return run(argv[2], argv[3]);
    }
    fmt::print(stderr, "usage: transcribe_bench write FOLDER SECONDS | run MODEL AUDIO\n");
    return 2;
}
