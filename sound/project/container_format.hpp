#pragma once
// The project container's format, shared by its writer, its readers and the
// recovery journal: the mimetype text, how entry names are classed, which
// chunks are compressed, the manifest's JSON form and the size limits that
// readers apply and writers keep to.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/hash.hpp"
#include "base/json.hpp"
#include "sound/document/package.hpp"
#include "sound/project/project_error.hpp"
#include "sound/project/zip/format.hpp"

namespace project {

inline constexpr std::string_view APP_KEY = "sound";
inline constexpr std::string_view MIMETYPE_PREFIX = "application/x-suite-";
inline constexpr std::string_view MIMETYPE_SUFFIX = "+zip";
// "application/x-suite-sound+zip"
std::string mimetype_text();
// The application key of a suite's mimetype text (UTF-8, the prefix and the
// suffix not overlapping, nothing trimmed); none for any other text.
std::optional<std::string_view> mimetype_key(std::string_view text);

// The program's version, as the build states it.
extern const std::string_view APP_VERSION;
inline constexpr std::uint32_t FORMAT_VERSION = 2;
inline constexpr std::uint32_t READER_VERSION = 2;

inline constexpr std::string_view MIMETYPE_NAME = "mimetype";
inline constexpr std::string_view MANIFEST_NAME = "manifest.json";
inline constexpr std::string_view DOCUMENT_NAME = "document.json";
inline constexpr std::string_view THUMBNAIL_NAME = "thumbnail.png";

inline constexpr int DEFLATE_LEVEL = 6;
inline constexpr int ZSTD_LEVEL = 3;

// The classes of entry names, in the order of the limit table.
enum class EntryClass : std::uint8_t {
    Mimetype,
    Manifest,
    Document,
    Thumbnail,
    Part,
    Chunk,
    Foreign,
    Folder,
};

struct EntryName {
    EntryClass kind;
    std::string part;         // the part name of a part entry
    base::hash::Hash hash{};  // the hash of a chunk entry
    std::string chunk_kind;   // the kind of a chunk entry
};

// The class of an entry name, or its refusal ("entry name {}", "part name
// {}", "chunk name {}", "bad chunk kind {}").
std::expected<EntryName, ProjectError> classify_entry_name(std::string_view name);

// A part name: 1 to 64 lowercase letters, digits, "_" or "-".
bool is_part_name(std::string_view name);
// A chunk kind: 1 to 16 lowercase letters or digits.
bool is_chunk_kind(std::string_view kind);

// "parts/{name}.json" and "chunks/{hex}.{kind}".
std::string part_entry_name(std::string_view part);
std::string chunk_entry_name(const base::hash::Hash& hash, std::string_view kind);

// Stored for kinds that are compressed already and for chunks under 256
// bytes; Zstandard for the rest.
zip::Method chunk_method(std::string_view kind, std::uint64_t size);

// --- limits --------------------------------------------------------------

// What a reader accepts. The writer keeps to the same figures, so that every
// file it writes can be read again.
struct ReadLimits {
    std::uint64_t entries;
    std::uint64_t mimetype;
    std::uint64_t manifest;
    std::uint64_t document;
    std::uint64_t thumbnail;
    std::uint64_t part;
    std::uint64_t chunk;
    std::uint64_t foreign;
    std::uint64_t total;  // of the unpacked sizes of all entries
    std::uint64_t ratio;  // of the unpacked to the packed size of large entries

    // The cap of one entry's unpacked size by its class (0 for folders).
    std::uint64_t cap(EntryClass kind) const;

    static const ReadLimits STANDARD;
};

// Entries up to this unpacked size may be packed at any ratio.
inline constexpr std::uint64_t RATIO_FREE_SIZE = 1048576;

// The limits on one entry's unpacked size and packing ratio, as its central
// directory record states them.
std::expected<void, ProjectError> check_entry_size(std::string_view name, EntryClass kind,
                                                   std::uint64_t unpacked, std::uint64_t packed,
                                                   const ReadLimits& limits);
// Adds an entry's size to a running total, saturating, and tests the total.
std::expected<void, ProjectError> add_to_total(std::uint64_t& total, std::uint64_t size,
                                               const ReadLimits& limits);
// Whether a packing breaks the ratio rule (sizes above RATIO_FREE_SIZE only).
bool breaks_ratio(std::uint64_t unpacked, std::uint64_t packed, const ReadLimits& limits);

// --- the manifest --------------------------------------------------------

// The manifest's JSON value, members in writing order.
base::json::Value manifest_to_json(const session::package::Manifest& manifest);
// Parses the manifest's text strictly (nothing but white space after the
// value); the error is the JSON reader's text.
std::expected<session::package::Manifest, std::string> parse_manifest(std::string_view text);

}  // namespace project
