/*
 * Walks the chunk list of WAVE and AIFF files directly in their bytes, to refuse bad formats and
 * to find where a truncated file stops. rule_of picks a ChunkRule from the form header, and both
 * walks take chunk names, field places and byte order from it, so the same loops serve both
 * families. sniff_pcm_header sends the head through check_chunks, which stops at the format chunk
 * and leaves the verdict to check_pcm_format; pcm_file_end goes on to the sound chunk. Bytes that
 * match neither rule raise no objection.
 */
#include "sound/codecs/decode/pcm_header.hpp"

#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "base/endian.hpp"

namespace codec {
namespace {

using Endian = base::endian::Order;

// Where the header check looks, and what it says when that chunk is cut.
struct ChunkRule {
    std::string_view id;
    // Counted from the start of the chunk, its 8-byte header included, as are the two places
    // below. WAVE has the channels 2 bytes into the data, so at 10, and the bits 14 bytes in, so
    // at 22; reading those 2 bytes takes the 24 needed.
    std::size_t needed;
    std::size_t channels_at;
    std::size_t bits_at;
    Endian endian;
    std::string_view cut_short;
    std::string_view name;
    // The sound chunk, and how much of its start a reader needs.
    std::string_view sound_id;
    // Includes the 8-byte chunk header: nothing more for WAVE, 8 further bytes of fields before
    // the samples for AIFF.
    std::size_t sound_head;
};

constexpr ChunkRule WAVE_RULE{"fmt ",   24,     10, 22, Endian::Little, "short format chunk",
                              "format", "data", 8};
constexpr ChunkRule AIFF_RULE{"COMM", 16,     8, 14, Endian::Big, "short COMM chunk",
                              "COMM", "SSND", 16};

// The largest format chunk that makes sense: the extensible form with the
// largest extension its 16-bit size field can state. A larger one is no
// format; its size would only make a reader allocate.
constexpr std::uint32_t LARGEST_FORMAT_CHUNK = 18 + 65535;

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
    return static_cast<std::uint32_t>(base::endian::read(head, at, 4, endian));
}

std::uint16_t read_u16(std::span<const std::uint8_t> head, std::size_t at, Endian endian) {
    return static_cast<std::uint16_t>(base::endian::read(head, at, 2, endian));
}

// Sticks at the largest value instead of wrapping, so that a huge stated size ends a walk rather
// than sending it back to an earlier chunk.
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
            if (size > LARGEST_FORMAT_CHUNK) {
                return std::unexpected(
                    AudioError::damaged(fmt::format("{} chunk of {} bytes", rule.name, size)));
            }
            return check_pcm_format(read_u16(head, start + rule.channels_at, rule.endian),
                                    read_u16(head, start + rule.bits_at, rule.endian),
                                    max_channels);
        }
        // An odd chunk is followed by a pad byte: a size of 5 at 12 puts the next chunk at 12 + 8
        // + 6 = 26.
        start = saturating_add(saturating_add(start, 8), saturating_add(size, size % 2));
    }
    return {};
}

const ChunkRule* rule_of(std::span<const std::uint8_t> head) {
    // The 12-byte form header and one 8-byte chunk header; with less there is no chunk to judge.
    if (head.size() < 20) {
        return nullptr;
    }
    if ((has_tag(head, 0, "RIFF") || has_tag(head, 0, "RF64")) && has_tag(head, 8, "WAVE")) {
        return &WAVE_RULE;
    }
    if (has_tag(head, 0, "FORM") && (has_tag(head, 8, "AIFF") || has_tag(head, 8, "AIFC"))) {
        return &AIFF_RULE;
    }
    return nullptr;
}

}  // namespace

PcmFileEnd pcm_file_end(std::span<const std::uint8_t> file) {
    const ChunkRule* rule = rule_of(file);
    if (rule == nullptr) {
        return PcmFileEnd::Complete;
    }
    std::size_t start = 12;
    while (start < file.size()) {
        const std::size_t rest = file.size() - start;
        if (rest < 8) {
            return PcmFileEnd::InHeader;
        }
        const std::uint32_t size = read_u32(file, start + 4, rule->endian);
        if (has_tag(file, start, rule->sound_id)) {
            if (rest < rule->sound_head) {
                return PcmFileEnd::InHeader;
            }
            // A size of all ones is left to another header (RF64).
            const bool stated = size > rule->sound_head - 8 && size != 0xFFFFFFFFu;
            // The 8 header bytes are taken off first: a WAVE chunk stating 1000 bytes with 508
            // left has 500 of them, so the file ends in its sound. A size that states no samples,
            // such as 0, cannot be missed and counts as complete.
            return stated && rest - 8 < size ? PcmFileEnd::InSound : PcmFileEnd::Complete;
        }
        if (rest - 8 < size) {
            return PcmFileEnd::InHeader;
        }
        start = saturating_add(saturating_add(start, 8), saturating_add(size, size % 2));
    }
    return PcmFileEnd::Complete;
}

std::expected<void, AudioError> check_pcm_format(std::uint64_t channels,
                                                 std::uint64_t bits_per_sample,
                                                 std::uint64_t max_channels) {
    if (channels == 0 || channels > max_channels) {
        // 0 channels come out as a limit error too, while a bad sample size counts as damage.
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
    const ChunkRule* rule = rule_of(head);
    return rule ? check_chunks(head, *rule, max_channels) : std::expected<void, AudioError>();
}

}  // namespace codec
