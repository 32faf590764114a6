/*
 * Builds RIFF chunks by appending to a byte vector, so the bytes end up in call order. The size
 * goes ahead of the data, so a chunk's data has to be complete before `push_chunk` gets it.
 */
#include "sound/codecs/export/riff.hpp"

namespace codec::riff {

void push_u16_le(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void push_u32_le(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void push_id(std::vector<std::uint8_t>& out, ChunkId id) {
    out.insert(out.end(), id.begin(), id.end());
}

void push_chunk(std::vector<std::uint8_t>& out, ChunkId id, std::span<const std::uint8_t> data) {
    push_id(out, id);
    push_u32_le(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // The pad byte is not counted in the size: 7 data bytes store size 7 but take 8 + 7 + 1 = 16
    // bytes.
    if (data.size() % 2 != 0) {
        out.push_back(0);
    }
}

std::vector<std::uint8_t> text_bytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() + 1);
    for (const char c : text) {
        if (c != '\0') {
            bytes.push_back(static_cast<std::uint8_t>(c));
        }
    }
    bytes.push_back(0);
    return bytes;
}

}  // namespace codec::riff
