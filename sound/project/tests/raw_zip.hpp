/*
 * Packs test content and lays it out as a ZIP archive in memory. The factories of RawEntry
 * compress the content and fill in a matching CRC and unpacked size; a test may then overwrite
 * fields of an entry, or reorder and drop entries, before it calls RawZip::build(). That method
 * writes each local header with its data, then the central directory, then the end records, and
 * checks nothing on the way. Offsets noted in the first pass are what the directory records point
 * back to.
 */
#pragma once
// Builds ZIP archives byte by byte for tests, with every field under the
// test's control: the central directory may state sizes, CRCs, methods and
// counts that the data does not bear out, so the readers' limits can be
// reached without gigabytes of data.

#include <zlib.h>
#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sound/project/zip/format.hpp"

namespace project::testing {

inline std::vector<std::byte> bytes_of(std::string_view text) {
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return {data, data + text.size()};
}

inline std::uint32_t crc_of(const std::vector<std::byte>& bytes) {
    return static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

inline std::vector<std::byte> deflate_raw(const std::vector<std::byte>& data) {
    z_stream stream{};
    // Negative window bits make zlib write bare deflate data, without its own header and trailer,
    // which is what a ZIP entry of method 8 holds.
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound allows for the worst case, so the single Z_FINISH call below has room to finish
    // the stream; total_out then gives the real length.
    std::vector<std::byte> out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::vector<std::byte> zstd_frame(const std::vector<std::byte>& data) {
    std::vector<std::byte> out(ZSTD_compressBound(data.size()));
    // The arguments are evaluated before resize runs, so the compressor still sees the full bound
    // as its capacity and the vector shrinks to the frame only afterwards.
    out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3));
    return out;
}

struct RawEntry {
    std::string name;
    std::uint16_t method = 0;
    std::vector<std::byte> data;  // as written after the local header
    std::uint32_t crc = 0;
    std::uint64_t unpacked_size = 0;           // as the central directory states it
    std::optional<std::uint64_t> packed_size;  // stated; default data.size()
    std::uint16_t flags = 0;
    std::optional<std::string> local_name;  // the local header's own, when it differs

    // data is what gets written and content is what it should unpack to: CRC and unpacked size
    // come from content. packed_size stays empty, so build() states the length of data, even if a
    // test resizes data later.
    static RawEntry of(std::string name, std::uint16_t method, std::vector<std::byte> data,
                       const std::vector<std::byte>& content) {
        RawEntry entry;
        entry.name = std::move(name);
        entry.method = method;
        entry.data = std::move(data);
        entry.crc = crc_of(content);
        entry.unpacked_size = content.size();
        return entry;
    }
    // Honest entries of each method.
    static RawEntry stored(std::string name, const std::vector<std::byte>& content) {
        return of(std::move(name), 0, content, content);
    }
    static RawEntry stored(std::string name, std::string_view text) {
        return stored(std::move(name), bytes_of(text));
    }
    static RawEntry deflated(std::string name, const std::vector<std::byte>& content) {
        return of(std::move(name), 8, deflate_raw(content), content);
    }
    static RawEntry deflated(std::string name, std::string_view text) {
        return deflated(std::move(name), bytes_of(text));
    }
    static RawEntry zstd(std::string name, const std::vector<std::byte>& content) {
        return of(std::move(name), 93, zstd_frame(content), content);
    }
};

struct RawZip {
    explicit RawZip(std::vector<RawEntry> entries = {}) : entries(std::move(entries)) {}

    std::vector<RawEntry> entries;
    std::optional<std::uint64_t> stated_count;  // of the end record
    bool zip64 = false;                         // ZIP64 fields and end records

