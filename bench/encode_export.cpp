// Exports raw interleaved 32-bit float samples as Opus, MP3 or AAC through the
// export pipeline and prints the seconds the export took (the samples are in
// memory first, as the editor holds them):
//   encode_export opus|mp3|aac KBPS RATE CHANNELS INPUT.f32 OUTPUT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "bench/loudness_raw.hpp"
#include "sound/codecs/export/export_file.hpp"

namespace {

std::optional<codec::ExportFormat> format_named(std::string_view name, std::uint32_t kbps) {
    if (name == "opus") {
        return codec::ExportFormat::opus(kbps);
    }
    if (name == "mp3") {
        return codec::ExportFormat::mp3(kbps);
    }
    if (name == "aac") {
        return codec::ExportFormat::aac(kbps);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const auto format =
        argc == 7
            ? format_named(argv[1], static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)))
            : std::nullopt;
    if (!format) {
        std::fprintf(stderr,
                     "usage: encode_export opus|mp3|aac KBPS RATE CHANNELS INPUT.f32 OUTPUT\n");
        return 1;
    }
    const auto rate = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    const auto channels = static_cast<std::size_t>(std::strtoul(argv[4], nullptr, 10));
    const std::vector<float> samples = read_raw_floats(argv[5]);
    const auto audio = audio::AudioBuffer::from_interleaved(rate, channels, samples);
    if (!audio) {
        std::fprintf(stderr, "encode_export: %s\n", audio.error().fmt().c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto written = codec::export_file(*audio, *format, {}, {}, argv[6]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!written) {
        std::fprintf(stderr, "encode_export: %s\n", written.error().fmt().c_str());
        return 1;
    }
    std::printf("%.6f\n", took.count());
    return 0;
}
