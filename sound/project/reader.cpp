/*
 * Turns a zip container into a checked Package in two stages. The first walks the central
 * directory, tests the records and their places before unpacking any entry's data, and then
 * collects the bytes worth keeping. The second compares those bytes with the manifest and fills
 * the Package from them. Reading a project from a path adds the opening of the file, the building
 * of the Document and the translation of failures into OpenError. Failures travel as ProjectError
 * until then, and the order of the checks decides which one is told.
 */
#include "sound/project/reader.hpp"

#include "base/expected.hpp"

#include <algorithm>
#include <new>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/par.hpp"
#include "sound/document/document.hpp"
#include "sound/project/zip/reader.hpp"

namespace project {

namespace json = base::json;

namespace {

std::unexpected<ProjectError> failure(ProjectError::Damaged damaged) {
    return std::unexpected(ProjectError{std::move(damaged)});
}

std::unexpected<ProjectError> damaged(std::string text) {
    return failure(ProjectError::Damaged{std::move(text)});
}

std::unexpected<ProjectError> not_a_container() {
    return std::unexpected(ProjectError{ProjectError::NotAContainer{}});
}

std::unexpected<ProjectError> over_limit(std::string text) {
    return std::unexpected(ProjectError{ProjectError::Limit{std::move(text)}});
}

// The view points into the vector and is valid only while the vector lives and does not change.
std::string_view as_text(const std::vector<std::byte>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The unpacked bytes of an entry that the package keeps so (foreign entries
// are kept as they were packed).
void keep(CollectedEntries& entries, const EntryName& kind, std::vector<std::byte> bytes) {
    switch (kind.kind) {
        case EntryClass::Mimetype:
            entries.mimetype = std::move(bytes);
            break;
        case EntryClass::Manifest:
            entries.manifest = std::move(bytes);
            break;
        case EntryClass::Document:
            entries.document = std::move(bytes);
            break;
        case EntryClass::Thumbnail:
            entries.thumbnail = std::move(bytes);
            break;
        case EntryClass::Part:
            entries.parts.insert_or_assign(kind.part, std::move(bytes));
            break;
        case EntryClass::Chunk:
            entries.chunks.insert_or_assign(
                kind.hash, CollectedEntries::Chunk{
                               kind.chunk_kind,
                               std::make_shared<const std::vector<std::byte>>(std::move(bytes))});
            break;
        case EntryClass::Foreign:
        case EntryClass::Folder:
            break;
    }
}

// An absent mimetype and one without a recognisable key both mean that this is no project
// container. A key that is recognised but differs from APP_KEY is told as WrongFormat, with both
// keys, so that the user can learn that the file belongs to another program.
std::expected<void, ProjectError> check_mimetype(
    const std::optional<std::vector<std::byte>>& bytes) {
    if (!bytes) {
        return not_a_container();
    }
    const auto key = mimetype_key(as_text(*bytes));
    if (!key) {
        return not_a_container();
    }
    if (*key != APP_KEY) {
        return std::unexpected(
            ProjectError{ProjectError::WrongFormat{std::string(*key), std::string(APP_KEY)}});
    }
    return {};
}

std::expected<json::Value, std::string> parse_strictly(const std::vector<std::byte>& bytes) {
    auto value = json::parse(as_text(bytes));
    if (!value) {
        return std::unexpected(std::move(value.error().message));
    }
    return std::move(*value);
}

std::expected<void, ProjectError> take_parts(CollectedEntries& entries,
                                             const session::package::Manifest& manifest,
                                             session::package::Package& package) {
    // The manifest leads here, not the entries: a part it names must be present and parse, while
    // an entry it does not name is never looked at.
    for (const auto& [name, info] : manifest.parts) {
        const auto found = entries.parts.find(name);
        if (found == entries.parts.end()) {
            return damaged(fmt::format("part {} is missing", quote(name)));
        }
        auto value = parse_strictly(found->second);
        if (!value) {
            return damaged(fmt::format("part {}: {}", quote(name), value.error()));
        }
        package.parts.emplace(name, std::move(*value));
        // Extra fields are recorded only when there are some, so a part without them has no record
        // in part_extra.
        if (info.extra.is_object() && !info.extra.empty()) {
            package.part_extra.emplace(name, info.extra);
        }
    }
    return {};
}

// The hashes of the chunks are worked out on the pool; the failures are
// told in the order of the manifest's keys all the same.
std::expected<void, ProjectError> take_chunks(CollectedEntries& entries,
                                              const session::package::Manifest& manifest,
                                              session::package::Package& package) {
    // The pointers lead into the manifest and the collected entries, neither of which may change
    // until the last loop below is done.
    struct Listed {
        const std::string* hex;
        const session::package::ChunkInfo* info;
        base::hash::Hash hash;
        const CollectedEntries::Chunk* chunk;
        bool matches = false;
    };
    std::vector<Listed> listed;
    // The first failure of this loop is held back rather than returned, because a chunk earlier in
    // key order may still fail its hash. With keys a, b and c, where b is missing and a has
    // altered bytes, the mismatch of a is told; c is not looked at.
    std::optional<ProjectError> failure;
    for (const auto& [hex, info] : manifest.chunks) {
        const auto hash = base::hash::hex_to_hash(hex);
        if (!hash) {
            failure = ProjectError{ProjectError::Damaged{fmt::format("chunk id {}", quote(hex))}};
            break;
        }
        const auto found = entries.chunks.find(*hash);
        if (found == entries.chunks.end()) {
            failure = ProjectError{ProjectError::Damaged{fmt::format("chunk {} is missing", hex)}};
            break;
        }
        const CollectedEntries::Chunk& chunk = found->second;
        // Kind and size cost nothing to compare, so they are settled before any hashing.
        if (chunk.kind != info.kind || chunk.bytes->size() != info.size) {
            failure = ProjectError{
                ProjectError::Damaged{fmt::format("chunk {} is not what the manifest says", hex)}};
            break;
        }
        listed.push_back({&hex, &info, *hash, &chunk});
    }
    // Each task writes only the `matches` of its own element and the vector does not grow
    // meanwhile, so no lock is needed.
    base::par::for_each(0, listed.size(), [&listed](std::size_t i) {
        listed[i].matches = base::hash::blake3_bytes(*listed[i].chunk->bytes) == listed[i].hash;
    });
    for (const Listed& chunk : listed) {
        if (!chunk.matches) {
            return damaged(fmt::format("chunk {} does not match its content", *chunk.hex));
        }
        package.chunks.insert(
            chunk.hash, session::package::ChunkData{
                            chunk.chunk->kind, session::package::ChunkBytes(chunk.chunk->bytes)});
        if (chunk.info->extra.is_object() && !chunk.info->extra.empty()) {
            package.chunk_extra.emplace(chunk.hash, chunk.info->extra);
        }
    }
    // All chunks listed before the held-back failure have matched by now, so it is the first one
    // in key order.
    if (failure) {
        return std::unexpected(std::move(*failure));
    }
    return {};
}

}  // namespace

namespace {

// Memory for an entry's data is taken as the data arrives, in steps that
// double up to its recorded size, never from the recorded size alone: a
// directory that claims gigabytes for a few bytes costs a few bytes.
constexpr std::uint64_t FIRST_STEP = 65536;

std::unexpected<ProjectError> not_its_size(std::string_view name) {
    return damaged(fmt::format("{} is not the size it claims", quote(name)));
}

// The next read of an entry that should hold `size` bytes, `filled` of them
// read: into `room`, or, once all are there, one byte more into `extra` to
// tell data that goes on past its size.
std::expected<bool, ProjectError> read_more(zip::EntryReader& reader, std::string_view name,
                                            std::span<std::byte> room, std::byte& extra,
                                            std::size_t& got) {
    // An empty `room` means that the recorded size has been reached. The one-byte read then has to
    // find the end: a byte that arrives is an error. False means the end of the data, also when it
    // came too early, so callers must still compare their count with the size.
    const bool full = room.empty();
    auto read = reader.read(full ? std::span(&extra, 1) : room);
    if (!read) {
        return damaged(fmt::format("{}: {}", quote(name), read.error().text));
    }
    if (*read > 0 && full) {
        return not_its_size(name);
    }
    got = *read;
    return *read > 0;
}

}  // namespace

// For a size of 200000 the buffer grows to 65536, then 131072, then 200000 bytes, each step taken
// only when the one before is full. A size of 0 allocates nothing and goes straight to the test
// for data past the end.
std::expected<std::vector<std::byte>, ProjectError> read_entry_data(zip::EntryReader& reader,
                                                                    std::string_view name,
                                                                    std::uint64_t size) {
    std::vector<std::byte> bytes;
    std::size_t filled = 0;
    std::byte extra{};
    while (true) {
        if (filled == bytes.size() && bytes.size() < size) {
            const std::uint64_t grown =
                std::min(size, std::max<std::uint64_t>(2 * bytes.size(), FIRST_STEP));
            // A size that memory cannot hold becomes a limit error here instead of an exception
            // that leaves the function. `reserve` throws std::length_error when the size is beyond
            // what a vector can ever hold.
            try {
                // Reserved exactly, so that data of its recorded size takes
                // no more than that.
                bytes.reserve(static_cast<std::size_t>(grown));
                bytes.resize(static_cast<std::size_t>(grown));
            } catch (const std::bad_alloc&) {
                return over_limit(fmt::format("{} does not fit in memory", quote(name)));
            } catch (const std::length_error&) {
                return over_limit(fmt::format("{} does not fit in memory", quote(name)));
            }
        }
        std::size_t got = 0;
        // Taken anew in each round, because growing may have moved the bytes; after a short read
        // it covers what is left of the current step.
        const std::span<std::byte> room = std::span(bytes).subspan(filled);
        if (!VANTRO_TRY(read_more(reader, name, room, extra, got))) {
            break;
        }
        filled += got;
    }
    // Data that ends early leaves zeros from `resize` after `filled`, or a buffer that never
    // reached the full size. This test keeps such bytes from being returned.
    if (filled != size) {
        return not_its_size(name);
    }
    return bytes;
}

namespace {

// Reads an entry's data through a small buffer without keeping it: its
// checksum and size are tested as when it is kept.
std::expected<void, ProjectError> check_entry_data(zip::EntryReader& reader, std::string_view name,
                                                   std::uint64_t size) {
    std::vector<std::byte> buffer(FIRST_STEP);
    std::uint64_t filled = 0;
    std::byte extra{};
    while (true) {
        // `min` keeps the subtraction from wrapping below zero. For a size of 100000 and full
        // reads, the room is 65536, then 34464, then 0 bytes, and the empty room makes read_more
        // test for data past the end.
        const std::uint64_t left = size - std::min(size, filled);
        const std::span<std::byte> room = std::span(buffer).first(
            static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size())));
        std::size_t got = 0;
        if (!VANTRO_TRY(read_more(reader, name, room, extra, got))) {
            break;
        }
        filled += got;
    }
    if (filled != size) {
        return not_its_size(name);
    }
    return {};
}

// A directory record whose name, sizes and local header passed their checks.
struct Listed {
    zip::Entry entry;
    zip::Region region;
    EntryName kind;
};

// The directory's records in order, each checked as far as the directory
// and its local header go: name, place, size caps, ratio and the total.
std::expected<std::vector<Listed>, ProjectError> list_entries(const zip::Source& source,
                                                              zip::Directory& directory,
                                                              const ReadLimits& limits) {
    std::vector<Listed> listed;
    std::unordered_set<std::string> seen;
    std::uint64_t total = 0;
    for (std::uint64_t index = 0; index < directory.entry_count(); ++index) {
        auto next = directory.next();
        // The record count is only a claim of the archive: both an unreadable record and a
        // directory that runs out before the count are damage.
        if (!next || !*next) {
            return damaged(next ? "the central directory ends early" : next.error().text);
        }
        zip::Entry& entry = **next;
        auto region = zip::find_region(source, entry);
        if (!region) {
            return damaged(region.error().text);
        }
        auto kind = VANTRO_TRY(classify_entry_name(entry.name));
        // A project starts with its mimetype entry, stored without compression. An ordinary zip
        // file fails here and is told as no container rather than as a damaged project, which is
        // why this comes before the tests for duplicates and sizes.
        if (index == 0 && (kind.kind != EntryClass::Mimetype ||
                           entry.method != static_cast<std::uint16_t>(zip::Method::Stored))) {
            return not_a_container();
        }
        if (!seen.insert(entry.name).second) {
            return damaged(fmt::format("{} twice", quote(entry.name)));
        }
        // Folders are left out of the caps and the total because their data is never read.
        if (kind.kind != EntryClass::Folder) {
            // These are the sizes that the directory records. They bind the real data too, since
            // the later reads refuse an entry that unpacks to more or less than its recorded size.
            VANTRO_TRY(check_entry_size(entry.name, kind.kind, entry.unpacked_size,
                                        entry.packed_size, limits));
            VANTRO_TRY(add_to_total(total, entry.unpacked_size, limits));
        }
        // The entry is moved out only now, after its last use; `seen` keeps its own copy of the
        // name.
        listed.push_back({std::move(entry), *region, std::move(kind)});
    }
    return listed;
}

// Each entry's bytes belong to it alone: regions that overlap one another or
// the central directory would let a small file unpack to many entries.
std::expected<void, ProjectError> check_regions(const std::vector<Listed>& listed,
                                                const zip::Directory& directory) {
    struct Place {
        std::uint64_t start;
        std::uint64_t end;
        const std::string* name;  // none for the central directory
    };
    std::vector<Place> places;
    places.reserve(listed.size() + 1);
    for (const Listed& item : listed) {
        places.push_back({item.region.start, item.region.end, &item.entry.name});
    }
    // The directory takes part as a place like the others, so an entry that reaches into it is
    // found by the same comparison.
    places.push_back({directory.offset(), directory.offset() + directory.size(), nullptr});
    std::ranges::sort(places, {}, &Place::start);
    const auto name_of = [](const Place& place) {
        return place.name != nullptr ? quote(*place.name) : std::string("the central directory");
    };
    // Comparing neighbours is enough: in order of start, a region that reaches into a later one
    // also reaches past the start of the next. Ends are exclusive, so 0 to 100 followed by 100 to
    // 180 passes, while a second start at 99 is an overlap.
    for (std::size_t i = 1; i < places.size(); ++i) {
        if (places[i].start < places[i - 1].end) {
            return damaged(
                fmt::format("{} overlaps {}", name_of(places[i - 1]), name_of(places[i])));
        }
    }
    return {};
}

// The parts and chunks a manifest names; none when it cannot be read, which
// the package checks then refuse.
struct Named {
    const session::package::Manifest* manifest = nullptr;

