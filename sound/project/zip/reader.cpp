/*
 * Reads ZIP archives from a random-access source, from the end record at the tail to the unpacked
 * bytes of an entry. The end record leads to the central directory, which is walked one entry at a
 * time. Each entry points to a local header, which has to agree with it before the data behind it
 * is decoded piece by piece into the caller's buffer. The checksum is compared at the end of the
 * data, so an entry's contents are proven only once a read returns 0 with no error before it.
 */
#include "sound/project/zip/reader.hpp"

#include "base/expected.hpp"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace project::zip {

namespace {

// Upper limit of the packed bytes held at once; an entry with less packed data gets a smaller
// buffer.
constexpr std::size_t INPUT_BUFFER = 65536;
// Zstandard windows beyond what the entry needs are refused, up to this
// ceiling (the library's own default), so a crafted frame header cannot make
// the decoder take gigabytes.
constexpr int MAX_WINDOW_LOG = 27;
// The limit does not drop below 2^23 bytes (8 MiB), so a small entry whose frame declares a window
// larger than its content still decodes.
constexpr int MIN_WINDOW_LOG = 23;

template <class T = void>
std::unexpected<Error> fail(std::string text) {
    return std::unexpected(Error{std::move(text)});
}

// Makes a single read that has to fill `out`. A short count is reported with the text in `what`,
// while an error of the source keeps its own message.
Result<void> read_at_exactly(const Source& source, std::uint64_t offset, std::span<std::byte> out,
                             std::string_view what) {
    auto got = source.read_at(offset, out);
    if (!got) {
        return fail(got.error().message());
    }
    if (*got != out.size()) {
        return fail(std::string(what));
    }
    return {};
}

// Code points of the bytes 0x80 to 0xFF in code page 437.
constexpr std::array<char32_t, 128> CP437_HIGH = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The ZIP64 extended-information field holds, in this order, each of the
// four values whose ordinary field is marked.
struct Zip64Fields {
    // These point at values already widened from their 32-bit fields, which are replaced in place.
    // A null pointer is passed over.
    std::uint64_t* unpacked;
    std::uint64_t* packed;
    std::uint64_t* offset;
    // Set when the 16-bit disk number holds its mark; the extra field then has to have room for a
    // 4-byte number too.
    bool disk_marked;
};

// Walks the extra records, each a 2-byte id, a 2-byte length and that many bytes, until the first
// ZIP64 one, which settles the result.
Result<void> apply_zip64_extra(std::span<const std::byte> extra, Zip64Fields fields) {
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const std::uint16_t id = le16(extra, at);
        const std::uint16_t length = le16(extra, at + 2);
        if (at + 4 + length > extra.size()) {
            break;  // a cut-off trailing field; other readers ignore it too
        }
        if (id == ZIP64_EXTRA_ID) {
            std::size_t field = at + 4;
            const std::size_t end = field + length;
            for (std::uint64_t* value : {fields.unpacked, fields.packed, fields.offset}) {
                // A value that is not marked has no slot in the field, so `field` stays put. If
                // just the local offset is marked, it sits in the first 8 bytes, not at byte 16.
                if (value == nullptr || *value != ZIP64_MARK_32) {
                    continue;
                }
                if (field + 8 > end) {
                    return fail("Invalid zip64 extra field");
                }
                *value = le64(extra, field);
                field += 8;
            }
            // The disk number is checked for room but not read.
            if (fields.disk_marked && field + 4 > end) {
                return fail("Invalid zip64 extra field");
            }
            return {};
        }
        at += 4 + length;
    }
    // Without the field, a marked value is the value itself, as other
    // readers take it.
    return {};
}

// Filled from the plain end record first and replaced as a whole when a ZIP64 record exists.
struct EndFacts {
    std::uint64_t count;
    std::uint64_t directory_size;
    std::uint64_t directory_offset;
    std::uint64_t directory_end;  // where the directory must end: the first end record
};

