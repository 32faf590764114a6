/*
 * Reads tags, markers and carried chunks of a WAV file by walking its chunks through a file
 * descriptor. Both entry points check the RIFF header, then give walk_chunks a visitor that picks
 * chunks by id, tests with fits that they lie inside the file and loads what it needs.
 * read_metadata collects cue points, labels, notes and lengths in one Gathered, and markers_of
 * joins them by cue id after the walk, so the order of the chunks does not matter.
 * read_kept_chunks copies its chunks unparsed. Sizes in the file are checked or capped before
 * memory is taken for them.
 */
#include "sound/codecs/decode/wav_metadata.hpp"

#include "base/endian.hpp"
#include "base/expected.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "base/io_error.hpp"
#include "base/utf8.hpp"

namespace codec::wav {

namespace {

using codec::CarriedChunk;
using riff::ChunkId;

constexpr std::uint64_t MAX_CHUNKS = 100000;
// 16 MiB; caps a kept chunk and how much of a list is loaded.
constexpr std::uint64_t MAX_USED_CHUNK = 0x1000000;
constexpr std::uint64_t MAX_KEPT_TOTAL = 0x1000000;
// Holds for the cue chunks of a file together, not for each one.
constexpr std::uint64_t MAX_CUE_POINTS = 20000;
// Counts labels, notes and lengths together across lists: room for one of each for 20000 points.
constexpr std::uint64_t MAX_LABELS = 60000;
constexpr std::size_t CUE_POINT_BYTES = 24;

// `name` must have four characters, padding included, as in "cue ".
bool is(const ChunkId& id, std::string_view name) {
    return std::string_view(id.data(), 4) == name;
}

AudioError read_error() {
    return AudioError::file(base::IoError::last());
}

// Reads exactly `out.size()` bytes at `offset`; false at the end of the file.
std::expected<bool, AudioError> read_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
    // pread may deliver less than asked, so the loop goes on from what is done. It leaves the
    // descriptor's own position alone, and an empty `out` succeeds without a read.
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got =
            ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::unexpected(read_error());
        }
        if (got == 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The size is as stated, without the pad byte, and may run past the end of the file until fits has
// been asked.
struct ChunkHeader {
    ChunkId id{};
    std::uint64_t data_offset = 0;
    std::uint64_t size = 0;
};

// The file's size, after checking the "RIFF" ... "WAVE" header.
std::expected<std::uint64_t, AudioError> check_header(int fd) {
    std::array<std::uint8_t, 12> head{};
    auto complete = VANTRO_TRY(read_at(fd, 0, head));
    // Fewer than 12 bytes count as damage, while a whole header with other tags is an unsupported
    // file.
    if (!complete) {
        return std::unexpected(AudioError::damaged("too short for WAV"));
    }
    if (std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0) {
        return std::unexpected(AudioError::unsupported("not a WAV file"));
    }
    struct stat facts{};
    if (::fstat(fd, &facts) != 0) {
        return std::unexpected(read_error());
    }
    return static_cast<std::uint64_t>(facts.st_size);
}

// Calls `visit(header)` for every chunk from byte 12 on, until the next
// header would not fit in the file; more than 100000 chunks fail.
template <class Visit>
std::expected<void, AudioError> walk_chunks(int fd, std::uint64_t file_size, Visit visit) {
    std::uint64_t offset = 12;
    std::uint64_t count = 0;
    // The first test protects the second: with the offset past the end, the unsigned subtraction
    // would wrap to a huge number.
    while (offset <= file_size && file_size - offset >= 8) {
        if (++count > MAX_CHUNKS) {
            return std::unexpected(AudioError::limit("too many chunks"));
        }
        std::array<std::uint8_t, 8> raw{};
        auto complete = VANTRO_TRY(read_at(fd, offset, raw));
        // The size said these bytes exist, so the file has shrunk since; the walk ends with what
        // it has.
        if (!complete) {
            return {};
        }
        ChunkHeader header;
        std::memcpy(header.id.data(), raw.data(), 4);
        header.size = base::endian::le32(raw, 4);
        header.data_offset = offset + 8;
        if (auto visited = visit(header); !visited) {
            return visited;
        }
        // Odd data is followed by a pad byte: a chunk at 12 with 5 bytes puts the next at 20 + 5 +
        // 1 = 26. A size past the end of the file ends the loop.
        offset = header.data_offset + header.size + (header.size & 1);
    }
    return {};
}

// Compares with the bytes left instead of adding, in the order that keeps the subtraction from
// wrapping. In a file of 1000 bytes, data at 900 fits with a size of 100 and not with 101.
bool fits(const ChunkHeader& header, std::uint64_t file_size, std::uint64_t limit) {
    return header.size <= limit && header.data_offset <= file_size &&
           header.size <= file_size - header.data_offset;
}

// Allocates the whole stated size before reading, so the caller must have tested it with fits
// first.
std::expected<std::vector<std::uint8_t>, AudioError> chunk_data(int fd, const ChunkHeader& header) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(header.size));
    auto complete = VANTRO_TRY(read_at(fd, header.data_offset, data));
    if (!complete) {
        return std::unexpected(AudioError::damaged("chunk runs past the end of the file"));
    }
    return data;
}

