/*
 * Builds a ZIP archive front to back through a sink that is never asked to go back. pack
 * compresses one entry in memory and touches no Writer state; add writes a local header and the
 * packed bytes and keeps a record of them; finish turns the records into the central directory and
 * the end records. offset_ counts the bytes the sink has taken and supplies the offsets stored in
 * the archive, so output has to go through write. finish comes once, after the last add.
 */
#include "sound/project/zip/writer.hpp"

#include "base/expected.hpp"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <limits>

#include <fmt/format.h>

namespace project::zip {

namespace {

// The high byte of the version-made-by field names the host system; 3 is Unix, which tells readers
// to take the upper half of the external attributes as a Unix mode.
constexpr std::uint16_t MADE_BY_UNIX = 3 << 8;
constexpr std::uint16_t MADE_BY_VERSION = 63;  // application note 6.3
// The mode sits in the upper 16 bits: 0x81A4 is octal 100644.
constexpr std::uint32_t REGULAR_FILE_0644 = 0x81A40000;
constexpr std::uint16_t DOS_TIME_MIDNIGHT = 0;
// Years since 1980 from bit 9, the month from bit 5, the day from bit 0: 33 in all. Month and day
// count from 1, so a plain 0 would be no valid date.
constexpr std::uint16_t DOS_DATE_1980_01_01 = (0 << 9) | (1 << 5) | 1;

// The highest need wins: the 63 of Zstandard covers the 45 of ZIP64, so it is tested first.
std::uint16_t version_needed(Method method, bool large_file) {
    if (method == Method::Zstd) {
        return 63;
    }
    return large_file ? 45 : 20;
}

std::unexpected<base::IoError> zip_failure(std::string text) {
    return std::unexpected(base::IoError::of(std::errc::invalid_argument, std::move(text)));
}

std::expected<std::vector<std::byte>, base::IoError> deflate_bytes(
    int level, std::span<const std::byte> data) {
    z_stream stream{};
    // Negative window bits give raw deflate data without zlib's own header and checksum, the form
    // ZIP stores. A level outside zlib's range is refused here.
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return zip_failure("Unsupported compression level");
    }
    std::vector<std::byte> out(deflateBound(&stream, data.size()));
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    int status = Z_OK;
    std::size_t given = 0;
    // zlib counts input and room in uInt, so longer data is handed over in steps. Z_FINISH is
    // passed once the last step was given, which for empty data is the first call. Z_OK means
    // there is more to do; Z_STREAM_END or an error ends the loop.
    while (status == Z_OK) {
        if (stream.avail_in == 0 && given < data.size()) {
            const auto step = static_cast<uInt>(
                std::min<std::size_t>(data.size() - given, std::numeric_limits<uInt>::max()));
            stream.next_in =
                const_cast<Bytef*>(reinterpret_cast<const Bytef*>(data.data() + given));
            stream.avail_in = step;
            given += step;
        }
        // deflate moves next_out on by itself; only the room left has to be worked out again, from
        // the bytes written so far.
        const std::size_t room = out.size() - stream.total_out;
        stream.avail_out =
            static_cast<uInt>(std::min<std::size_t>(room, std::numeric_limits<uInt>::max()));
        status = deflate(&stream, given == data.size() ? Z_FINISH : Z_NO_FLUSH);
    }
    const std::size_t size = stream.total_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        return zip_failure("deflate failed");
    }
    out.resize(size);
    return out;
}

std::expected<std::vector<std::byte>, base::IoError> zstd_bytes(int level,
                                                                std::span<const std::byte> data) {
    // ZSTD_compress would quietly clamp a level outside this range instead of failing.
    if (level < ZSTD_minCLevel() || level > ZSTD_maxCLevel()) {
        return zip_failure("Unsupported compression level");
    }
    std::vector<std::byte> out(ZSTD_compressBound(data.size()));
    const std::size_t size = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), level);
    if (ZSTD_isError(size)) {
        return zip_failure(fmt::format("Zstandard failed: {}", ZSTD_getErrorName(size)));
    }
    out.resize(size);
    return out;
}

