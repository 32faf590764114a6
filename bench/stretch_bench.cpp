// Stretches an audio file with the buffer stretch routine and writes the
// result as a 16-bit PCM WAV file through the export pipeline, as
// `rubberband -t FACTOR IN OUT` does.
//
//     stretch_bench FACTOR IN.wav OUT.wav
//
// With `tone FACTOR` it stretches two seconds of a 440 Hz sine at 0.5
// (48 kHz) instead and prints the THD+N and the level wobble over 50 ms
// windows of the result: `thd A dB, wobble B dB`. With `tone FILE.wav` it
// measures another tool's stretch of that sine the same way.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "sound/codecs/decode/decode_file.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/dsp/stretch/stretch_buffer.hpp"
#include "sound/dsp/tests/signals.hpp"
#include "sound/dsp/tests/tone_quality.hpp"

namespace {

constexpr std::uint32_t TONE_RATE = 48000;

void print_tone_quality(std::span<const float> samples) {
    const double hz[] = {440.0};
    const double amplitude[] = {0.5};
    const auto quality = dsp::testing::tone_quality(samples, hz, amplitude, TONE_RATE / 5);
    std::printf("thd %.1f dB, wobble %.2f dB\n", quality.distortion_db, quality.wobble_db);
}

int measure_tone(double factor) {
    const auto input =
        audio::AudioBuffer::create(TONE_RATE, {dsp::testing::sine(440.0, 0.5f, 2 * TONE_RATE)})
            .value();
    const auto target =
        static_cast<std::uint64_t>(std::llround(static_cast<double>(input.frames()) * factor));
    const auto output = dsp::stretch_buffer(input, target, 0.0f);
    if (!output || output->frames() != target) {
        std::fprintf(stderr, "stretch_bench: the tone was not stretched to its length\n");
        return 1;
    }
    print_tone_quality(output->channel(0));
    return 0;
}

int measure_tone_file(const char* path) {
    const auto input = codec::decode_file(path, codec::DecodeLimits::STANDARD);
    if (!input || input->buffer.channel_count() == 0) {
        std::fprintf(stderr, "stretch_bench: cannot read %s\n", path);
        return 1;
    }
    print_tone_quality(input->buffer.channel(0));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "tone") {
        const std::string what = argv[2];
        return what.ends_with(".wav") ? measure_tone_file(argv[2]) : measure_tone(std::stod(what));
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: stretch_bench FACTOR IN.wav OUT.wav\n");
        return 2;
    }
    const double factor = std::stod(argv[1]);
    const auto input = codec::decode_file(argv[2], codec::DecodeLimits::STANDARD);
    if (!input) {
        std::fprintf(stderr, "stretch_bench: %s\n", input.error().fmt().c_str());
        return 1;
    }
    const auto target =
        static_cast<std::uint64_t>(std::llround(static_cast<double>(input->frames()) * factor));
    const auto output = dsp::stretch_buffer(input->buffer, target, 0.0f);
    if (!output) {
        std::fprintf(stderr, "stretch_bench: %s\n", output.error().fmt().c_str());
        return 1;
    }
    const auto written = codec::export_file(
        *output, codec::ExportFormat::wav(codec::PcmFormat::I16), {}, {}, argv[3]);
    if (!written) {
        std::fprintf(stderr, "stretch_bench: %s\n", written.error().fmt().c_str());
        return 1;
    }
    return 0;
}