// Needs `end_offset` to be at least 76 (the 20-byte locator plus the 56-byte record), or the
// subtractions below wrap around. `Directory::open` checks this before it calls.
Result<EndFacts> read_zip64_end(const Source& source, std::uint64_t end_offset) {
    std::array<std::byte, ZIP64_LOCATOR_SIZE> locator{};
    VANTRO_TRY(read_at_exactly(source, end_offset - ZIP64_LOCATOR_SIZE, locator,
                               "Invalid zip64 end locator"));
    // Byte 4 holds the disk of the ZIP64 end record and byte 16 the number of disks; a total of 0
    // is accepted like 1.
    if (le32(locator, 4) != 0 || le32(locator, 16) > 1) {
        return fail("Multi-disk archives are not supported");
    }
    const std::uint64_t record_offset = le64(locator, 8);
    // The record has to end at or before the locator. With the plain end record at 1000, it may
    // start at 924 at the latest.
    if (record_offset > end_offset - ZIP64_LOCATOR_SIZE - ZIP64_END_SIZE) {
        return fail("Invalid zip64 end record");
    }
    std::array<std::byte, ZIP64_END_SIZE> record{};
    VANTRO_TRY(read_at_exactly(source, record_offset, record, "Invalid zip64 end record"));
    if (le32(record, 0) != ZIP64_END_SIGNATURE) {
        return fail("Invalid zip64 end record");
    }
    // Both disk numbers have to be 0, and the entries on this disk have to equal the total.
    if (le32(record, 16) != 0 || le32(record, 20) != 0 || le64(record, 24) != le64(record, 32)) {
        return fail("Multi-disk archives are not supported");
    }
    // The directory has to end before this record, not merely before the plain end record, so the
    // limit moves forward to `record_offset`.
    return EndFacts{le64(record, 32), le64(record, 40), le64(record, 48), record_offset};
}

}  // namespace

// Goes by the bytes alone and not by the entry's UTF-8 flag: valid UTF-8 is kept, anything else is
// read as code page 437. A lone 0x81 is not valid UTF-8, so it takes entry 1 of the table and
// becomes U+00FC.
std::string decode_name(std::string_view raw) {
    if (base::utf8::is_valid(raw)) {
        return std::string(raw);
    }
    std::string out;
    out.reserve(raw.size() * 2);
    for (char byte : raw) {
        const auto code = static_cast<unsigned char>(byte);
        base::utf8::append(out, code < 0x80 ? code : CP437_HIGH[code - 0x80]);
    }
    return out;
}

// --- buffered reads ----------------------------------------------------------

Result<void> BufferedReader::refill() {
    // Capped at `end_`, so the buffer does not take in bytes beyond the range this reader was
    // given.
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), end_ - position_));
    auto got = source_->read_at(position_, std::span(buffer_).first(want));
    if (!got) {
        return fail(got.error().message());
    }
    // From here `position_` is the offset after the buffered bytes, ahead of what the caller has
    // consumed by `filled_ - used_`.
    position_ += *got;
    used_ = 0;
    filled_ = *got;
    return {};
}

// Refills at most once, and only when the buffer is used up, so it may return less than asked. For
// a non-empty `out`, 0 means that no more bytes came.
Result<std::size_t> BufferedReader::read_some(std::span<std::byte> out) {
    if (used_ == filled_ && position_ < end_) {
        VANTRO_TRY(refill());
    }
    const std::size_t count = std::min(out.size(), filled_ - used_);
    std::memcpy(out.data(), buffer_.data() + used_, count);
    used_ += count;
    return count;
}

// Repeats short reads until `out` is full. On failure part of `out` may be written and those bytes
// are consumed.
Result<void> BufferedReader::read_exact(std::span<std::byte> out) {
    while (!out.empty()) {
        auto got = VANTRO_TRY(read_some(out));
        if (got == 0) {
            return fail("unexpected end of archive");
        }
        out = out.subspan(got);
    }
    return {};
}

// Moves on without reading what it passes over. With 100 bytes buffered, a skip of 250 drops the
// buffer and advances `position_` by 150.
Result<void> BufferedReader::skip(std::uint64_t count) {
    const std::uint64_t buffered = filled_ - used_;
    if (count <= buffered) {
        used_ += static_cast<std::size_t>(count);
        return {};
    }
    count -= buffered;
    used_ = filled_;
    if (count > end_ - position_) {
        return fail("unexpected end of archive");
    }
    position_ += count;
    return {};
}

