#include "sound/codecs/decode/caf_chunks.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace codec {
namespace {

constexpr std::size_t FILE_HEADER_BYTES = 8;
constexpr std::size_t CHUNK_HEADER_BYTES = 12;
// Chunks read past once this many were walked: a file of more is no file
// any program writes.
constexpr std::size_t MOST_CHUNKS = 4096;

// The least each chunk must hold: the audio description is 32 bytes, the
// channel layout 12, the packet table 24 and the information an entry count.
struct Smallest {
    std::string_view type;
    std::uint64_t bytes;
};
constexpr std::array<Smallest, 4> SMALLEST_CHUNKS{
    {{"desc", 32}, {"chan", 12}, {"pakt", 24}, {"info", 4}}};

std::uint64_t be64(const std::array<std::uint8_t, CHUNK_HEADER_BYTES>& header) {
    std::uint64_t value = 0;
    for (std::size_t i = 4; i < CHUNK_HEADER_BYTES; ++i) {
        value = value << 8 | header[i];
    }
    return value;
}

// A chunk's type as a message names it: in quotes where it is text, else
// as its four bytes in hex, so no stray bytes reach the user's screen.
std::string shown_type(std::string_view type) {
    const bool text = base::utf8::is_valid(type) && std::ranges::none_of(type, [](char c) {
                          return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
                      });
    if (text) {
        return fmt::format("\"{}\"", type);
    }
    std::string hex = "0x";
    for (const char c : type) {
        hex += fmt::format("{:02x}", static_cast<unsigned char>(c));
    }
    return hex;
}

}  // namespace

std::optional<std::string> caf_chunk_fault(ByteSource& source) {
    const auto size = source.size();
    if (!size || !source.seek(FILE_HEADER_BYTES)) {
        return std::nullopt;
    }
    std::uint64_t at = FILE_HEADER_BYTES;
    for (std::size_t walked = 0; walked < MOST_CHUNKS && at < *size; ++walked) {
        std::array<std::uint8_t, CHUNK_HEADER_BYTES> header{};
        const auto read = read_fully(source, header);
        if (!read || *read < header.size()) {
            return std::nullopt;
        }
        const std::string type(header.begin(), header.begin() + 4);
        const std::uint64_t bytes = be64(header);
        const std::uint64_t room = *size - at - CHUNK_HEADER_BYTES;
        const bool open_ended = type == "data" && bytes == UINT64_MAX;
        if (open_ended) {
            return std::nullopt;
        }
        if (static_cast<std::int64_t>(bytes) < 0) {
            return fmt::format("the CAF {} chunk states a negative size", shown_type(type));
        }
        if (bytes > room) {
            return fmt::format("the CAF {} chunk of {} bytes runs past the end of the file",
                               shown_type(type), bytes);
        }
        for (const auto& smallest : SMALLEST_CHUNKS) {
            if (type == smallest.type && bytes < smallest.bytes) {
                return fmt::format("the CAF {} chunk of {} bytes is too short for what it holds",
                                   shown_type(type), bytes);
            }
        }
        at += CHUNK_HEADER_BYTES + bytes;
        if (!source.seek(at)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace codec
