/*
 * Turns the entry names, sizes and manifest of a project container into checked values, and builds
 * the names and manifest for writing. classify_entry_name gives an entry its class, the class
 * picks the byte cap that check_entry_size applies, and add_to_total bounds the sum over the
 * entries. Names and limits fail with a ProjectError, either Damaged or Limit, while the manifest
 * functions report plain text. The running total belongs to the caller, so entries must be added
 * to the same variable.
 */
#include "sound/project/container_format.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace project {

constexpr std::string_view APP_VERSION = VANTRO_VERSION;

namespace json = base::json;
using json::Value;

namespace {

constexpr std::string_view PARTS_PREFIX = "parts/";
constexpr std::string_view CHUNKS_PREFIX = "chunks/";
constexpr std::string_view PART_SUFFIX = ".json";
// Leaves ample room for part entries, whose longest name is 6 + 64 + 5 = 75 bytes with prefix and
// suffix.
constexpr std::size_t MAX_NAME_BYTES = 200;
constexpr std::size_t MAX_PART_NAME = 64;
constexpr std::size_t MAX_CHUNK_KIND = 16;
// Chunks smaller than this many bytes are stored as they are: 255 bytes are stored, 256 are
// compressed unless the kind is listed below.
constexpr std::uint64_t STORED_BELOW = 256;

// Kinds whose bytes are compressed already.
constexpr std::array<std::string_view, 20> STORED_KINDS = {
    "png", "jpg", "gif",  "ogg",  "mp3",  "m4a",  "aac",  "mp4",  "mov",  "zst",
    "lz4", "zip", "jpeg", "webp", "avif", "heic", "flac", "opus", "woff", "woff2",
};

std::unexpected<ProjectError> damaged(std::string text) {
    return std::unexpected(ProjectError{ProjectError::Damaged{std::move(text)}});
}

std::unexpected<ProjectError> over_limit(std::string text) {
    return std::unexpected(ProjectError{ProjectError::Limit{std::move(text)}});
}

// Compares against the ASCII ranges directly, so the locale has no say. Capitals are refused,
// which keeps two part names from differing in case only.
bool lower_or_digit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The bounds leave out the space, control bytes and DEL. Bytes of 0x80 and above fail as well,
// whether char is signed or not.
bool allowed_name_byte(char c) {
    return c >= '!' && c <= '~' && c != ':' && c != '\\';
}

// Rule 2: printable ASCII without ":" and "\", not absolute, and no empty,
// "." or ".." component (a final "/" set aside).
bool well_formed(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME_BYTES || name.front() == '/' ||
        !std::all_of(name.begin(), name.end(), allowed_name_byte)) {
        return false;
    }
    // Only one final "/" is set aside: "a/" is checked as "a", but "a//" leaves "a/", whose last
    // component is empty and is refused.
    std::string_view rest = name.ends_with('/') ? name.substr(0, name.size() - 1) : name;
    // Takes one component per turn. For "a/../b" the first turn accepts "a" and leaves "../b", and
    // the second finds ".." and refuses the name. Without a further slash, substr(0, npos) gives
    // the whole rest, so the last component is checked before the loop ends.
    while (true) {
        const std::size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        if (component.empty() || component == "." || component == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        rest.remove_prefix(slash + 1);
    }
}

// Expects a name that starts with CHUNKS_PREFIX, which the caller has checked. The text before the
// first dot must be a hash in hex and all after it the kind, so a kind such as "tar.gz" fails on
// its inner dot.
std::expected<EntryName, ProjectError> classify_chunk(std::string_view name) {
    const std::string_view rest = name.substr(CHUNKS_PREFIX.size());
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) {
        return damaged(fmt::format("chunk name {}", quote(name)));
    }
    const auto hash = base::hash::hex_to_hash(rest.substr(0, dot));
    if (!hash) {
        return damaged(fmt::format("chunk name {}", quote(name)));
    }
    const std::string_view kind = rest.substr(dot + 1);
    if (!is_chunk_kind(kind)) {
        return damaged(fmt::format("bad chunk kind {}", quote(kind)));
    }
    return EntryName{EntryClass::Chunk, {}, *hash, std::string(kind)};
}

}  // namespace

