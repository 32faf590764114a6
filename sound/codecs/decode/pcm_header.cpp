#include "sound/codecs/decode/pcm_header.hpp"

#include <limits>
#include <string_view>

#include <fmt/format.h>

namespace codec {
namespace {

enum class Endian { Little, Big };

// Where the header check looks, and what it says when that chunk is cut.
struct ChunkRule {
    std::string_view id;
    std::size_t needed;
    std::size_t channels_at;
    std::size_t bits_at;
    Endian endian;
    std::string_view cut_short;
};

constexpr ChunkRule wave_rule{"fmt ", 24, 10, 22, Endian::Little, "short format chunk"};
constexpr ChunkRule aiff_rule{"COMM", 16, 8, 14, Endian::Big, "short COMM chunk"};

bool has_tag(std::span<const std::uint8_t> head, std::size_t at, std::string_view tag) {
    if (head.size() < at + tag.size()) {
        return false;
    }
    for (std::size_t i = 0; i < tag.size(); ++i) {
        if (head[at + i] != static_cast<std::uint8_t>(tag[i])) {
            return false;
        }
    }
    return true;
}

std::uint32_t read_u32(std::span<const std::uint8_t> head, std::size_t at, Endian endian) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t byte = endian == Endian::Little ? 3 - i : i;
        value = (value << 8) | head[at + byte];
    }
    return value;
}

std::uint16_t read_u16(std::span<const std::uint8_t> head, std::size_t at, Endian endian) {
    return endian == Endian::Little ? static_cast<std::uint16_t>(head[at] | (head[at + 1] << 8))
                                    : static_cast<std::uint16_t>((head[at] << 8) | head[at + 1]);
}

std::size_t saturating_add(std::size_t a, std::size_t b) {
    return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max()
                                                           : a + b;
}

// Walks the chunks after the 12-byte form header until the rule's chunk.
std::expected<void, AudioError> check_chunks(std::span<const std::uint8_t> head,
                                             const ChunkRule& rule, std::uint64_t max_channels) {
    std::size_t start = 12;
    while (saturating_add(start, 8) <= head.size()) {
        const std::uint32_t size = read_u32(head, start + 4, rule.endian);
        if (has_tag(head, start, rule.id)) {
            if (head.size() - start < rule.needed) {
                return std::unexpected(AudioError::damaged(std::string(rule.cut_short)));
            }
            return check_pcm_format(read_u16(head, start + rule.channels_at, rule.endian),
                                    read_u16(head, start + rule.bits_at, rule.endian),
                                    max_channels);
        }
        start = saturating_add(saturating_add(start, 8), saturating_add(size, size % 2));
    }
    return {};
}

}  // namespace

std::expected<void, AudioError> check_pcm_format(std::uint64_t channels,
                                                 std::uint64_t bits_per_sample,
                                                 std::uint64_t max_channels) {
    if (channels == 0 || channels > max_channels) {
        return std::unexpected(AudioError::limit(fmt::format("{} channels", channels)));
    }
    if (bits_per_sample < 1 || bits_per_sample > 64) {
        return std::unexpected(
            AudioError::damaged(fmt::format("{} bits per sample", bits_per_sample)));
    }
    return {};
}

std::expected<void, AudioError> sniff_pcm_header(std::span<const std::uint8_t> head,
                                                 std::uint64_t max_channels) {
    if (head.size() < 20) {
        return {};
    }
    if ((has_tag(head, 0, "RIFF") || has_tag(head, 0, "RF64")) && has_tag(head, 8, "WAVE")) {
        return check_chunks(head, wave_rule, max_channels);
    }
    if (has_tag(head, 0, "FORM") && (has_tag(head, 8, "AIFF") || has_tag(head, 8, "AIFC"))) {
        return check_chunks(head, aiff_rule, max_channels);
    }
    return {};
}

}  // namespace codec
