// Stretches an audio file with the buffer stretch routine and writes the
// result as a 16-bit PCM WAV file through the export pipeline, as
// `rubberband -t FACTOR IN OUT` does.
//
//     stretch_bench FACTOR IN.wav OUT.wav

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sound/codecs/decode/decode_file.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/dsp/stretch/stretch_buffer.hpp"

int main(int argc, char** argv) {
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
