// Exports raw interleaved 32-bit float samples as a 24-bit WAV file through
// the export pipeline, dithered as the export job does:
//   wav_export RATE CHANNELS INPUT.f32 OUTPUT.wav
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "sound/codecs/export/export_file.hpp"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: wav_export RATE CHANNELS INPUT.f32 OUTPUT.wav\n");
        return 1;
    }
    const auto rate = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto channels = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));
    std::ifstream in(argv[3], std::ios::binary | std::ios::ate);
    std::vector<float> samples(static_cast<std::size_t>(in.tellg()) / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * sizeof(float)));
    const auto audio = audio::AudioBuffer::from_interleaved(rate, channels, samples);
    if (!audio) {
        std::fprintf(stderr, "wav_export: %s\n", audio.error().fmt().c_str());
        return 1;
    }
    codec::ExportMeta meta;
    meta.dither = codec::Dithering::Triangular;
    const auto written = codec::export_file(*audio, codec::ExportFormat::wav(codec::PcmFormat::I24),
                                            meta, {}, argv[4]);
    if (!written) {
        std::fprintf(stderr, "wav_export: %s\n", written.error().fmt().c_str());
        return 1;
    }
    return 0;
}