// The bytes up to the first NUL, as UTF-8 with invalid sequences replaced.
std::string text_of(std::span<const std::uint8_t> bytes) {
    // Without a NUL the text runs to the end of the data.
    const auto end = std::ranges::find(bytes, std::uint8_t{0});
    return base::utf8::replace_invalid(
        std::string_view(reinterpret_cast<const char*>(bytes.data()),
                         static_cast<std::size_t>(end - bytes.begin())));
}

// Calls `visit(id, data)` for every sub-chunk of a list's data after its
// 4-byte type; a sub-chunk's data is cut at the end of the list.
template <class Visit>
std::expected<void, AudioError> walk_sub_chunks(std::span<const std::uint8_t> list, Visit visit) {
    std::size_t offset = 4;
    while (offset <= list.size() && list.size() - offset >= 8) {
        ChunkId id{};
        std::memcpy(id.data(), list.data() + offset, 4);
        const std::uint64_t size = base::endian::le32(list, offset + 4);
        const std::size_t start = offset + 8;
        // In a list of 40 bytes, a sub-chunk at 12 that states 100 bytes has its data at 20 and is
        // cut to 20 bytes. It is still visited, and the test on `next` then ends the walk.
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::uint64_t>(size, list.size() - start));
        if (auto visited = visit(id, list.subspan(start, length)); !visited) {
            return visited;
        }
        const std::uint64_t next = start + size + (size & 1);
        if (next > list.size()) {
            break;
        }
        offset = static_cast<std::size_t>(next);
    }
    return {};
}

// Filled over the whole walk and shared by its visitors. The maps are keyed by cue id, which is
// what ties a text or length to its point.
struct Gathered {
    WavTags tags;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cue_points;  // id, sample offset
    std::map<std::uint32_t, std::string> labels;                      // the last one counts
    std::map<std::uint32_t, std::string> notes;
    std::map<std::uint32_t, std::uint32_t> lengths;  // the first one counts
    // Counts entries read, so a repeated id uses up the limit too.
    std::uint64_t adtl_entries = 0;
    std::uint64_t cue_points_left_out = 0;
};

// The visitor has no failing path, so the result can be dropped. A tag that occurs twice keeps its
// later text.
void read_info(std::span<const std::uint8_t> list, WavTags& tags) {
    (void)walk_sub_chunks(
        list,
        [&](const ChunkId& id,
            std::span<const std::uint8_t> data) -> std::expected<void, AudioError> {
            std::string* field = is(id, "INAM")   ? &tags.title
                                 : is(id, "IART") ? &tags.artist
                                 : is(id, "IPRD") ? &tags.album
                                 : is(id, "ICMT") ? &tags.comment
                                                  : nullptr;
            if (field != nullptr) {
                *field = text_of(data);
            }
            return {};
        });
}

std::expected<void, AudioError> read_adtl(std::span<const std::uint8_t> list, Gathered& gathered) {
    return walk_sub_chunks(
        list,
        [&](const ChunkId& id,
            std::span<const std::uint8_t> data) -> std::expected<void, AudioError> {
            // The labels past the limit belong to markers past theirs.
            if (gathered.adtl_entries >= MAX_LABELS) {
                // Success, not an error: the surplus is skipped and the markers gathered so far
                // survive.
                return {};
            }
            // The data opens with the 4-byte cue id, and the text follows it.
            if ((is(id, "labl") || is(id, "note")) && data.size() >= 4) {
                auto& texts = is(id, "labl") ? gathered.labels : gathered.notes;
                texts[base::endian::le32(data, 0)] = text_of(data.subspan(4));
                ++gathered.adtl_entries;
            } else if (is(id, "ltxt") && data.size() >= 8) {
                // Cue id, then length in samples. try_emplace leaves an existing entry alone,
                // unlike the assignment above.
                gathered.lengths.try_emplace(base::endian::le32(data, 0),
                                             base::endian::le32(data, 4));
                ++gathered.adtl_entries;
            }
            return {};
        });
}

// Reads the cue points the marker limit leaves room for, counting the
// others; only the points kept are read, whatever the count says.
std::expected<void, AudioError> read_cue(int fd, const ChunkHeader& header, Gathered& gathered) {
    std::array<std::uint8_t, 4> count_bytes{};
    // Too small for a count, the chunk is passed over without failing the file.
    if (header.size < count_bytes.size() ||
        !VANTRO_TRY(read_at(fd, header.data_offset, count_bytes))) {
        return {};
    }
    // A cue point that does not fit completely ends the chunk.
    const std::uint64_t held = std::min<std::uint64_t>(
        base::endian::le32(count_bytes, 0), (header.size - count_bytes.size()) / CUE_POINT_BYTES);
    // Cannot wrap, as no call adds more than this room. With 19990 points kept and 30 held, 10 are
    // taken and 20 counted as left out.
    const std::uint64_t room = MAX_CUE_POINTS - gathered.cue_points.size();
    const std::uint64_t taken = std::min(held, room);
    gathered.cue_points_left_out += held - taken;
    // At most 20000 * 24 = 480000 bytes, however large the chunk is.
    std::vector<std::uint8_t> points(static_cast<std::size_t>(taken * CUE_POINT_BYTES));
    if (!VANTRO_TRY(read_at(fd, header.data_offset + count_bytes.size(), points))) {
        return std::unexpected(AudioError::damaged("chunk runs past the end of the file"));
    }
    for (std::size_t at = 0; at < points.size(); at += CUE_POINT_BYTES) {
        // The id is the first field of a point and the sample offset the last, at byte 20.
        gathered.cue_points.emplace_back(base::endian::le32(points, at),
                                         base::endian::le32(points, at + 20));
    }
    return {};
}

