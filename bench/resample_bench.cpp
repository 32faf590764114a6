// resample_bench IN.wav OUT.wav RATE: decodes an audio file, converts it
// with dsp::resample and writes a 32-bit float WAV file through the export
// pipeline, the same work `sox IN.wav -r RATE OUT.wav` does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sound/codecs/decode/decode_file.hpp"
#include "sound/codecs/export/export_file.hpp"
#include "sound/dsp/resample.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: resample_bench IN.wav OUT.wav RATE\n");
        return 2;
    }
    const auto input = codec::decode_file(argv[1], codec::DecodeLimits::STANDARD);
    if (!input) {
        std::fprintf(stderr, "resample_bench: %s\n", input.error().fmt().c_str());
        return 1;
    }
    const auto output =
        dsp::resample(input->buffer, static_cast<std::uint32_t>(std::atoi(argv[3])));
    if (!output) {
        std::fprintf(stderr, "resample_bench: %s\n", output.error().fmt().c_str());
        return 1;
    }
    const auto written = codec::export_file(
        *output, codec::ExportFormat::wav(codec::PcmFormat::F32), {}, {}, argv[2]);
    if (!written) {
        std::fprintf(stderr, "resample_bench: %s\n", written.error().fmt().c_str());
        return 1;
    }
    return 0;
}