std::string mimetype_text() {
    return fmt::format("{}{}{}", MIMETYPE_PREFIX, APP_KEY, MIMETYPE_SUFFIX);
}

// Gives the key between prefix and suffix, as a view into text that must not outlive it. The key
// may be empty and is not compared with APP_KEY here, so a caller can tell another key from a
// malformed text.
std::optional<std::string_view> mimetype_key(std::string_view text) {
    // The length test keeps prefix and suffix from sharing bytes; without it the subtraction below
    // could wrap round for a short text.
    if (!base::utf8::is_valid(text) ||
        text.size() < MIMETYPE_PREFIX.size() + MIMETYPE_SUFFIX.size() ||
        !text.starts_with(MIMETYPE_PREFIX) || !text.ends_with(MIMETYPE_SUFFIX)) {
        return std::nullopt;
    }
    return text.substr(MIMETYPE_PREFIX.size(),
                       text.size() - MIMETYPE_PREFIX.size() - MIMETYPE_SUFFIX.size());
}

bool is_part_name(std::string_view name) {
    return !name.empty() && name.size() <= MAX_PART_NAME &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return lower_or_digit(c) || c == '_' || c == '-'; });
}

bool is_chunk_kind(std::string_view kind) {
    return !kind.empty() && kind.size() <= MAX_CHUNK_KIND &&
           std::all_of(kind.begin(), kind.end(), lower_or_digit);
}

// The order of the tests matters. The fixed names match exactly and come first, the name rule then
// guards all that follows, and a final "/" makes a folder before the prefixes are looked at, so
// "parts/" is a folder and not a bad part. A name under a known prefix must fit that prefix's form
// or is damaged; well-formed names elsewhere are Foreign and no error.
std::expected<EntryName, ProjectError> classify_entry_name(std::string_view name) {
    constexpr std::array<std::pair<std::string_view, EntryClass>, 4> fixed = {{
        {MIMETYPE_NAME, EntryClass::Mimetype},
        {MANIFEST_NAME, EntryClass::Manifest},
        {DOCUMENT_NAME, EntryClass::Document},
        {THUMBNAIL_NAME, EntryClass::Thumbnail},
    }};
    for (const auto& [fixed_name, kind] : fixed) {
        if (name == fixed_name) {
            return EntryName{kind, {}, {}, {}};
        }
    }
    if (!well_formed(name)) {
        // A name may be 65535 bytes long; the text shows no more than a
        // valid name could hold.
        const bool cut = name.size() > MAX_NAME_BYTES;
        return damaged(
            fmt::format("entry name {}{}", quote(name.substr(0, MAX_NAME_BYTES)), cut ? "…" : ""));
    }
    if (name.ends_with('/')) {
        return EntryName{EntryClass::Folder, {}, {}, {}};
    }
    if (name.starts_with(PARTS_PREFIX)) {
        const std::string_view rest = name.substr(PARTS_PREFIX.size());
        // A missing suffix gives an empty part, which is_part_name refuses, so "parts/a.txt" fails
        // the same way as "parts/.json". In "parts/a/b.json" the part would be "a/b", and the
        // slash is refused.
        const std::string_view part =
            rest.ends_with(PART_SUFFIX) ? rest.substr(0, rest.size() - PART_SUFFIX.size()) : "";
        if (!is_part_name(part)) {
            return damaged(fmt::format("part name {}", quote(name)));
        }
        return EntryName{EntryClass::Part, std::string(part), {}, {}};
    }
    if (name.size() > CHUNKS_PREFIX.size() && name.starts_with(CHUNKS_PREFIX)) {
        return classify_chunk(name);
    }
    return EntryName{EntryClass::Foreign, {}, {}, {}};
}