    bool part(const EntryName& kind) const {
        return manifest != nullptr && manifest->parts.contains(kind.part);
    }
    const session::package::ChunkInfo* chunk(const EntryName& kind) const {
        if (manifest == nullptr) {
            return nullptr;
        }
        // The manifest's keys are hex text, so the hash is written back as text for the search.
        // Only a key spelled as hash_to_hex writes it is found.
        const auto found = manifest->chunks.find(base::hash::hash_to_hex(kind.hash));
        return found == manifest->chunks.end() ? nullptr : &found->second;
    }
};

// A named chunk entry, read on the pool with a few others.
struct PendingRead {
    zip::EntryReader reader;
    const Listed* item;
    std::expected<std::vector<std::byte>, ProjectError> bytes{};
};

// Reads the data of the listed entries that the package keeps, in directory
// order, the chunks a few at a time on the pool. A failure is the first in
// entry order, as if every entry had been read in turn.
class Collector {
public:
    // The window limits how many chunk reads are open at a time: with 8 threads, a batch starts
    // once 16 chunks are waiting.
    explicit Collector(const zip::Source& source)
        : source_(source), window_(2 * base::par::thread_count()) {}

    // The mimetype and the manifest, wherever they stand: the manifest says
    // which parts and chunks are worth reading.
    std::expected<void, ProjectError> read_heads(const std::vector<Listed>& listed) {
        for (const Listed& item : listed) {
            if (item.kind.kind == EntryClass::Mimetype || item.kind.kind == EntryClass::Manifest) {
                VANTRO_TRY(read_kept(item));
            }
        }
        if (entries_.manifest) {
            // A manifest that does not parse is passed over here without an error. It stays among
            // the entries, and check_package parses it again and reports what is wrong.
            if (auto manifest = parse_manifest(as_text(*entries_.manifest))) {
                manifest_ = std::move(*manifest);
            }
        }
        return {};
    }

