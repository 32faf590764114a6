// Stretches a 16-bit PCM WAV file with the buffer stretch routine and writes
// the result as a 16-bit PCM WAV file, as `rubberband -t FACTOR IN OUT` does.
//
//     stretch_bench FACTOR IN.wav OUT.wav

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "audio/dsp/stretch_buffer.hpp"

namespace {

struct Wav {
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::vector<std::int16_t> samples;
};

std::uint32_t read_u32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t read_u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool read_wav(const char* path, Wav& wav) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::vector<unsigned char> bytes(
        static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0)));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return false;
    }
    std::size_t at = 12;
    bool have_format = false;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = read_u32(bytes.data() + at + 4);
        const unsigned char* body = bytes.data() + at + 8;
        const std::size_t available = std::min<std::size_t>(size, bytes.size() - at - 8);
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && available >= 16) {
            if (read_u16(body) != 1 || read_u16(body + 14) != 16) {
                return false;
            }
            wav.channels = read_u16(body + 2);
            wav.rate = read_u32(body + 4);
            have_format = true;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0 && have_format) {
            wav.samples.resize(available / 2);
            std::memcpy(wav.samples.data(), body, wav.samples.size() * 2);
            return wav.channels > 0;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    }
}

void put_u16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

bool write_wav(const char* path, const audio::AudioBuffer& buffer) {
    const auto channels = static_cast<std::uint16_t>(buffer.channel_count());
    const std::uint64_t frames = buffer.frames();
    const auto data_bytes = static_cast<std::uint32_t>(frames * channels * 2);
    std::string out = "RIFF";
    put_u32(out, 36 + data_bytes);
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 1);
    put_u16(out, channels);
    put_u32(out, buffer.sample_rate());
    put_u32(out, buffer.sample_rate() * channels * 2);
    put_u16(out, static_cast<std::uint16_t>(channels * 2));
    put_u16(out, 16);
    out += "data";
    put_u32(out, data_bytes);
    out.reserve(out.size() + data_bytes);
    for (std::uint64_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < channels; ++c) {
            const float x = std::clamp(buffer.channel(c)[f] * 32768.0f, -32768.0f, 32767.0f);
            put_u16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(x))));
        }
    }
    std::ofstream file(path, std::ios::binary);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: stretch_bench FACTOR IN.wav OUT.wav\n");
        return 2;
    }
    const double factor = std::stod(argv[1]);
    Wav wav;
    if (!read_wav(argv[2], wav)) {
        std::fprintf(stderr, "stretch_bench: %s is not a 16-bit PCM WAV file\n", argv[2]);
        return 1;
    }
    const std::size_t frames = wav.samples.size() / wav.channels;
    audio::AudioBuffer::Channels channels(wav.channels, std::vector<float>(frames));
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < wav.channels; ++c) {
            channels[c][f] = static_cast<float>(wav.samples[f * wav.channels + c]) / 32768.0f;
        }
    }
    wav.samples = {};
    const auto input = audio::AudioBuffer::create(wav.rate, std::move(channels));
    if (!input) {
        std::fprintf(stderr, "stretch_bench: %s\n", input.error().fmt().c_str());
        return 1;
    }
    const auto target =
        static_cast<std::uint64_t>(std::llround(static_cast<double>(frames) * factor));
    const auto output = dsp::stretch_buffer(*input, target, 0.0f);
    if (!output) {
        std::fprintf(stderr, "stretch_bench: %s\n", output.error().fmt().c_str());
        return 1;
    }
    if (!write_wav(argv[3], *output)) {
        std::fprintf(stderr, "stretch_bench: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