// Collects one or more records before they are written. Each call appends, so the order of calls
// is the layout of the record.
struct Header {
    std::string bytes;
    void u16(std::uint64_t value) { put_le(bytes, value, 2); }
    void u32(std::uint64_t value) { put_le(bytes, value, 4); }
    void u64(std::uint64_t value) { put_le(bytes, value, 8); }
};

std::uint16_t name_flags(std::string_view name) {
    // ASCII reads the same in UTF-8 and in code page 437, so such a name needs no flag. The cast
    // matters where char is signed: byte 0xC3 would be negative and pass as ASCII.
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? 0 : FLAG_UTF8_NAME;
}

}  // namespace

std::expected<Packed, base::IoError> pack(Method method, int level,
                                          std::span<const std::byte> data) {
    Packed packed;
    packed.method = method;
    packed.unpacked_size = data.size();
    // crc32_z takes a size_t length, so data past 4 GiB needs no splitting here.
    packed.crc32 = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
    // Stored data leaves before the level is looked at, and with bytes empty; the caller must hand
    // the same data to add.
    if (method == Method::Stored) {
        return packed;
    }
    auto bytes = VANTRO_TRY(method == Method::Deflate ? deflate_bytes(level, data)
                                                      : zstd_bytes(level, data));
    packed.bytes = std::move(bytes);
    return packed;
}

std::expected<void, base::IoError> Writer::write(std::span<const std::byte> bytes) {
    if (auto written = sink_(bytes); !written) {
        return written;
    }
    // Moves only after the sink succeeded, since later records take their offsets from it.
    offset_ += bytes.size();
    return {};
}

std::expected<void, base::IoError> Writer::write(const std::string& bytes) {
    return write(std::as_bytes(std::span(bytes)));
}

std::expected<void, base::IoError> Writer::add(std::string_view name, const Packed& packed,
                                               std::span<const std::byte> data,
                                               LargeFile large_file) {
    if (names_.contains(name)) {
        return zip_failure(fmt::format("Duplicate filename: {}", name));
    }
    // The header's length field has 16 bits.
    if (name.size() > std::numeric_limits<std::uint16_t>::max()) {
        return zip_failure("Filename too long");
    }
    const std::span<const std::byte> body =
        packed.method == Method::Stored ? data : std::span<const std::byte>(packed.bytes);
    // One size over the limit moves both to the ZIP64 field. A size of 4294967294 still fits the
    // 32-bit fields, 4294967295 does not.
    const bool large = large_file == LargeFile::Always || packed.unpacked_size > LARGE_FILE_SIZE ||
                       body.size() > LARGE_FILE_SIZE;
    // offset_ still points at the start of the local header here, which is what the directory must
    // refer to.
    Record record{std::string(name),    packed.method, packed.crc32, body.size(),
                  packed.unpacked_size, offset_,       large};

    Header header;
    header.u32(LOCAL_SIGNATURE);
    header.u16(version_needed(record.method, large));
    header.u16(name_flags(name));
    header.u16(static_cast<std::uint16_t>(record.method));
    header.u16(DOS_TIME_MIDNIGHT);
    header.u16(DOS_DATE_1980_01_01);
    header.u32(record.crc32);
    header.u32(large ? ZIP64_MARK_32 : record.packed_size);
    header.u32(large ? ZIP64_MARK_32 : record.unpacked_size);
    header.u16(name.size());
    // The ZIP64 field takes 20 bytes: 2 for its id, 2 for its length and 16 for two sizes.
    header.u16(large ? 20 : 0);
    header.bytes += name;
    if (large) {
        header.u16(ZIP64_EXTRA_ID);
        header.u16(16);
        // The unpacked size comes first here, the reverse of the 32-bit fields above.
        header.u64(record.unpacked_size);
        header.u64(record.packed_size);
    }
    if (auto written = write(header.bytes); !written) {
        return written;
    }
    if (auto written = write(body); !written) {
        return written;
    }
    // Reached only when header and data were both written, so a failed entry never enters the
    // directory. The name is copied before the record is moved away.
    names_.insert(record.name);
    records_.push_back(std::move(record));
    return {};
}