    std::expected<void, ProjectError> read_rest(const std::vector<Listed>& listed) {
        const Named named{manifest_ ? &*manifest_ : nullptr};
        for (const Listed& item : listed) {
            if (auto taken = take(item, named); !taken) {
                // The waiting chunks stand earlier in the directory than this item, so they are
                // read first and a failure among them takes precedence.
                return fail_after_pending(std::move(taken.error()));
            }
            if (pending_.size() >= window_) {
                VANTRO_TRY(read_pending());
            }
        }
        // Reads the last batch, which may be smaller than the window. Without it those chunks
        // would never reach the entries and would later be told as missing.
        VANTRO_TRY(read_pending());
        return {};
    }

    // Callable only on a collector that is being given up, since it moves the entries out.
    CollectedEntries entries() && { return std::move(entries_); }

private:
    std::expected<void, ProjectError> take(const Listed& item, const Named& named) {
        switch (item.kind.kind) {
            case EntryClass::Mimetype:
            case EntryClass::Manifest:
            case EntryClass::Folder:
                return {};
            case EntryClass::Document:
            case EntryClass::Thumbnail:
                return read_kept(item);
            case EntryClass::Part:
                // A part that the manifest does not name is neither read nor refused; it is simply
                // not carried into the package.
                return named.part(item.kind) ? read_kept(item)
                                             : std::expected<void, ProjectError>{};
            case EntryClass::Chunk:
                return take_chunk(item, named);
            case EntryClass::Foreign:
                return take_foreign(item);
        }
        return {};
    }

