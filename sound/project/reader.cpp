#include "sound/project/reader.hpp"

#include "base/expected.hpp"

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

std::string_view as_text(const std::vector<std::byte>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void keep(CollectedEntries& entries, const EntryName& kind, std::string name,
          std::vector<std::byte> bytes) {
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
            entries.foreign.insert_or_assign(std::move(name), std::move(bytes));
            break;
        case EntryClass::Folder:
            break;
    }
}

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

std::expected<void, ProjectError> take_parts(CollectedEntries& entries, const Manifest& manifest,
                                             Package& package) {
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
        if (info.extra.is_object() && !info.extra.empty()) {
            package.part_extra.emplace(name, info.extra);
        }
    }
    return {};
}

// The hashes of the chunks are worked out on the pool; the failures are
// told in the order of the manifest's keys all the same.
std::expected<void, ProjectError> take_chunks(CollectedEntries& entries, const Manifest& manifest,
                                              Package& package) {
    struct Listed {
        const std::string* hex;
        const ChunkInfo* info;
        base::hash::Hash hash;
        const CollectedEntries::Chunk* chunk;
        bool matches = false;
    };
    std::vector<Listed> listed;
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
        if (chunk.kind != info.kind || chunk.bytes->size() != info.size) {
            failure = ProjectError{
                ProjectError::Damaged{fmt::format("chunk {} is not what the manifest says", hex)}};
            break;
        }
        listed.push_back({&hex, &info, *hash, &chunk});
    }
    base::par::for_each(0, listed.size(), [&listed](std::size_t i) {
        listed[i].matches = base::hash::blake3_bytes(*listed[i].chunk->bytes) == listed[i].hash;
    });
    for (const Listed& chunk : listed) {
        if (!chunk.matches) {
            return damaged(fmt::format("chunk {} does not match its content", *chunk.hex));
        }
        package.chunks.insert(chunk.hash,
                              ChunkData{chunk.chunk->kind, ChunkBytes(chunk.chunk->bytes)});
        if (chunk.info->extra.is_object() && !chunk.info->extra.empty()) {
            package.chunk_extra.emplace(chunk.hash, chunk.info->extra);
        }
    }
    if (failure) {
        return std::unexpected(std::move(*failure));
    }
    return {};
}

}  // namespace

std::expected<std::vector<std::byte>, ProjectError> read_entry_data(zip::EntryReader& reader,
                                                                    std::string_view name,
                                                                    std::uint64_t size) {
    std::vector<std::byte> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return over_limit(fmt::format("{} does not fit in memory", quote(name)));
    } catch (const std::length_error&) {
        return over_limit(fmt::format("{} does not fit in memory", quote(name)));
    }
    std::size_t filled = 0;
    std::byte extra{};
    while (true) {
        const bool full = filled == bytes.size();
        auto got = reader.read(full ? std::span(&extra, 1) : std::span(bytes).subspan(filled));
        if (!got) {
            return damaged(fmt::format("{}: {}", quote(name), got.error().text));
        }
        if (*got == 0) {
            break;
        }
        if (full) {
            return damaged(fmt::format("{} is not the size it claims", quote(name)));
        }
        filled += *got;
    }
    if (filled != bytes.size()) {
        return damaged(fmt::format("{} is not the size it claims", quote(name)));
    }
    return bytes;
}

namespace {

// A chunk entry whose checks passed, read on the pool with a few others.
struct PendingRead {
    zip::EntryReader reader;
    zip::Entry entry;
    EntryName kind;
    std::expected<std::vector<std::byte>, ProjectError> bytes{};
};

// Reads the chunks of one directory record after the other, the data of a
// few at a time on the pool. A failure is the first in entry order, as if
// every entry had been read in turn.
class Collector {
public:
    Collector(const zip::Source& source, const ReadLimits& limits)
        : source_(source), limits_(limits), window_(2 * base::par::thread_count()) {}

    std::expected<void, ProjectError> take(std::uint64_t index, const zip::Entry& entry) {
        auto taken = check_and_read(index, entry);
        if (!taken) {
            return fail_after_pending(std::move(taken.error()));
        }
        return pending_.size() >= window_ ? read_pending() : std::expected<void, ProjectError>{};
    }

    std::expected<CollectedEntries, ProjectError> finish() {
        VANTRO_TRY(read_pending());
        return std::move(entries_);
    }