// --- the central directory ---------------------------------------------------

Result<Directory> Directory::open(const Source& source) {
    // Finds the end record, takes the directory's place and entry count from it or from its ZIP64
    // counterpart, and checks them against the file. The entries themselves are not read until
    // `next`.
    const std::uint64_t size = source.size();
    if (size < END_SIZE) {
        return fail("Invalid Zip archive: no end record");
    }
    // The end record is the last one in the archive; only a comment of at
    // most 65535 bytes may follow it.
    const std::uint64_t tail_size = std::min<std::uint64_t>(size, END_SIZE + MAX_COMMENT);
    std::vector<std::byte> tail(static_cast<std::size_t>(tail_size));
    VANTRO_TRY(read_at_exactly(source, size - tail_size, tail, "Invalid Zip archive"));
    std::optional<std::size_t> found;
    // Searches backwards. The decrement happens in the condition, so a 100-byte tail is tried from
    // 78 down to 0 inclusive; the size check above keeps the start value from wrapping.
    for (std::size_t at = tail.size() - END_SIZE + 1; at-- > 0;) {
        // Bytes 20 and 21 hold the comment length. A chance match of the signature whose comment
        // would run past the file is passed over.
        if (le32(tail, at) == END_SIGNATURE && at + END_SIZE + le16(tail, at + 20) <= tail.size()) {
            found = at;
            break;
        }
    }
    if (!found) {
        return fail("Invalid Zip archive: no end record");
    }
    const std::span<const std::byte> end = std::span(tail).subspan(*found, END_SIZE);
    const std::uint64_t end_offset = size - tail_size + *found;
    const std::uint16_t disk = le16(end, 4);
    const std::uint16_t directory_disk = le16(end, 6);
    const std::uint16_t disk_entries = le16(end, 8);
    EndFacts facts{le16(end, 10), le32(end, 12), le32(end, 16), end_offset};
    // Without a ZIP64 locator, values that look like its marks are values:
    // an archive of exactly 65535 entries says so in 16 bits.
    std::array<std::byte, 4> locator_signature{};
    // The size test has to come first, as it keeps the subtraction after it from wrapping. A
    // failed read here counts as having no locator.
    const bool has_locator =
        end_offset >= ZIP64_LOCATOR_SIZE + ZIP64_END_SIZE &&
        read_at_exactly(source, end_offset - ZIP64_LOCATOR_SIZE, locator_signature, "") &&
        le32(locator_signature, 0) == ZIP64_LOCATOR_SIGNATURE;
    // With a locator, the ZIP64 record replaces every value of the plain one, and the plain disk
    // fields are not consulted.
    if (has_locator) {
        auto zip64 = VANTRO_TRY(read_zip64_end(source, end_offset));
        facts = zip64;
    } else if (disk != 0 || directory_disk != 0 || disk_entries != facts.count) {
        return fail("Multi-disk archives are not supported");
    }
    // Compared by subtraction because the sum of two 64-bit values from the file could wrap. With
    // `directory_end` at 1000 and an offset of 900, a size up to 100 passes.
    if (facts.directory_offset > facts.directory_end ||
        facts.directory_size > facts.directory_end - facts.directory_offset) {
        return fail("Invalid Zip archive: the central directory lies outside the file");
    }
    // An entry takes at least 46 bytes, so a directory of 460 bytes can hold no more than 10. This
    // bounds the count before it is used.
    if (facts.count > facts.directory_size / CENTRAL_HEADER_SIZE) {
        return fail("Invalid Zip archive: more entries than the central directory holds");
    }
    return Directory(source, facts.directory_offset, facts.directory_size, facts.count);
}

