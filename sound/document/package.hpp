#pragma once
// The in-memory content of a project container: what the document model
// gives the project writer and the recovery journal, and what their readers
// give back to the document model. The container format itself (entries,
// compression, the manifest's JSON form) is the project library's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/hash.hpp"
#include "base/json.hpp"

namespace session::package {

// Bytes shared read-only between the package, the document and the journal.
using SharedBytes = std::shared_ptr<const std::vector<std::byte>>;

// The bytes of one chunk: held in memory (as a reader gives them), or made
// from the content they encode each time they are asked for. A document's
// audio is held in another form than its chunks; making its chunks only
// while they are written keeps a save from holding a second copy of the
// audio, and lets the journal skip chunks it already has without making
// them at all.
class ChunkBytes {
public:
    // Fills `out`, which holds exactly `size()` bytes.
    using Encoder = std::function<void(std::span<std::byte> out)>;

    ChunkBytes() = default;
    explicit ChunkBytes(SharedBytes bytes);
    ChunkBytes(std::uint64_t size, Encoder encode);

    std::uint64_t size() const { return size_; }
    // The held bytes, or bytes made now that nobody else keeps.
    SharedBytes load() const;

private:
    SharedBytes held_;
    Encoder encode_;
    std::uint64_t size_ = 0;
};

struct ChunkData {
    std::string kind;
    ChunkBytes bytes;
};

// Chunks by the BLAKE3 hash of their bytes, in ascending byte order of the
// hashes (which is also the order of their hex texts).
class ChunkMap {
public:
    using Entries = std::map<base::hash::Hash, ChunkData>;

    const ChunkData* get(const base::hash::Hash& hash) const;
    // Stores the chunk unless the map holds that hash already; then the
    // chunk stored first, with its kind, stays. Whether it was stored.
    bool insert(const base::hash::Hash& hash, ChunkData chunk);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Entries::const_iterator begin() const { return entries_.begin(); }
    Entries::const_iterator end() const { return entries_.end(); }

private:
    Entries entries_;
};

// A member of the manifest's "parts": the size of the part's compact JSON
// and the keys of the record that this program does not know.
struct PartInfo {
    std::uint64_t size = 0;
    base::json::Value extra = base::json::Value::object();
};

// A member of the manifest's "chunks".
struct ChunkInfo {
    std::string kind;
    std::uint64_t size = 0;
    base::json::Value extra = base::json::Value::object();
};

// "manifest.json". An open document keeps the one it was read with for its
// next save; a document never saved keeps the empty record.
struct Manifest {
    std::string format;
    std::uint32_t version = 0;
    std::uint32_t min_reader = 0;
    std::string app_version;
    std::int64_t created = 0;
    std::int64_t modified = 0;
    std::map<std::string, PartInfo> parts;
    // Keyed by the hex text as written, so that a reader can refuse a key
    // that is not a chunk id.
    std::map<std::string, ChunkInfo> chunks;
    std::optional<std::string> thumbnail;
    base::json::Value extra = base::json::Value::object();
};

// The version facts of a file that was read, repeated when it is saved again.
struct Carry {
    bool newer = false;  // the version read was 3 or more
    std::uint32_t version = 0;
    std::uint32_t min_reader = 0;
};

// An entry of another program, carried from the file it was read from to the
// next save. One read from a file keeps its data as it was packed there, so
// that it takes no more memory than it took in the file; one made here holds
// its bytes, which the writer packs.
struct ForeignEntry {
    // How the data was packed in the file it came from.
    struct Packing {
        std::uint16_t method = 0;  // the ZIP method
        std::uint32_t crc32 = 0;   // of the unpacked data
        friend bool operator==(const Packing&, const Packing&) = default;
    };

    ForeignEntry() = default;
    // Bytes made here are the entry as it stands.
    ForeignEntry(std::vector<std::byte> bytes)  // NOLINT(google-explicit-constructor)
        : data(std::move(bytes)), unpacked_size(data.size()) {}
    ForeignEntry(std::vector<std::byte> packed, std::uint64_t unpacked_size, Packing packing)
        : data(std::move(packed)), unpacked_size(unpacked_size), packing(packing) {}

    std::vector<std::byte> data;  // unpacked, or packed as `packing` says
    std::uint64_t unpacked_size = 0;
    std::optional<Packing> packing;  // none for bytes made here

    // The unpacked size.
    std::uint64_t size() const { return unpacked_size; }
    friend bool operator==(const ForeignEntry&, const ForeignEntry&) = default;
};

struct Package {
    std::optional<std::int64_t> created;                    // none for a document never saved
    base::json::Value extra = base::json::Value::object();  // the manifest's extra keys
    std::map<base::hash::Hash, base::json::Value> chunk_extra;
    std::map<std::string, base::json::Value> part_extra;
    std::map<std::string, ForeignEntry> foreign;  // entries by name
    Carry carry;
    std::optional<std::vector<std::byte>> thumbnail;  // PNG bytes
    base::json::Value document;                       // "document.json"
    std::map<std::string, base::json::Value> parts;
    ChunkMap chunks;
    Manifest manifest;
    std::optional<std::uint32_t> upgraded;  // the format version the document was upgraded from
};

}  // namespace session::package