// Builds the name that classify_entry_name reads back, "mix" giving "parts/mix.json". The part is
// not checked here, so it has to satisfy is_part_name already.
std::string part_entry_name(std::string_view part) {
    return fmt::format("{}{}{}", PARTS_PREFIX, part, PART_SUFFIX);
}

// The kind has to satisfy is_chunk_kind already, or classify_chunk will refuse the name when it is
// read.
std::string chunk_entry_name(const base::hash::Hash& hash, std::string_view kind) {
    return fmt::format("{}{}.{}", CHUNKS_PREFIX, base::hash::HexHash{hash}, kind);
}

// The kind is compared exactly, in lower case as is_chunk_kind demands.
zip::Method chunk_method(std::string_view kind, std::uint64_t size) {
    const bool packed_already =
        std::find(STORED_KINDS.begin(), STORED_KINDS.end(), kind) != STORED_KINDS.end();
    return packed_already || size < STORED_BELOW ? zip::Method::Stored : zip::Method::Zstd;
}

// --- limits --------------------------------------------------------------

const ReadLimits ReadLimits::STANDARD = {
    .entries = 200000,
    .mimetype = 128,
    .manifest = 16777216,
    .document = 268435456,
    .thumbnail = 16777216,
    .part = 268435456,
    .chunk = 2147483648,
    .foreign = 67108864,
    // Above the largest audio a document may hold (1.5e9 samples of 4 bytes).
    .total = 8589934592,
    .ratio = 1000,
};

// The switch has no default, so a compiler can warn when a new class lacks a cap. A folder gets 0:
// an empty folder entry passes check_entry_size, and one that carries bytes is over the limit.
std::uint64_t ReadLimits::cap(EntryClass kind) const {
    switch (kind) {
        case EntryClass::Mimetype:
            return mimetype;
        case EntryClass::Manifest:
            return manifest;
        case EntryClass::Document:
            return document;
        case EntryClass::Thumbnail:
            return thumbnail;
        case EntryClass::Part:
            return part;
        case EntryClass::Chunk:
            return chunk;
        case EntryClass::Foreign:
            return foreign;
        case EntryClass::Folder:
            break;
    }
    return 0;
}

// Sizes up to RATIO_FREE_SIZE pass at any ratio. Above it the division drops the remainder: with a
// ratio of 1000 and 2000000 bytes packed, 2001999999 unpacked bytes give 1000 and pass, while
// 2002000000 give 1001 and do not. A packed size of 0 counts as 1 to avoid dividing by zero.
bool breaks_ratio(std::uint64_t unpacked, std::uint64_t packed, const ReadLimits& limits) {
    return unpacked > RATIO_FREE_SIZE &&
           unpacked / std::max<std::uint64_t>(packed, 1) > limits.ratio;
}

std::expected<void, ProjectError> check_entry_size(std::string_view name, EntryClass kind,
                                                   std::uint64_t unpacked, std::uint64_t packed,
                                                   const ReadLimits& limits) {
    // The cap is tested before the ratio, so an entry that breaks both is reported by its size. A
    // size equal to the cap passes.
    if (unpacked > limits.cap(kind)) {
        return over_limit(fmt::format("{} unpacks to {} bytes", quote(name), unpacked));
    }
    if (breaks_ratio(unpacked, packed, limits)) {
        return over_limit(fmt::format("{} is packed {} to 1", quote(name),
                                      unpacked / std::max<std::uint64_t>(packed, 1)));
    }
    return {};
}

