#include "sound/project/reader.hpp"

#include <new>
#include <string_view>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/utf8.hpp"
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
    const std::string_view text = as_text(*bytes);
    if (!base::utf8::is_valid(text) ||
        text.size() < MIMETYPE_PREFIX.size() + MIMETYPE_SUFFIX.size() ||
        !text.starts_with(MIMETYPE_PREFIX) || !text.ends_with(MIMETYPE_SUFFIX)) {
        return not_a_container();
    }
    const std::string_view key = text.substr(
        MIMETYPE_PREFIX.size(), text.size() - MIMETYPE_PREFIX.size() - MIMETYPE_SUFFIX.size());
    if (key != APP_KEY) {
        return std::unexpected(
            ProjectError{ProjectError::WrongFormat{std::string(key), std::string(APP_KEY)}});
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

std::expected<void, ProjectError> take_chunks(CollectedEntries& entries, const Manifest& manifest,
                                              Package& package) {
    for (const auto& [hex, info] : manifest.chunks) {
        const auto hash = base::hash::hex_to_hash(hex);
        if (!hash) {
            return damaged(fmt::format("chunk id {}", quote(hex)));
        }
        const auto found = entries.chunks.find(*hash);
        if (found == entries.chunks.end()) {
            return damaged(fmt::format("chunk {} is missing", hex));
        }
        const CollectedEntries::Chunk& chunk = found->second;
        if (chunk.kind != info.kind || chunk.bytes->size() != info.size) {
            return damaged(fmt::format("chunk {} is not what the manifest says", hex));
        }
        if (base::hash::blake3_bytes(*chunk.bytes) != *hash) {
            return damaged(fmt::format("chunk {} does not match its content", hex));
        }
        package.chunks.insert(*hash, ChunkData{chunk.kind, ChunkBytes(chunk.bytes)});
        if (info.extra.is_object() && !info.extra.empty()) {
            package.chunk_extra.emplace(*hash, info.extra);
        }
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
    CollectedEntries entries;
    std::unordered_set<std::string> seen;
    std::uint64_t total = 0;
    for (std::uint64_t index = 0; index < count; ++index) {
        auto next = directory->next();
        if (!next || !*next) {
            return damaged(next ? "the central directory ends early" : next.error().text);
        }
        const zip::Entry& entry = **next;
        auto reader = zip::EntryReader::open(source, entry);
        if (!reader) {
            return damaged(reader.error().text);
        }
        auto kind = classify_entry_name(entry.name);
        if (!kind) {
            return std::unexpected(std::move(kind.error()));
        }
        if (index == 0 && (kind->kind != EntryClass::Mimetype ||
                           entry.method != static_cast<std::uint16_t>(zip::Method::Stored))) {
            return not_a_container();
        }
        if (!seen.insert(entry.name).second) {
            return damaged(fmt::format("{} twice", quote(entry.name)));
        }
        if (kind->kind == EntryClass::Folder) {
            continue;
        }
        if (auto fits = check_entry_size(entry.name, kind->kind, entry.unpacked_size,
                                         entry.packed_size, limits);
            !fits) {
            return std::unexpected(std::move(fits.error()));
        }
        if (auto fits = add_to_total(total, entry.unpacked_size, limits); !fits) {
            return std::unexpected(std::move(fits.error()));
        }
        auto bytes = read_entry_data(*reader, entry.name, entry.unpacked_size);
        if (!bytes) {
            return std::unexpected(std::move(bytes.error()));
        }
        keep(entries, *kind, entry.name, std::move(*bytes));
    }
    return entries;
}

std::expected<Package, ProjectError> check_package(CollectedEntries entries, MimetypeRule rule) {
    if (rule == MimetypeRule::Required) {
        if (auto mimetype = check_mimetype(entries.mimetype); !mimetype) {
            return std::unexpected(std::move(mimetype.error()));
        }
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
    auto document = parse_strictly(*entries.document);
    if (!document) {
        return damaged(fmt::format("document: {}", document.error()));
    }
    Package package;
    if (auto parts = take_parts(entries, *manifest, package); !parts) {
        return std::unexpected(std::move(parts.error()));
    }
    if (auto chunks = take_chunks(entries, *manifest, package); !chunks) {
        return std::unexpected(std::move(chunks.error()));
    }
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
    auto entries = collect_entries(source, limits);
    if (!entries) {
        return std::unexpected(std::move(entries.error()));
    }
    return check_package(std::move(*entries), MimetypeRule::Required);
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
        base::log::write(
            base::log::Level::Info, DOCUMENT_LOG_TARGET,
            fmt::format("a session does not hold together: {}", document.error().fmt()));
        const bool limit = document.error().kind == document::DocError::Kind::Limit;
        return std::unexpected(limit ? OpenError{OpenError::TooLarge{}}
                                     : OpenError{OpenError::Damaged{}});
    }
    package->document = nullptr;
    package->chunks = ChunkMap();
    return OpenedProject{std::move(*document), std::move(*package)};
}

}  // namespace project