    std::expected<zip::EntryReader, ProjectError> open(const Listed& item) {
        auto reader = zip::EntryReader::open(source_, item.entry, item.region);
        if (!reader) {
            return damaged(reader.error().text);
        }
        return std::move(*reader);
    }

    std::expected<void, ProjectError> read_kept(const Listed& item) {
        auto reader = VANTRO_TRY(open(item));
        auto bytes = VANTRO_TRY(read_entry_data(reader, item.entry.name, item.entry.unpacked_size));
        keep(entries_, item.kind, std::move(bytes));
        return {};
    }

    // Only chunks the manifest names are read; one that is not what the
    // manifest says is refused before its data costs anything.
    std::expected<void, ProjectError> take_chunk(const Listed& item, const Named& named) {
        const session::package::ChunkInfo* info = named.chunk(item.kind);
        if (info == nullptr) {
            return {};
        }
        if (info->kind != item.kind.chunk_kind || info->size != item.entry.unpacked_size) {
            return damaged(fmt::format("chunk {} is not what the manifest says",
                                       base::hash::hash_to_hex(item.kind.hash)));
        }
        // Only the reader is opened here. The data follows in read_pending, together with the rest
        // of the batch.
        pending_.push_back(PendingRead{VANTRO_TRY(open(item)), &item});
        return {};
    }