// Adds to the caller's total even when the result is over the limit, so after a failure each
// further call fails too.
std::expected<void, ProjectError> add_to_total(std::uint64_t& total, std::uint64_t size,
                                               const ReadLimits& limits) {
    // The sum stops at the largest value instead of wrapping round, since a wrapped total would be
    // small and pass the limit.
    total = size > std::numeric_limits<std::uint64_t>::max() - total
                ? std::numeric_limits<std::uint64_t>::max()
                : total + size;
    if (total > limits.total) {
        return over_limit(fmt::format("{} bytes unpacked", total));
    }
    return {};
}

// --- the manifest --------------------------------------------------------

namespace {

// These are the keys that manifest_to_json writes and parse_manifest reads, so a new field needs a
// change in all three places.
constexpr std::array<std::string_view, 9> MANIFEST_KEYS = {
    "format",   "version", "min_reader", "app_version", "created",
    "modified", "parts",   "chunks",     "thumbnail",
};
constexpr std::array<std::string_view, 1> PART_KEYS = {"size"};
constexpr std::array<std::string_view, 2> CHUNK_KEYS = {"kind", "size"};

const json::RecordForm MANIFEST_FORM{
    .name = "manifest", .keys = MANIFEST_KEYS, .array_form = std::nullopt};
const json::RecordForm PART_FORM{.name = "part", .keys = PART_KEYS, .array_form = std::nullopt};
const json::RecordForm CHUNK_FORM{.name = "chunk", .keys = CHUNK_KEYS, .array_form = std::nullopt};

// Adds only keys the object lacks, so a member kept from an earlier read cannot replace a field
// written by this code. Extra that is not an object, such as null, adds nothing.
void append_members(Value& object, const Value& extra) {
    if (!extra.is_object()) {
        return;
    }
    for (const auto& [key, value] : extra.items()) {
        if (!object.contains(key)) {
            object[key] = value;
        }
    }
}

// The type cannot be deduced from the argument, so callers name it. Only the message of the JSON
// error is kept.
template <class T>
std::expected<T, std::string> text_error(const json::Error& error) {
    return std::unexpected(error.message);
}

std::expected<session::package::PartInfo, std::string> read_part_info(const Value& value) {
    auto fields = json::Fields::take(value, PART_FORM);
    if (!fields) {
        return text_error<session::package::PartInfo>(fields.error());
    }
    auto size = fields->required("size", json::read_u64);
    if (!size) {
        return text_error<session::package::PartInfo>(size.error());
    }
    // Members this code does not know travel in the info and are written back by append_members,
    // so they survive a read and a write.
    return session::package::PartInfo{*size, fields->unknown_members()};
}

std::expected<session::package::ChunkInfo, std::string> read_chunk_info(const Value& value) {
    auto fields = json::Fields::take(value, CHUNK_FORM);
    if (!fields) {
        return text_error<session::package::ChunkInfo>(fields.error());
    }
    auto kind = fields->required("kind", json::read_string);
    if (!kind) {
        return text_error<session::package::ChunkInfo>(kind.error());
    }
    // The same rule as for the kind in a chunk's entry name, so a kind accepted here can be used
    // to build one.
    if (!is_chunk_kind(*kind)) {
        return std::unexpected(fmt::format("bad chunk kind {}", quote(*kind)));
    }
    auto size = fields->required("size", json::read_u64);
    if (!size) {
        return text_error<session::package::ChunkInfo>(size.error());
    }
    return session::package::ChunkInfo{std::move(*kind), *size, fields->unknown_members()};
}

// Reads a map of records with the given reader. An absent map counts as empty, while a value of
// another type is an error. Keys are taken as they stand, and the reader sees only the values.
template <class Info, class Reader>
std::expected<std::map<std::string, Info>, std::string> read_members(const Value* value,
                                                                     Reader read) {
    std::map<std::string, Info> members;
    if (value == nullptr) {
        return members;
    }
    if (!value->is_object()) {
        return std::unexpected(json::wrong_type(*value, "a map").message);
    }
    for (const auto& [key, member] : value->items()) {
        auto info = VANTRO_TRY(read(member));
        members.emplace(key, std::move(info));
    }
    return members;
}

}  // namespace

