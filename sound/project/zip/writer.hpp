#pragma once
// Our ZIP writer: each entry is packed whole in memory first (stored,
// deflate or Zstandard), so its local header carries the exact sizes and
// CRC-32 and no data descriptor is needed; the central directory and end
// records follow the last entry, with ZIP64 records where sizes, offsets or
// counts need them.
//
// Every entry is a regular Unix file of mode 0644 dated 1980-01-01 00:00:00.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_error.hpp"
#include "sound/project/zip/format.hpp"

namespace project::zip {

// Writes all of a byte slice, or fails.
using Sink = std::function<std::expected<void, base::IoError>(std::span<const std::byte>)>;

// Data longer than this needs the ZIP64 size fields.
inline constexpr std::uint64_t LARGE_FILE_SIZE = 4294967294;

// Whether an entry is written with ZIP64 size fields: only when its sizes
// need them, or always (a large-file entry of any size, as a writer that
// cannot know its sizes in advance would make).
enum class LargeFile : std::uint8_t { WhenNeeded, Always };

// One entry's data as it goes into the archive.
struct Packed {
    Method method = Method::Stored;
    std::uint32_t crc32 = 0;
    std::uint64_t unpacked_size = 0;
    std::vector<std::byte> bytes;  // empty for stored data, which is written from its source
};

// Packs `data` by `method`; `level` is tested against the method's range
// first ("Unsupported compression level"). Can run on any thread.
std::expected<Packed, base::IoError> pack(Method method, int level,
                                          std::span<const std::byte> data);

class Writer {
public:
    explicit Writer(Sink sink) : sink_(std::move(sink)) {}

    // Adds an entry. `data` is the unpacked data, written as it is when the
    // packing is stored. Fails with "Duplicate filename: {}" for a name
    // already written.
    std::expected<void, base::IoError> add(std::string_view name, const Packed& packed,
                                           std::span<const std::byte> data,
                                           LargeFile large_file = LargeFile::WhenNeeded);
    // Writes the central directory and the end records.
    std::expected<void, base::IoError> finish();

private:
    struct Record {
        std::string name;
        Method method;
        std::uint32_t crc32;
        std::uint64_t packed_size;
        std::uint64_t unpacked_size;
        std::uint64_t offset;
        bool large_file;
    };

    std::expected<void, base::IoError> write(std::span<const std::byte> bytes);
    std::expected<void, base::IoError> write(const std::string& bytes);

    Sink sink_;
    std::uint64_t offset_ = 0;
    std::vector<Record> records_;
    std::set<std::string, std::less<>> names_;
};

}  // namespace project::zip