    // Another program's entry is carried as it was packed: its data is
    // checked through a small buffer and its packed bytes kept.
    std::expected<void, ProjectError> take_foreign(const Listed& item) {
        auto reader = VANTRO_TRY(open(item));
        VANTRO_TRY(check_entry_data(reader, item.entry.name, item.entry.unpacked_size));
        // From `data` to `end` lie the packed bytes alone, without the local header. The read
        // below must fill the whole buffer; a short one counts as a cut-off archive.
        std::vector<std::byte> packed(static_cast<std::size_t>(item.region.end - item.region.data));
        auto read = source_.read_at(item.region.data, packed);
        if (!read || *read != packed.size()) {
            return damaged(
                fmt::format("{}: {}", quote(item.entry.name),
                            read ? "unexpected end of archive" : read.error().message()));
        }
        // Method and checksum go along with the packed bytes, because the bytes cannot be unpacked
        // or written back as an entry without them.
        entries_.foreign.insert_or_assign(
            item.entry.name,
            session::package::ForeignEntry(
                std::move(packed), item.entry.unpacked_size,
                session::package::ForeignEntry::Packing{item.entry.method, item.entry.crc32}));
        return {};
    }

    std::unexpected<ProjectError> fail_after_pending(ProjectError error) {
        // If a waiting chunk fails, its error is returned from here and `error` is dropped. With a
        // bad chunk waiting as entry 3 and a failure at entry 5, the caller hears of entry 3.
        VANTRO_TRY(read_pending());
        return std::unexpected(std::move(error));
    }