    std::vector<std::byte> build() const {
        std::string out;
        std::vector<std::uint64_t> offsets;
        for (const RawEntry& entry : entries) {
            offsets.push_back(out.size());
            // value_or returns a copy, and binding it to a const reference keeps that copy alive
            // for the rest of the loop body.
            const std::string& local = entry.local_name.value_or(entry.name);
            const std::uint64_t packed = entry.packed_size.value_or(entry.data.size());
            zip::put_le(out, zip::LOCAL_SIGNATURE, 4);
            zip::put_le(out, zip64 ? 45 : 20, 2);
            zip::put_le(out, entry.flags, 2);
            zip::put_le(out, entry.method, 2);
            zip::put_le(out, 0, 4);
            zip::put_le(out, entry.crc, 4);
            // With zip64 the 32-bit size fields hold all ones, which sends a reader to the ZIP64
            // extra field for the real numbers.
            zip::put_le(out, zip64 ? 0xFFFFFFFF : packed, 4);
            zip::put_le(out, zip64 ? 0xFFFFFFFF : entry.unpacked_size, 4);
            zip::put_le(out, local.size(), 2);
            // Length of the extra field written below: 2 bytes of id, 2 of length and two 8-byte
            // sizes, 20 in all. The directory's copy adds an 8-byte offset, hence 28 there.
            zip::put_le(out, zip64 ? 20 : 0, 2);
            out += local;
            if (zip64) {
                zip::put_le(out, 1, 2);
                zip::put_le(out, 16, 2);
                zip::put_le(out, entry.unpacked_size, 8);
                zip::put_le(out, packed, 8);
            }
            // The data goes in at its true length, whatever packed says; a larger stated size thus
            // reaches into the bytes that follow.
            out.append(reinterpret_cast<const char*>(entry.data.data()), entry.data.size());
        }
        const std::uint64_t directory_offset = out.size();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const RawEntry& entry = entries[i];
            const std::uint64_t packed = entry.packed_size.value_or(entry.data.size());
            zip::put_le(out, zip::CENTRAL_SIGNATURE, 4);
            zip::put_le(out, 0x031E, 2);
            zip::put_le(out, zip64 ? 45 : 20, 2);
            zip::put_le(out, entry.flags, 2);
            zip::put_le(out, entry.method, 2);
            zip::put_le(out, 0, 4);
            zip::put_le(out, entry.crc, 4);
            zip::put_le(out, zip64 ? 0xFFFFFFFF : packed, 4);
            zip::put_le(out, zip64 ? 0xFFFFFFFF : entry.unpacked_size, 4);
            zip::put_le(out, entry.name.size(), 2);
            zip::put_le(out, zip64 ? 28 : 0, 2);
            zip::put_le(out, 0, 2);
            zip::put_le(out, 0, 2);
            zip::put_le(out, 0, 2);
            zip::put_le(out, 0x81A40000, 4);
            zip::put_le(out, zip64 ? 0xFFFFFFFF : offsets[i], 4);
            out += entry.name;
            if (zip64) {
                zip::put_le(out, 1, 2);
                zip::put_le(out, 24, 2);
                zip::put_le(out, entry.unpacked_size, 8);
                zip::put_le(out, packed, 8);
                zip::put_le(out, offsets[i], 8);
            }
        }
        const std::uint64_t directory_size = out.size() - directory_offset;
        // A stated_count replaces the true count in the end records only; the directory still
        // holds one record per entry.
        const std::uint64_t count = stated_count.value_or(entries.size());
        if (zip64) {
            const std::uint64_t record = out.size();
            zip::put_le(out, zip::ZIP64_END_SIGNATURE, 4);
            // Counts the bytes of this record after the size field itself: 2 + 2 + 5 * 8 = 44.
            zip::put_le(out, 44, 8);
            zip::put_le(out, 45, 2);
            zip::put_le(out, 45, 2);
            zip::put_le(out, 0, 8);
            zip::put_le(out, count, 8);
            zip::put_le(out, count, 8);
            zip::put_le(out, directory_size, 8);
            zip::put_le(out, directory_offset, 8);
            zip::put_le(out, zip::ZIP64_LOCATOR_SIGNATURE, 4);
            zip::put_le(out, 0, 4);
            zip::put_le(out, record, 8);
            zip::put_le(out, 1, 4);
        }
        zip::put_le(out, zip::END_SIGNATURE, 4);
        zip::put_le(out, 0, 4);
        // The count has 16 bits here, so 65535 entries or more need zip64; 0xFFFF then points a
        // reader to the ZIP64 record.
        zip::put_le(out, zip64 ? 0xFFFF : count, 2);
        zip::put_le(out, zip64 ? 0xFFFF : count, 2);
        zip::put_le(out, zip64 ? 0xFFFFFFFF : directory_size, 4);
        zip::put_le(out, zip64 ? 0xFFFFFFFF : directory_offset, 4);
        zip::put_le(out, 0, 2);
        return bytes_of(out);
    }
};

}  // namespace project::testing