    std::unexpected<ProjectError> fail_after_pending(ProjectError error) {
        VANTRO_TRY(read_pending());
        return std::unexpected(std::move(error));
    }

private:
    std::expected<void, ProjectError> check_and_read(std::uint64_t index, const zip::Entry& entry) {
        auto reader = zip::EntryReader::open(source_, entry);
        if (!reader) {
            return damaged(reader.error().text);
        }
        auto kind = VANTRO_TRY(classify_entry_name(entry.name));
        if (index == 0 && (kind.kind != EntryClass::Mimetype ||
                           entry.method != static_cast<std::uint16_t>(zip::Method::Stored))) {
            return not_a_container();
        }
        if (!seen_.insert(entry.name).second) {
            return damaged(fmt::format("{} twice", quote(entry.name)));
        }
        if (kind.kind == EntryClass::Folder) {
            return {};
        }
        if (auto fits = check_entry_size(entry.name, kind.kind, entry.unpacked_size,
                                         entry.packed_size, limits_);
            !fits) {
            return fits;
        }
        if (auto fits = add_to_total(total_, entry.unpacked_size, limits_); !fits) {
            return fits;
        }
        if (kind.kind == EntryClass::Chunk) {
            pending_.push_back(PendingRead{std::move(*reader), entry, std::move(kind)});
            return {};
        }
        auto bytes = VANTRO_TRY(read_entry_data(*reader, entry.name, entry.unpacked_size));
        keep(entries_, kind, entry.name, std::move(bytes));
        return {};
    }

    std::expected<void, ProjectError> read_pending() {
        std::vector<PendingRead> pending = std::exchange(pending_, {});
        base::par::for_each(0, pending.size(), [&pending](std::size_t i) {
            PendingRead& read = pending[i];
            read.bytes = read_entry_data(read.reader, read.entry.name, read.entry.unpacked_size);
        });
        for (PendingRead& read : pending) {
            if (!read.bytes) {
                return std::unexpected(std::move(read.bytes.error()));
            }
            keep(entries_, read.kind, read.entry.name, std::move(*read.bytes));
        }
        return {};
    }

    const zip::Source& source_;
    const ReadLimits& limits_;
    std::size_t window_;
    CollectedEntries entries_;
    std::unordered_set<std::string> seen_;
    std::uint64_t total_ = 0;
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
    if (count == 0) {
        return not_a_container();
    }
    if (count > limits.entries) {
        return over_limit(fmt::format("{} entries", count));
    }
    Collector collector(source, limits);
    for (std::uint64_t index = 0; index < count; ++index) {
        auto next = directory->next();
        if (!next || !*next) {
            return collector.fail_after_pending(ProjectError{ProjectError::Damaged{
                next ? "the central directory ends early" : next.error().text}});
        }
        VANTRO_TRY(collector.take(index, **next));
    }
    return collector.finish();
}

std::expected<Package, ProjectError> check_package(CollectedEntries entries, MimetypeRule rule) {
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
    if (manifest->version == 0 || manifest->min_reader == 0 ||
        manifest->min_reader > manifest->version) {
        return damaged(
            fmt::format("version {} readable from {}", manifest->version, manifest->min_reader));
    }
    if (manifest->min_reader > READER_VERSION) {
        return std::unexpected(ProjectError{ProjectError::TooNew{manifest->min_reader}});
    }
    if (!entries.document) {
        return damaged("no document");
    }
    // The document's lists are held to their limits while it is read, so a
    // hostile document never becomes a whole tree.
    auto document = document::parse_document_json(
        as_text(*entries.document), manifest->version == 1 ? document::StoredForm::BareSession
                                                           : document::StoredForm::Document);
    if (!document) {
        if (document.error().kind == document::DocError::Kind::Limit) {
            // As when the document's reader refuses it after parsing.
            base::log::info(DOCUMENT_LOG_TARGET, "a session does not hold together: {}",
                            document.error().fmt());
            return over_limit(fmt::format("document: {}", document.error().message));
        }
        return damaged(fmt::format("document: {}", document.error().message));
    }
    Package package;
    VANTRO_TRY(take_parts(entries, *manifest, package));
    VANTRO_TRY(take_chunks(entries, *manifest, package));
    if (manifest->version == 1) {
        auto wrapped = document::wrap_session_value(std::move(*document));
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
    package.carry = Carry{manifest->version >= 3, manifest->version, manifest->min_reader};
    package.thumbnail = std::move(entries.thumbnail);
    package.document = std::move(*document);
    package.manifest = std::move(*manifest);
    return package;
}

std::expected<Package, ProjectError> read_container(const zip::Source& source,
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
    auto package = read_container(*source, ReadLimits::STANDARD);
    if (!package) {
        return std::unexpected(OpenError::from_project_error(package.error()));
    }
    auto document = document::Document::from_json(*package);
    if (!document) {
        base::log::info(DOCUMENT_LOG_TARGET, "a session does not hold together: {}",
                        document.error().fmt());
        const bool limit = document.error().kind == document::DocError::Kind::Limit;
        return std::unexpected(limit ? OpenError{OpenError::TooLarge{}}
                                     : OpenError{OpenError::Damaged{}});
    }
    package->document = nullptr;
    package->chunks = ChunkMap();
    return OpenedProject{std::move(*document), std::move(*package)};
}

}  // namespace project
