// Exports raw interleaved 32-bit float samples as a FLAC file through the
// export pipeline, without dither, so that integer input comes out unchanged,
// and prints the seconds the export took (the samples are in memory first, as
// the editor holds them):
//   flac_export RATE CHANNELS BITS INPUT.f32 OUTPUT.flac
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/loudness_raw.hpp"
#include "sound/codecs/export/export_file.hpp"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: flac_export RATE CHANNELS BITS INPUT.f32 OUTPUT.flac\n");
        return 1;
    }
    const auto rate = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto channels = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));
    const auto bits = static_cast<std::uint16_t>(std::strtoul(argv[3], nullptr, 10));
    const std::vector<float> samples = read_raw_floats(argv[4]);
    const auto audio = audio::AudioBuffer::from_interleaved(rate, channels, samples);
    if (!audio) {
        std::fprintf(stderr, "flac_export: %s\n", audio.error().fmt().c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto written =
        codec::export_file(*audio, codec::ExportFormat::flac(bits), {}, {}, argv[5]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!written) {
        std::fprintf(stderr, "flac_export: %s\n", written.error().fmt().c_str());
        return 1;
    }
    std::printf("%.6f\n", took.count());
    return 0;
}
