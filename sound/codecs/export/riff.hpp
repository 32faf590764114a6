#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Building RIFF chunks: a 4-byte id, a 32-bit little-endian size and the data,
// padded to an even length.
namespace codec::riff {

using ChunkId = std::array<char, 4>;

constexpr ChunkId chunk_id(const char (&id)[5]) {
    return {id[0], id[1], id[2], id[3]};
}

// Appends the chunk. The size field holds the data length as 32 bits; callers
// make sure it fits.
void push_chunk(std::vector<std::uint8_t>& out, ChunkId id, std::span<const std::uint8_t> data);

// The text's UTF-8 bytes without any NUL, then one NUL.
std::vector<std::uint8_t> text_bytes(std::string_view text);

void push_u16_le(std::vector<std::uint8_t>& out, std::uint16_t value);
void push_u32_le(std::vector<std::uint8_t>& out, std::uint32_t value);
void push_id(std::vector<std::uint8_t>& out, ChunkId id);

}  // namespace codec::riff