// Returns an empty optional after `count_` entries, even if directory bytes remain. After an error
// the reader may stand in the middle of a record, so the walk cannot be resumed.
Result<std::optional<Entry>> Directory::next() {
    if (read_ == count_) {
        return std::optional<Entry>{};
    }
    std::array<std::byte, CENTRAL_HEADER_SIZE> header{};
    if (auto read = reader_->read_exact(header); !read) {
        return fail("Invalid central directory");
    }
    if (le32(header, 0) != CENTRAL_SIGNATURE) {
        return fail("Invalid central directory header");
    }
    Entry entry;
    entry.flags = le16(header, 8);
    entry.method = le16(header, 10);
    entry.crc32 = le32(header, 16);
    // The sizes and the offset are 32-bit in the record but kept in 64 bits, so that the ZIP64
    // field can overwrite them in place.
    entry.packed_size = le32(header, 20);
    entry.unpacked_size = le32(header, 24);
    const std::uint16_t name_length = le16(header, 28);
    const std::uint16_t extra_length = le16(header, 30);
    const std::uint16_t comment_length = le16(header, 32);
    const std::uint16_t disk = le16(header, 34);
    entry.local_offset = le32(header, 42);

    // Both lengths come from 16-bit fields, so neither allocation exceeds 65535 bytes.
    std::string raw_name(name_length, '\0');
    std::vector<std::byte> extra(extra_length);
    // Name, extra field and comment follow the header in this order, and `||` evaluates them left
    // to right. The comment is passed over to reach the next header.
    if (!reader_->read_exact(std::as_writable_bytes(std::span(raw_name))) ||
        !reader_->read_exact(extra) || !reader_->skip(comment_length)) {
        return fail("Invalid central directory");
    }
    VANTRO_TRY(apply_zip64_extra(extra, {&entry.unpacked_size, &entry.packed_size,
                                         &entry.local_offset, disk == ZIP64_MARK_16}));
    if (disk != 0 && disk != ZIP64_MARK_16) {
        return fail("Multi-disk archives are not supported");
    }
    // Names are stored decoded, so `find` and `find_region` compare decoded text and not the raw
    // bytes.
    entry.name = decode_name(raw_name);
    ++read_;
    return std::optional<Entry>(std::move(entry));
}

// Scans from the first entry with a directory of its own, so the position of this one does not
// move. Of several entries with the same name the first is returned; a missing name gives an empty
// optional, not an error.
Result<std::optional<Entry>> Directory::find(std::string_view name) const {
    Directory scan(*source_, offset_, size_, count_);
    while (true) {
        auto entry = scan.next();
        if (!entry || !*entry || (*entry)->name == name) {
            return entry;
        }
    }
}

// --- entry data --------------------------------------------------------------

struct EntryReader::Decoder {
    z_stream inflate{};
    // Set only after `inflateInit2` succeeded, so the destructor does not end a stream that was
    // not started.
    bool inflating = false;
    ZSTD_DCtx* zstd = nullptr;

    ~Decoder() {
        if (inflating) {
            inflateEnd(&inflate);
        }
        // Accepts null, which is the case for entries of the other methods.
        ZSTD_freeDCtx(zstd);
    }
};

// The decoder lives on the heap because zlib's state keeps a pointer back to its `z_stream`; the
// stream has to stay at its address when the reader is moved.
EntryReader::EntryReader(const Source& source, const Entry& entry, std::uint64_t data_offset)
    : source_(&source),
      entry_(entry),
      next_packed_(data_offset),
      packed_left_(entry.packed_size),
      decoder_(std::make_unique<Decoder>()) {}

// Defaulted here, below the definition of `Decoder`, because destroying a `unique_ptr` needs the
// complete type.
EntryReader::EntryReader(EntryReader&&) noexcept = default;
EntryReader& EntryReader::operator=(EntryReader&&) noexcept = default;
EntryReader::~EntryReader() = default;

Result<Region> find_region(const Source& source, const Entry& entry) {
    std::array<std::byte, LOCAL_HEADER_SIZE> header{};
    if (entry.local_offset > source.size() ||
        !read_at_exactly(source, entry.local_offset, header, "Invalid local file header") ||
        le32(header, 0) != LOCAL_SIGNATURE) {
        return fail("Invalid local file header");
    }
    // The extra field of the local header may differ in length from the one in the directory, so
    // the data's start has to be computed from these lengths.
    const std::uint16_t name_length = le16(header, 26);
    const std::uint16_t extra_length = le16(header, 28);
    std::string raw_name(name_length, '\0');
    if (!read_at_exactly(source, entry.local_offset + LOCAL_HEADER_SIZE,
                         std::as_writable_bytes(std::span(raw_name)), "") ||
        decode_name(raw_name) != entry.name || le16(header, 8) != entry.method) {
        // A local header that disagrees with the directory would make other
        // programs see another file than we do.
        return fail("Invalid local file header");
    }
    const std::uint64_t data_offset =
        entry.local_offset + LOCAL_HEADER_SIZE + name_length + extra_length;
    // Again by subtraction, to avoid a wrap. In a file of 1000 bytes with data starting at 940, a
    // packed size of up to 60 passes.
    if (data_offset > source.size() || entry.packed_size > source.size() - data_offset) {
        return fail("Invalid local file header: the data lies outside the file");
    }
    return Region{entry.local_offset, data_offset, data_offset + entry.packed_size};
}