std::expected<void, base::IoError> Writer::finish() {
    const std::uint64_t directory_offset = offset_;
    bool any_zip64 = false;
    for (const Record& record : records_) {
        // An offset equal to the mark counts as far too, or a reader would take it for a pointer
        // to the ZIP64 field.
        const bool far = record.offset >= ZIP64_MARK_32;
        // The sizes of a large-file entry stand in the ZIP64 field as they do
        // in its local header; the offset only when it needs 64 bits.
        const bool sizes = record.large_file;
        const bool offset = far;
        any_zip64 = any_zip64 || sizes || offset;
        Header header;
        header.u32(CENTRAL_SIGNATURE);
        header.u16(MADE_BY_UNIX | MADE_BY_VERSION);
        header.u16(version_needed(record.method, sizes || offset));
        header.u16(name_flags(record.name));
        header.u16(static_cast<std::uint16_t>(record.method));
        header.u16(DOS_TIME_MIDNIGHT);
        header.u16(DOS_DATE_1980_01_01);
        header.u32(record.crc32);
        header.u32(sizes ? ZIP64_MARK_32 : record.packed_size);
        header.u32(sizes ? ZIP64_MARK_32 : record.unpacked_size);
        header.u16(record.name.size());
        // Sizes alone give 16, an offset alone 8, both 24; the length written next adds 4 for the
        // field's id and length, making 20, 12 or 28.
        const std::size_t extra = (sizes ? 16 : 0) + (offset ? 8 : 0);
        header.u16(extra > 0 ? extra + 4 : 0);
        header.u16(0);  // comment
        header.u16(0);  // disk
        header.u16(0);  // internal attributes
        header.u32(REGULAR_FILE_0644);
        header.u32(offset ? ZIP64_MARK_32 : record.offset);
        header.bytes += record.name;
        if (extra > 0) {
            header.u16(ZIP64_EXTRA_ID);
            header.u16(extra);
            if (sizes) {
                header.u64(record.unpacked_size);
                header.u64(record.packed_size);
            }
            if (offset) {
                header.u64(record.offset);
            }
        }
        if (auto written = write(header.bytes); !written) {
            return written;
        }
    }
    const std::uint64_t directory_size = offset_ - directory_offset;
    const std::uint64_t count = records_.size();
    // One ZIP64 entry is enough to bring in the ZIP64 end records, even in a small archive. The
    // plain end record then carries marks in its counts, size and offset.
    const bool zip64_end = any_zip64 || count >= ZIP64_MARK_16 ||
                           directory_offset >= ZIP64_MARK_32 || directory_size >= ZIP64_MARK_32;
    Header end;
    if (zip64_end) {
        const std::uint64_t record_offset = offset_;
        end.u32(ZIP64_END_SIGNATURE);
        // The size leaves out the signature and this field itself, 4 + 8 bytes: of the 56 written,
        // 44 follow.
        end.u64(ZIP64_END_SIZE - 12);
        end.u16(MADE_BY_UNIX | MADE_BY_VERSION);
        end.u16(45);
        end.u32(0);
        end.u32(0);
        end.u64(count);
        end.u64(count);
        end.u64(directory_size);
        end.u64(directory_offset);
        // The locator stands directly before the plain end record, so a reader that found that one
        // steps back 20 bytes to it and learns where the ZIP64 record starts.
        end.u32(ZIP64_LOCATOR_SIGNATURE);
        end.u32(0);
        end.u64(record_offset);
        end.u32(1);
    }
    end.u32(END_SIGNATURE);
    end.u16(0);
    end.u16(0);
    end.u16(zip64_end ? ZIP64_MARK_16 : count);
    end.u16(zip64_end ? ZIP64_MARK_16 : count);
    end.u32(zip64_end ? ZIP64_MARK_32 : directory_size);
    end.u32(zip64_end ? ZIP64_MARK_32 : directory_offset);
    end.u16(0);
    return write(end.bytes);
}

}  // namespace project::zip
