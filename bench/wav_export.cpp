// Exports raw interleaved 32-bit float samples as a 24-bit WAV file through
// the export pipeline, dithered as the export job does, and prints the
// seconds the export took:
//   wav_export RATE CHANNELS INPUT.f32 OUTPUT.wav
// The program exports a document already in memory, so reading the input
// into its channels is not timed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "sound/codecs/export/export_file.hpp"

namespace {

audio::AudioBuffer::Channels read_channels(std::ifstream& in, std::size_t channel_count,
                                           std::size_t frames) {
    audio::AudioBuffer::Channels channels(channel_count);
    for (auto& channel : channels) {
        channel.reserve(frames);
    }
    std::vector<float> block(channel_count * 65536);
    for (std::size_t first = 0; first < frames; first += 65536) {
        const std::size_t count = std::min<std::size_t>(65536, frames - first);
        in.read(reinterpret_cast<char*>(block.data()),
                static_cast<std::streamsize>(count * channel_count * sizeof(float)));
        for (std::size_t c = 0; c < channel_count; ++c) {
            for (std::size_t i = 0; i < count; ++i) {
                channels[c].push_back(block[i * channel_count + c]);
            }
        }
    }
    return channels;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: wav_export RATE CHANNELS INPUT.f32 OUTPUT.wav\n");
        return 1;
    }
    const auto rate = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto channel_count = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));
    if (channel_count == 0) {
        std::fprintf(stderr, "wav_export: no channels\n");
        return 1;
    }
    std::ifstream in(argv[3], std::ios::binary | std::ios::ate);
    const auto frames = static_cast<std::size_t>(in.tellg()) / sizeof(float) / channel_count;
    in.seekg(0);
    const auto audio = audio::AudioBuffer::create(rate, read_channels(in, channel_count, frames));
    if (!audio || !in) {
        std::fprintf(stderr, "wav_export: %s\n",
                     audio ? "the input could not be read" : audio.error().fmt().c_str());
        return 1;
    }
    codec::ExportMeta meta;
    meta.dither = codec::Dithering::Triangular;
    const auto start = std::chrono::steady_clock::now();
    const auto written = codec::export_file(*audio, codec::ExportFormat::wav(codec::PcmFormat::I24),
                                            meta, {}, argv[4]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!written) {
        std::fprintf(stderr, "wav_export: %s\n", written.error().fmt().c_str());
        return 1;
    }
    std::printf("%.6f\n", took.count());
    return 0;
}