Result<EntryReader> EntryReader::open(const Source& source, const Entry& entry) {
    const Region region = VANTRO_TRY(find_region(source, entry));
    return open(source, entry, region);
}

// Takes `region` as given and does not read the local header again, so it has to come from
// `find_region` for the same source and entry.
Result<EntryReader> EntryReader::open(const Source& source, const Entry& entry,
                                      const Region& region) {
    if ((entry.flags & FLAG_ENCRYPTED) != 0) {
        return fail("Password required to decrypt file");
    }
    const auto method = static_cast<Method>(entry.method);
    if (method != Method::Stored && method != Method::Deflate && method != Method::Zstd) {
        return fail(fmt::format("Compression method not supported: {}", entry.method));
    }
    EntryReader reader(source, entry, region.data);
    if (method == Method::Deflate) {
        // Negative window bits select raw deflate, since ZIP entries carry no zlib header or
        // trailer.
        if (inflateInit2(&reader.decoder_->inflate, -MAX_WBITS) != Z_OK) {
            return fail("Could not start the deflate decoder");
        }
        reader.decoder_->inflating = true;
    } else if (method == Method::Zstd) {
        reader.decoder_->zstd = ZSTD_createDCtx();
        // The exponent of the smallest power of two that holds the entry. 20,000,000 bytes need
        // 25; 100 bytes need 7, which is raised to 23; 1 GiB needs 30, which is lowered to 27.
        // Sizes 0 and 1 are set apart because 0 - 1 would wrap.
        const int needed = entry.unpacked_size <= 1 ? 0 : std::bit_width(entry.unpacked_size - 1);
        const int window_log = std::clamp(needed, MIN_WINDOW_LOG, MAX_WINDOW_LOG);
        // On this early return the destructor of `reader` frees the context.
        if (reader.decoder_->zstd == nullptr ||
            ZSTD_isError(
                ZSTD_DCtx_setParameter(reader.decoder_->zstd, ZSTD_d_windowLogMax, window_log))) {
            return fail("Could not start the Zstandard decoder");
        }
    }
    // Stored data is read straight into the caller's memory and needs no input buffer.
    if (method != Method::Stored) {
        reader.input_.resize(static_cast<std::size_t>(
            std::min<std::uint64_t>(INPUT_BUFFER, std::max<std::uint64_t>(entry.packed_size, 1))));
    }
    return reader;
}

// Call until it returns 0. That call compares the checksum, so a caller that stops at the last
// byte has not verified the data. After a failure, later calls return 0 as well, so the first
// error must not be ignored.
Result<std::size_t> EntryReader::read(std::span<std::byte> out) {
    if (ended_ || out.empty()) {
        return 0;
    }
    Result<std::size_t> got = 0;
    // A decoder may set `finished_` in the same call that yields its last bytes. The next call
    // then skips decoding and goes on to the checksum.
    if (!finished_) {
        switch (static_cast<Method>(entry_.method)) {
            case Method::Stored:
                got = read_stored(out);
                break;
            case Method::Deflate:
                got = read_deflate(out);
                break;
            case Method::Zstd:
                got = read_zstd(out);
                break;
        }
    }
    if (!got) {
        ended_ = true;
        return got;
    }
    // The checksum runs over the unpacked bytes in the order they are handed out.
    if (*got > 0) {
        crc_ = static_cast<std::uint32_t>(
            crc32_z(crc_, reinterpret_cast<const Bytef*>(out.data()), *got));
        return got;
    }
    ended_ = true;
    if (crc_ != entry_.crc32) {
        return fail("Invalid checksum");
    }
    return 0;
}

