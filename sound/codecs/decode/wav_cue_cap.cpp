/*
 * Finds the "cue " chunks of a RIFF WAVE source that state too many points and overlays smaller
 * counts as the bytes are read, leaving the file itself untouched. with_cue_counts_capped scans
 * the source with cue_count_patches, rewinds it and wraps it in a PatchedSource if there is
 * anything to replace. The wrapper tracks its own position, which must match that of the source
 * inside it.
 */
#include "sound/codecs/decode/wav_cue_cap.hpp"

#include "base/endian.hpp"
#include "base/expected.hpp"

#include <algorithm>
#include <cstring>

#include "sound/codecs/decode/decoded_audio.hpp"

namespace codec {
namespace {

constexpr std::uint64_t RIFF_HEADER_BYTES = 12;
constexpr std::uint64_t CHUNK_HEADER_BYTES = 8;
// As many chunks as the WAV metadata reader walks.
constexpr std::uint64_t MOST_CHUNKS = 100000;

// Lowest byte first, as RIFF stores numbers: 0x4E20 becomes 20 4E 00 00 in hex.
std::array<std::uint8_t, 4> le32_bytes(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Reads `into` whole at `offset`; false where the bytes end first.
std::expected<bool, AudioError> read_at(ByteSource& source, std::uint64_t offset,
                                        std::span<std::uint8_t> into) {
    // Moves the source's position, which is why with_cue_counts_capped rewinds after the scan.
    if (auto moved = source.seek(offset); !moved) {
        return std::unexpected(AudioError::file(moved.error()));
    }
    auto read = read_fully(source, into);
    if (!read) {
        return std::unexpected(AudioError::file(read.error()));
    }
    return *read == into.size();
}

// The point counts to cut: the place of each "cue " chunk's count that
// states more than the decoder keeps.
std::expected<std::vector<PatchedSource::Patch>, AudioError> cue_count_patches(
    ByteSource& source, std::uint64_t file_size) {
    std::vector<PatchedSource::Patch> patches;
    std::array<std::uint8_t, RIFF_HEADER_BYTES> head{};
    if (!VANTRO_TRY(read_at(source, 0, head)) || std::memcmp(head.data(), "RIFF", 4) != 0 ||
        std::memcmp(head.data() + 8, "WAVE", 4) != 0) {
        return patches;
    }
    std::uint64_t offset = RIFF_HEADER_BYTES;
    for (std::uint64_t walked = 0;
         walked < MOST_CHUNKS && offset + CHUNK_HEADER_BYTES + 4 <= file_size; ++walked) {
        std::array<std::uint8_t, CHUNK_HEADER_BYTES + 4> header{};
        if (!VANTRO_TRY(read_at(source, offset, header))) {
            break;
        }
        const std::uint64_t size = base::endian::le32(header, 4);
        // A chunk of under 4 bytes has no count; the bytes read in its place belong to whatever
        // follows.
        if (std::memcmp(header.data(), "cue ", 4) == 0 && size >= 4 &&
            base::endian::le32(header, CHUNK_HEADER_BYTES) > MAX_CHAPTERS) {
            patches.push_back({offset + CHUNK_HEADER_BYTES,
                               le32_bytes(static_cast<std::uint32_t>(MAX_CHAPTERS))});
        }
        // At most 100000 steps of about 4 GiB each, so the 64-bit offset cannot wrap.
        offset += CHUNK_HEADER_BYTES + size + (size & 1);
    }
    return patches;
}

}  // namespace

std::expected<std::size_t, std::error_code> PatchedSource::read(std::span<std::uint8_t> into) {
    const auto count = inner_->read(into);
    if (!count) {
        return count;
    }
    const std::uint64_t end = position_ + *count;
    for (const auto& patch : patches_) {
        // Replaces the overlap of patch and read, which may be partial. For a patch at 44, a
        // 4-byte read from 42 gets its first two bytes in places 2 and 3, and the next read gets
        // the other two. Without overlap `from` is not below `to` and nothing changes.
        const std::uint64_t from = std::max(patch.offset, position_);
        const std::uint64_t to = std::min(patch.offset + patch.bytes.size(), end);
        for (std::uint64_t at = from; at < to; ++at) {
            into[at - position_] = patch.bytes[at - patch.offset];
        }
    }
    position_ = end;
    return count;
}

std::expected<void, std::error_code> PatchedSource::seek(std::uint64_t offset) {
    VANTRO_TRY(inner_->seek(offset));
    // Updated after the inner seek has succeeded, so a failed one does not shift where patches
    // land.
    position_ = offset;
    return {};
}

std::expected<std::unique_ptr<ByteSource>, AudioError> with_cue_counts_capped(
    std::unique_ptr<ByteSource> source) {
    const auto size = source->size();
    auto patches =
        size ? VANTRO_TRY(cue_count_patches(*source, *size)) : std::vector<PatchedSource::Patch>{};
    // Needed even without patches, and a PatchedSource starts counting at 0.
    if (auto rewound = source->seek(0); !rewound) {
        return std::unexpected(AudioError::file(rewound.error()));
    }
    if (patches.empty()) {
        return source;
    }
    return std::make_unique<PatchedSource>(std::move(source), std::move(patches));
}

}  // namespace codec