// The data of a "LIST" chunk worth reading: whole up to the size limit; a
// larger "adtl" list only as far as the limit, its first labels being those
// of the first markers.
std::expected<std::optional<std::vector<std::uint8_t>>, AudioError> list_data(
    int fd, const ChunkHeader& header) {
    if (header.size <= MAX_USED_CHUNK) {
        return VANTRO_TRY(chunk_data(fd, header));
    }
    std::array<std::uint8_t, 4> type{};
    // Looks at the type alone before deciding, so a large list of another kind is ignored without
    // being loaded.
    if (!VANTRO_TRY(read_at(fd, header.data_offset, type)) ||
        std::memcmp(type.data(), "adtl", 4) != 0) {
        return std::nullopt;
    }
    // A copy of the header with a smaller size; the walk still steps over the full chunk. A
    // sub-chunk split by the cut is shortened in walk_sub_chunks.
    return VANTRO_TRY(chunk_data(fd, {header.id, header.data_offset, MAX_USED_CHUNK}));
}

std::vector<session::Marker> markers_of(const Gathered& gathered) {
    std::vector<session::Marker> markers;
    for (const auto& [id, offset] : gathered.cue_points) {
        session::Marker marker;
        const auto label = gathered.labels.find(id);
        // A point without a label gets its id as a name, such as "Marker 7". Points that share an
        // id share label, note and length.
        marker.name =
            label != gathered.labels.end() ? label->second : "Marker " + std::to_string(id);
        if (const auto note = gathered.notes.find(id); note != gathered.notes.end()) {
            marker.note = note->second;
        }
        marker.start = offset;
        if (const auto length = gathered.lengths.find(id); length != gathered.lengths.end()) {
            marker.length = length->second;
        }
        markers.push_back(std::move(marker));
    }
    // Cue points may come in any order; those with the same start keep the order they had in the
    // file.
    std::ranges::stable_sort(markers, {}, &session::Marker::start);
    return markers;
}

}  // namespace

std::expected<WavMetadata, AudioError> read_metadata(int fd) {
    auto file_size = VANTRO_TRY(check_header(fd));
    Gathered gathered;
    auto walked = walk_chunks(
        fd, file_size, [&](const ChunkHeader& header) -> std::expected<void, AudioError> {
            const bool list = is(header.id, "LIST");
            const bool cue = is(header.id, "cue ");
            // Passing the file size as the limit leaves just the test against the end of the file;
            // list_data and read_cue apply their own caps. A chunk that runs past the end is
            // skipped.
            if ((!list && !cue) || !fits(header, file_size, file_size)) {
                return {};
            }
            if (cue) {
                return read_cue(fd, header, gathered);
            }
            auto data = VANTRO_TRY(list_data(fd, header));
            // A 4-byte type and one 8-byte sub-chunk header are the least that can hold an entry.
            if (!data || data->size() < 12) {
                return {};
            }
            const std::string_view type(reinterpret_cast<const char*>(data->data()), 4);
            if (type == "INFO") {
                read_info(*data, gathered.tags);
            } else if (type == "adtl") {
                return read_adtl(*data, gathered);
            }
            return {};
        });
    if (!walked) {
        return std::unexpected(walked.error());
    }
    // Moving the tags out first is harmless, because markers_of reads the other fields.
    return WavMetadata{std::move(gathered.tags), markers_of(gathered),
                       gathered.cue_points_left_out};
}

std::expected<std::vector<CarriedChunk>, AudioError> read_kept_chunks(int fd) {
    auto file_size = VANTRO_TRY(check_header(fd));
    std::vector<CarriedChunk> kept;
    std::uint64_t total = 0;
    auto walked = walk_chunks(
        fd, file_size, [&](const ChunkHeader& header) -> std::expected<void, AudioError> {
            const bool wanted = is(header.id, "bext") || is(header.id, "iXML");
            // A chunk that would break the total is skipped, not the rest: after 10 MiB, one of 7
            // MiB is left out and a later one of 5 MiB is still kept.
            if (!wanted || !fits(header, file_size, MAX_USED_CHUNK) ||
                total + header.size > MAX_KEPT_TOTAL) {
                return {};
            }
            auto data = VANTRO_TRY(chunk_data(fd, header));
            total += header.size;
            kept.push_back({header.id, std::move(data)});
            return {};
        });
    if (!walked) {
        return std::unexpected(walked.error());
    }
    return kept;
}

}  // namespace codec::wav
