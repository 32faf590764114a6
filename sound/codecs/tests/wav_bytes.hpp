/*
 * Builds a whole WAV file as a byte vector, header fields first and samples last, and stores it on
 * disk so that a test can decode it by path. Every field goes through put, which only appends, so
 * the order of the calls is the file's layout.
 */
#pragma once
// Small WAV files built in memory for the decoder tests.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace codec {

using Bytes = std::vector<std::uint8_t>;

inline void put(Bytes& bytes, const void* data, std::size_t size) {
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + size);
}

// Copies the value as it lies in memory, which is little-endian on a little-endian host. Callers
// name T to fix the field's width.
template <class T>
inline void put_le(Bytes& bytes, T value) {
    put(bytes, &value, sizeof value);
}

// A canonical WAV file holding `samples` (interleaved) of one sample type.
template <class Sample>
inline Bytes wav_file(std::uint16_t format_tag, std::uint16_t channels, std::uint32_t rate,
                      const std::vector<Sample>& samples) {
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * sizeof(Sample));
    const auto block = static_cast<std::uint16_t>(channels * sizeof(Sample));
    Bytes bytes;
    put(bytes, "RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    put_le<std::uint32_t>(bytes, 36 + data_bytes);
    put(bytes, "WAVEfmt ", 8);
    put_le<std::uint32_t>(bytes, 16);
    put_le<std::uint16_t>(bytes, format_tag);
    put_le<std::uint16_t>(bytes, channels);
    put_le<std::uint32_t>(bytes, rate);
    put_le<std::uint32_t>(bytes, rate * block);
    put_le<std::uint16_t>(bytes, block);
    put_le<std::uint16_t>(bytes, static_cast<std::uint16_t>(8 * sizeof(Sample)));
    put(bytes, "data", 4);
    put_le<std::uint32_t>(bytes, data_bytes);
    put(bytes, samples.data(), data_bytes);
    return bytes;
}

inline void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace codec
