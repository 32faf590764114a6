// resample_bench IN.wav OUT.wav RATE: reads a 32-bit float WAV file,
// converts it with dsp::resample and writes a 32-bit float WAV file, the
// same work `sox IN.wav -r RATE OUT.wav` does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "audio/dsp/resample.hpp"

namespace {

std::uint32_t u32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::optional<dsp::AudioBuffer> read_float_wav(const char* path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0)));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return std::nullopt;
    std::size_t at = 12;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = u32(&bytes[at + 4]);
        const unsigned char* body = &bytes[at + 8];
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
            channels = u16(body + 2);
            rate = u32(body + 4);
            if (u16(body + 14) != 32) return std::nullopt;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0 && channels > 0) {
            const std::size_t frames = std::min<std::size_t>(size, bytes.size() - at - 8) / 4 / channels;
            dsp::AudioBuffer::Channels planar(channels, std::vector<float>(frames));
            for (std::size_t i = 0; i < frames; ++i) {
                for (std::size_t c = 0; c < channels; ++c) {
                    std::memcpy(&planar[c][i], body + (i * channels + c) * 4, 4);
                }
            }
            auto buffer = dsp::AudioBuffer::create(rate, std::move(planar));
            return buffer ? std::optional(std::move(*buffer)) : std::nullopt;
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

bool write_float_wav(const char* path, const dsp::AudioBuffer& buffer) {
    const auto samples = buffer.interleave();
    const auto channels = static_cast<std::uint16_t>(buffer.channel_count());
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 4);
    const auto frames = static_cast<std::uint32_t>(buffer.frames());
    std::string header = "RIFF";
    put32(header, 50 + data_bytes);
    header += "WAVEfmt ";
    put32(header, 18);
    put16(header, 3);
    put16(header, channels);
    put32(header, buffer.sample_rate());
    put32(header, buffer.sample_rate() * channels * 4);
    put16(header, static_cast<std::uint16_t>(channels * 4));
    put16(header, 32);
    put16(header, 0);
    header += "fact";
    put32(header, 4);
    put32(header, frames);
    header += "data";
    put32(header, data_bytes);
    std::ofstream file(path, std::ios::binary);
    file.write(header.data(), static_cast<std::streamsize>(header.size()));
    file.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: resample_bench IN.wav OUT.wav RATE\n");
        return 2;
    }
    const auto input = read_float_wav(argv[1]);
    if (!input) {
        std::fprintf(stderr, "resample_bench: %s is not a 32-bit float WAV file\n", argv[1]);
        return 1;
    }
    const auto output = dsp::resample(*input, static_cast<std::uint32_t>(std::atoi(argv[3])));
    if (!output) {
        std::fprintf(stderr, "resample_bench: %s\n", output.error().fmt().c_str());
        return 1;
    }
    return write_float_wav(argv[2], *output) ? 0 : 1;
}