    std::expected<void, ProjectError> read_pending() {
        // The batch is taken out of the member first, so no chunk is read twice and the next batch
        // starts empty, also after a failure.
        std::vector<PendingRead> pending = std::exchange(pending_, {});
        // The tasks touch only their own record. The shared entries are filled afterwards on the
        // calling thread, in directory order, which also makes the first failure in that order the
        // one returned.
        base::par::for_each(0, pending.size(), [&pending](std::size_t i) {
            PendingRead& read = pending[i];
            read.bytes =
                read_entry_data(read.reader, read.item->entry.name, read.item->entry.unpacked_size);
        });
        for (PendingRead& read : pending) {
            if (!read.bytes) {
                return std::unexpected(std::move(read.bytes.error()));
            }
            keep(entries_, read.item->kind, std::move(*read.bytes));
        }
        return {};
    }

    // Held by reference, so the source must outlive the collector.
    const zip::Source& source_;
    std::size_t window_;
    CollectedEntries entries_;
    std::optional<session::package::Manifest> manifest_;
    std::vector<PendingRead> pending_;
};

}  // namespace

std::expected<CollectedEntries, ProjectError> collect_entries(const zip::Source& source,
                                                              const ReadLimits& limits) {
    auto directory = zip::Directory::open(source);
    if (!directory) {
        return not_a_container();
    }
    const std::uint64_t count = directory->entry_count();
    // An archive without entries cannot hold the mimetype entry, so it is told as no container, as
    // is a file without a readable directory.
    if (count == 0) {
        return not_a_container();
    }
    // Tested before the first record is read, so an excessive count costs no list.
    if (count > limits.entries) {
        return over_limit(fmt::format("{} entries", count));
    }
    // The list must stay unchanged until the collector is done, because waiting reads point to its
    // elements. Overlaps are ruled out before any data is unpacked.
    const std::vector<Listed> listed = VANTRO_TRY(list_entries(source, *directory, limits));
    VANTRO_TRY(check_regions(listed, *directory));
    Collector collector(source);
    VANTRO_TRY(collector.read_heads(listed));
    VANTRO_TRY(collector.read_rest(listed));
    return std::move(collector).entries();
}

// The order of the checks chooses the message: whose file it is comes first, then whether this
// reader is new enough, and only then the content. A file of a newer format is thus told as too
// new even if its document would not parse here.
std::expected<session::package::Package, ProjectError> check_package(CollectedEntries entries,
                                                                     MimetypeRule rule) {
    if (rule == MimetypeRule::Required) {
        VANTRO_TRY(check_mimetype(entries.mimetype));
    }
    if (!entries.manifest) {
        return damaged("no manifest");
    }
    auto manifest = parse_manifest(as_text(*entries.manifest));
    if (!manifest) {
        return damaged(fmt::format("manifest: {}", manifest.error()));
    }
    if (manifest->format != APP_KEY) {
        return std::unexpected(
            ProjectError{ProjectError::WrongFormat{manifest->format, std::string(APP_KEY)}});
    }
    // Version 3 readable from 2 is consistent; version 2 readable from 3 is not, and neither
    // number may be 0.
    if (manifest->version == 0 || manifest->min_reader == 0 ||
        manifest->min_reader > manifest->version) {
        return damaged(
            fmt::format("version {} readable from {}", manifest->version, manifest->min_reader));
    }
    // What counts is the oldest reader that the file allows, not its own version. A file of
    // version 5 readable from 3 is accepted by a reader of version 3.
    if (manifest->min_reader > READER_VERSION) {
        return std::unexpected(ProjectError{ProjectError::TooNew{manifest->min_reader}});
    }
    if (!entries.document) {
        return damaged("no document");
    }
    // The document's lists are held to their limits while it is read, so a
    // hostile document never becomes a whole tree.
    auto document = session::document::parse_document_json(
        as_text(*entries.document), manifest->version == 1
                                        ? session::document::StoredForm::BareSession
                                        : session::document::StoredForm::Document);
    if (!document) {
        // from_project_error turns a limit into TooLarge without logging, so the detail is logged
        // here. The other kinds become Damaged, which is logged during that conversion.
        if (document.error().kind == session::document::DocError::Kind::Limit) {
            // As when the document's reader refuses it after parsing.
            base::log::info(DOCUMENT_LOG_TARGET, "a session does not hold together: {}",
                            document.error().fmt());
            return over_limit(fmt::format("document: {}", document.error().message));
        }
        return damaged(fmt::format("document: {}", document.error().message));
    }
    session::package::Package package;
    VANTRO_TRY(take_parts(entries, *manifest, package));
    VANTRO_TRY(take_chunks(entries, *manifest, package));
    // Version 1 stores a bare session as its document. It is wrapped into the present form here,
    // so the code after this point deals with one form only; a failure names 1 as the format it
    // came from.
    if (manifest->version == 1) {
        auto wrapped = session::document::wrap_session_value(std::move(*document));
        if (!wrapped) {
            return std::unexpected(
                ProjectError{ProjectError::Migration{1, std::move(wrapped.error())}});
        }
        document = std::move(*wrapped);
        package.upgraded = 1;
    }
    package.created = manifest->created;
    package.extra = manifest->extra;
    package.foreign = std::move(entries.foreign);
    package.carry =
        session::package::Carry{manifest->version >= 3, manifest->version, manifest->min_reader};
    package.thumbnail = std::move(entries.thumbnail);
    package.document = std::move(*document);
    package.manifest = std::move(*manifest);
    // The manifest was moved in last, because the assignments before it still read its fields.
    return package;
}

std::expected<session::package::Package, ProjectError> read_container(const zip::Source& source,
                                                                      const ReadLimits& limits) {
    auto entries = VANTRO_TRY(collect_entries(source, limits));
    return check_package(std::move(entries), MimetypeRule::Required);
}

std::expected<OpenedProject, OpenError> read_package(const std::filesystem::path& path) {
    auto source = zip::FileSource::open(path);
    if (!source) {
        return std::unexpected(
            OpenError::from_project_error(ProjectError{ProjectError::Io{source.error()}}));
    }
    // Everything below works on a package that has passed the checks, but the document may still
    // not hold together as a whole; from_json finds that out.
    auto package = read_container(*source, ReadLimits::STANDARD);
    if (!package) {
        return std::unexpected(OpenError::from_project_error(package.error()));
    }
    auto document = session::document::Document::from_json(*package);
    if (!document) {
        base::log::info(DOCUMENT_LOG_TARGET, "a session does not hold together: {}",
                        document.error().fmt());
        const bool limit = document.error().kind == session::document::DocError::Kind::Limit;
        return std::unexpected(limit ? OpenError{OpenError::TooLarge{}}
                                     : OpenError{OpenError::Damaged{}});
    }
    package->document = nullptr;
    package->chunks = session::package::ChunkMap();
    // The JSON tree and the chunk map were emptied just above, so the package returned beside the
    // Document no longer holds them. It still brings the other things read from the file, such as
    // foreign entries, extra fields and the thumbnail.
    return OpenedProject{std::move(*document), std::move(*package)};
}

}  // namespace project
