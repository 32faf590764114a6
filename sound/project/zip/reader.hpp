#pragma once
// Our ZIP reader: the central directory read record by record through a
// small buffer (so a directory costs no memory of its own), and the data of
// one entry decompressed piece by piece (stored, deflate, Zstandard) with its
// CRC-32 tested at the end. Names that are not UTF-8 are read as code page
// 437. ZIP64 sizes, offsets and end records are understood.
//
// Nothing here trusts the archive: every record must lie inside the source,
// and nothing is allocated by a size the archive states.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sound/project/zip/format.hpp"
#include "sound/project/zip/source.hpp"

namespace project::zip {

// The reader's own failure texts, such as "Invalid local file header".
struct Error {
    std::string text;
};
template <class T>
using Result = std::expected<T, Error>;

struct Entry {
    std::string name;  // UTF-8; read as code page 437 when the bytes are not UTF-8
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t packed_size = 0;
    std::uint64_t unpacked_size = 0;
    std::uint64_t local_offset = 0;
};

// Reads `size` bytes at `offset` of a source through an 8 KiB buffer.
class BufferedReader {
public:
    BufferedReader(const Source& source, std::uint64_t offset, std::uint64_t size)
        : source_(&source), position_(offset), end_(offset + size) {}

    // Exactly out.size() bytes, else "unexpected end of archive".
    Result<void> read_exact(std::span<std::byte> out);
    // Up to out.size() bytes; 0 at the end.
    Result<std::size_t> read_some(std::span<std::byte> out);
    Result<void> skip(std::uint64_t count);

private:
    Result<void> refill();

    const Source* source_;
    std::uint64_t position_;  // of the next byte to fetch from the source
    std::uint64_t end_;
    std::array<std::byte, 8192> buffer_{};
    std::size_t used_ = 0;
    std::size_t filled_ = 0;
};

// The central directory of an archive, found from its end record.
class Directory {
public:
    // Any failure means the source is no readable ZIP archive: no end
    // record, several disks, or a directory outside the source.
    static Result<Directory> open(const Source& source);

    // As the end record states; at most the directory's size allows.
    std::uint64_t entry_count() const { return count_; }
    // Where the directory's records lie in the source.
    std::uint64_t offset() const { return offset_; }
    std::uint64_t size() const { return size_; }
    // The next record, none after the last.
    Result<std::optional<Entry>> next();
    // The first entry of this name, scanning the whole directory afresh.
    Result<std::optional<Entry>> find(std::string_view name) const;

private:
    Directory(const Source& source, std::uint64_t offset, std::uint64_t size, std::uint64_t count)
        : source_(&source),
          offset_(offset),
          size_(size),
          count_(count),
          reader_(std::make_unique<BufferedReader>(source, offset, size)) {}

    const Source* source_;
    std::uint64_t offset_;
    std::uint64_t size_;
    std::uint64_t count_;
    std::uint64_t read_ = 0;
    std::unique_ptr<BufferedReader> reader_;
};

// Where an entry lies in its source: from its local header to the end of its
// packed data. Two entries whose regions overlap would let a few bytes of
// file stand for many entries.
struct Region {
    std::uint64_t start = 0;  // of the local header
    std::uint64_t data = 0;   // of the packed data
    std::uint64_t end = 0;    // one past the packed data
};

// Reads the entry's local header and finds its region. Refuses a header that
// disagrees with the directory and data outside the source.
Result<Region> find_region(const Source& source, const Entry& entry);

// The unpacked data of one entry.
class EntryReader {
public:
    // Reads the entry's local header. Refuses encrypted entries, unknown
    // methods and data outside the source.
    static Result<EntryReader> open(const Source& source, const Entry& entry);
    // The same for an entry whose region was found already.
    static Result<EntryReader> open(const Source& source, const Entry& entry, const Region& region);

    EntryReader(EntryReader&&) noexcept;
    EntryReader& operator=(EntryReader&&) noexcept;
    ~EntryReader();

    // Up to out.size() unpacked bytes; 0 once the data ended and its CRC-32
    // matched ("Invalid checksum" otherwise).
    Result<std::size_t> read(std::span<std::byte> out);

private:
    struct Decoder;
    EntryReader(const Source& source, const Entry& entry, std::uint64_t data_offset);
    Result<std::size_t> read_stored(std::span<std::byte> out);
    Result<std::size_t> read_deflate(std::span<std::byte> out);
    Result<std::size_t> read_zstd(std::span<std::byte> out);
    // Fetches more packed bytes when all fetched ones are used; false when
    // the packed data is used up.
    Result<bool> refill_input();

    const Source* source_;
    Entry entry_;
    std::uint64_t next_packed_;  // source offset of the next packed byte to fetch
    std::uint64_t packed_left_;
    std::unique_ptr<Decoder> decoder_;
    std::vector<std::byte> input_;
    std::size_t input_used_ = 0;
    std::size_t input_filled_ = 0;
    std::size_t last_status_ = 0;  // of the Zstandard decoder: 0 at the end of a frame
    std::uint32_t crc_ = 0;
    bool finished_ = false;  // the method's data ended
    bool ended_ = false;     // nothing more is read
};

// UTF-8 bytes as they are; any other bytes read as code page 437.
std::string decode_name(std::string_view raw);

}  // namespace project::zip