Result<std::size_t> EntryReader::read_stored(std::span<std::byte> out) {
    if (packed_left_ == 0) {
        finished_ = true;
        return 0;
    }
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), packed_left_));
    auto got = source_->read_at(next_packed_, out.first(want));
    if (!got) {
        return fail(got.error().message());
    }
    // Has to be an error, because `read` would take a count of 0 for the end of the data.
    if (*got == 0) {
        return fail("unexpected end of archive");
    }
    next_packed_ += *got;
    packed_left_ -= *got;
    return *got;
}

Result<bool> EntryReader::refill_input() {
    // Reads more only once the buffer is used up, since new bytes overwrite it from the start. The
    // result is false when no packed data is left, which is not an error in itself.
    if (input_used_ < input_filled_) {
        return true;
    }
    if (packed_left_ == 0) {
        return false;
    }
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(input_.size(), packed_left_));
    auto got = source_->read_at(next_packed_, std::span(input_).first(want));
    if (!got) {
        return fail(got.error().message());
    }
    if (*got == 0) {
        return fail("unexpected end of archive");
    }
    next_packed_ += *got;
    packed_left_ -= *got;
    input_used_ = 0;
    input_filled_ = *got;
    return true;
}

Result<std::size_t> EntryReader::read_deflate(std::span<std::byte> out) {
    z_stream& stream = decoder_->inflate;
    std::size_t produced = 0;
    while (produced < out.size()) {
        // A false `more` does not end the loop, as zlib may still hold output from input it took
        // earlier.
        auto more = VANTRO_TRY(refill_input());
        stream.next_in = reinterpret_cast<Bytef*>(input_.data() + input_used_);
        stream.avail_in = static_cast<uInt>(input_filled_ - input_used_);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        // zlib counts in `uInt`, so a larger buffer is filled over several rounds.
        stream.avail_out = static_cast<uInt>(
            std::min<std::size_t>(out.size() - produced, std::numeric_limits<uInt>::max()));
        const uInt out_before = stream.avail_out;
        const uInt in_before = stream.avail_in;
        const int status = inflate(&stream, Z_NO_FLUSH);
        // zlib lowers both `avail` counts as it works, so the differences are the bytes consumed
        // and produced.
        input_used_ += in_before - stream.avail_in;
        produced += out_before - stream.avail_out;
        if (status == Z_STREAM_END) {
            // Bytes after the end of the stream are not data.
            finished_ = true;
            break;
        }
        // `Z_BUF_ERROR` means that no progress was possible. With no input left the stream is cut
        // off; otherwise the loop tries again.
        if (status == Z_BUF_ERROR && !more) {
            return fail("Invalid deflate stream: the data ends early");
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            return fail(fmt::format("Invalid deflate stream: {}",
                                    stream.msg != nullptr ? stream.msg : "corrupt data"));
        }
    }
    return produced;
}

Result<std::size_t> EntryReader::read_zstd(std::span<std::byte> out) {
    ZSTD_outBuffer output{out.data(), out.size(), 0};
    while (output.pos < output.size) {
        auto more = VANTRO_TRY(refill_input());
        // A status of 0 means a frame is complete and flushed. The entry ends only when the input
        // is used up as well, so several frames in a row decode as one entry.
        if (!more && last_status_ == 0) {
            finished_ = true;
            break;
        }
        ZSTD_inBuffer input{input_.data(), input_filled_, input_used_};
        const std::size_t before = output.pos;
        const std::size_t status = ZSTD_decompressStream(decoder_->zstd, &output, &input);
        input_used_ = input.pos;
        if (ZSTD_isError(status)) {
            return fail(fmt::format("Invalid Zstandard data: {}", ZSTD_getErrorName(status)));
        }
        last_status_ = status;
        // Without input, an unfinished frame may still have output to flush; it counts as cut off
        // once a round adds nothing.
        if (!more && status != 0 && output.pos == before) {
            return fail("Invalid Zstandard data: the data ends early");
        }
    }
    return output.pos;
}

}  // namespace project::zip