Value manifest_to_json(const session::package::Manifest& manifest) {
    Value object = Value::object();
    object["format"] = manifest.format;
    object["version"] = manifest.version;
    object["min_reader"] = manifest.min_reader;
    object["app_version"] = manifest.app_version;
    object["created"] = manifest.created;
    object["modified"] = manifest.modified;
    Value parts = Value::object();
    for (const auto& [name, info] : manifest.parts) {
        Value record = Value::object();
        record["size"] = info.size;
        // Comes after the known fields are set, because append_members skips just the keys already
        // there.
        append_members(record, info.extra);
        parts[name] = std::move(record);
    }
    object["parts"] = std::move(parts);
    Value chunks = Value::object();
    for (const auto& [hex, info] : manifest.chunks) {
        Value record = Value::object();
        record["kind"] = info.kind;
        record["size"] = info.size;
        append_members(record, info.extra);
        chunks[hex] = std::move(record);
    }
    object["chunks"] = std::move(chunks);
    // The key is left out when there is no thumbnail, because parse_manifest would try to read a
    // null as a string.
    if (manifest.thumbnail) {
        object["thumbnail"] = *manifest.thumbnail;
    }
    append_members(object, manifest.extra);
    return object;
}

// Reads the fields into locals and fills the manifest only when all of them are good, so a failure
// never returns part of one. The version numbers are read but not judged here.
std::expected<session::package::Manifest, std::string> parse_manifest(std::string_view text) {
    auto value = json::parse(text);
    if (!value) {
        return text_error<session::package::Manifest>(value.error());
    }
    auto fields = json::Fields::take(*value, MANIFEST_FORM);
    if (!fields) {
        return text_error<session::package::Manifest>(fields.error());
    }
    session::package::Manifest manifest;
    auto format = fields->required("format", json::read_string);
    auto version = fields->required("version", json::read_u32);
    auto min_reader = fields->required("min_reader", json::read_u32);
    auto app_version = fields->required("app_version", json::read_string);
    auto created = fields->required("created", json::read_i64);
    auto modified = fields->required("modified", json::read_i64);
    // All six fields are read before the first is tested. The list then picks the first error in
    // its own order, so a text that lacks both "format" and "created" is reported for "format".
    // Past this loop the six values may be dereferenced.
    for (const json::Error* error :
         {format ? nullptr : &format.error(), version ? nullptr : &version.error(),
          min_reader ? nullptr : &min_reader.error(), app_version ? nullptr : &app_version.error(),
          created ? nullptr : &created.error(), modified ? nullptr : &modified.error()}) {
        if (error != nullptr) {
            return text_error<session::package::Manifest>(*error);
        }
    }
    auto parts =
        VANTRO_TRY(read_members<session::package::PartInfo>(fields->find("parts"), read_part_info));
    auto chunks = VANTRO_TRY(
        read_members<session::package::ChunkInfo>(fields->find("chunks"), read_chunk_info));
    std::optional<std::string> thumbnail;
    // The thumbnail may be absent, but if the member is there it must be a string.
    if (const Value* member = fields->find("thumbnail"); member != nullptr) {
        auto name = json::read_string(*member);
        if (!name) {
            return text_error<session::package::Manifest>(name.error());
        }
        thumbnail = std::move(*name);
    }
    manifest.format = std::move(*format);
    manifest.version = *version;
    manifest.min_reader = *min_reader;
    manifest.app_version = std::move(*app_version);
    manifest.created = *created;
    manifest.modified = *modified;
    manifest.parts = std::move(parts);
    manifest.chunks = std::move(chunks);
    manifest.thumbnail = std::move(thumbnail);
    // Kept so that manifest_to_json can write the unknown members out again.
    manifest.extra = fields->unknown_members();
    return manifest;
}

}  // namespace project
