/*
 * Saves a package as a zip container in such a way that a failed save leaves the old file in
 * place. write_package looks at the target, builds the manifest, turns the package into a list of
 * planned entries and tests that list against the readers' limits, all before a file is created.
 * The entries then go into a temporary file, which is finished, synced and finally put in the
 * target's place, after a backup if one is wanted. The plan points into the package instead of
 * copying it, so the package must stay unchanged until the last entry is written.
 */
#include "sound/project/writer.hpp"

#include "base/expected.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/files.hpp"
#include "base/json.hpp"
#include "base/par.hpp"
#include "sound/project/container_format.hpp"

namespace project {

namespace fs = std::filesystem;
namespace fs_util = base::fs_util;
using base::IoError;

namespace {

std::unexpected<ProjectError> io_failure(IoError error) {
    return std::unexpected(ProjectError{ProjectError::Io{std::move(error)}});
}

// A view of the string's own storage: the string must outlive the span and must not be moved or
// changed meanwhile.
std::span<const std::byte> bytes_of(const std::string& text) {
    return std::as_bytes(std::span(text));
}

// The kept manifest was read from a file when it names a format.
bool was_read(const session::package::Manifest& manifest) {
    return !manifest.format.empty();
}

// Finds out whether the content came from a newer format. Facts set on the package win when they
// say newer; otherwise a manifest that was read from a file is asked. A kept version 5 with
// min_reader 2 gives {true, 5, 2}, and a kept version 2 gives newer = false. Without a read
// manifest the package's own facts are returned as they are.
session::package::Carry carry_of(const session::package::Package& package) {
    if (package.carry.newer || !was_read(package.manifest)) {
        return package.carry;
    }
    const session::package::Manifest& kept = package.manifest;
    return session::package::Carry{kept.version >= 3, kept.version, kept.min_reader};
}

// Takes one of the two whole and does not merge them. An own object with at least one key wins; an
// empty or missing one falls back to what was read. So own {} with kept {"x":1} gives {"x":1}, and
// two values that are not objects give {}.
base::json::Value extra_of(const base::json::Value& own, const base::json::Value& kept) {
    const bool has_own = own.is_object() && !own.empty();
    return has_own ? own : (kept.is_object() ? kept : base::json::Value::object());
}

// One entry as planned before anything is written.
struct Planned {
    std::string name;
    EntryClass kind;
    EntryMethod method;
    // The text is owned by the plan, while chunk, bytes and foreign point into the package. An
    // empty optional is what tells data() to use bytes instead, so it differs from a text of
    // length 0.
    std::optional<std::string> text;                // serialised JSON, the mimetype text
    const session::package::ChunkData* chunk;       // the chunk to load when it is written
    std::span<const std::byte> bytes;               // thumbnail and foreign entries
    const session::package::ForeignEntry* foreign;  // a foreign entry, which may be carried packed

    // The data of an entry that is not a chunk, packed when it is carried.
    std::span<const std::byte> data() const { return text ? bytes_of(*text) : bytes; }

    // Known without loading or packing anything: a chunk states its size, and a foreign entry
    // tells its unpacked size even when its data is still packed.
    std::uint64_t size() const {
        if (chunk != nullptr) {
            return chunk->bytes.size();
        }
        return foreign != nullptr ? foreign->unpacked_size : data().size();
    }
    // For an entry carried in packed form the real packed size is at hand, so its ratio can be
    // tested. For the others the plain size is given, which makes the ratio 1 and lets them pass;
    // pack_entry tests their real ratio once it is known.
    std::uint64_t packed_size() const {
        return foreign != nullptr && foreign->packing ? foreign->data.size() : size();
    }
};

EntryMethod chunk_entry_method(const session::package::ChunkData& chunk) {
    return chunk_method(chunk.kind, chunk.bytes.size()) == zip::Method::Stored ? EntryMethod::Stored
                                                                               : EntryMethod::Zstd;
}

// The order here is the order in the file. The type entry has to be first and stored, as
// read_thumbnail checks exactly that. The braces left empty in the text field stand for "no text",
// so data() takes the bytes of a thumbnail or foreign entry.
std::vector<Planned> plan_entries(const session::package::Package& package,
                                  const session::package::Manifest& manifest) {
    std::vector<Planned> plan;
    plan.push_back({std::string(MIMETYPE_NAME),
                    EntryClass::Mimetype,
                    EntryMethod::Stored,
                    mimetype_text(),
                    nullptr,
                    {},
                    nullptr});
    plan.push_back({std::string(MANIFEST_NAME),
                    EntryClass::Manifest,
                    EntryMethod::Deflate,
                    base::json::to_pretty_text(manifest_to_json(manifest)),
                    nullptr,
                    {},
                    nullptr});
    plan.push_back({std::string(DOCUMENT_NAME),
                    EntryClass::Document,
                    EntryMethod::Deflate,
                    base::json::to_text(package.document),
                    nullptr,
                    {},
                    nullptr});
    // Each part is written as the same compact text that build_manifest measured, so the size in
    // the manifest agrees with the entry.
    for (const auto& [name, value] : package.parts) {
        plan.push_back({part_entry_name(name),
                        EntryClass::Part,
                        EntryMethod::Deflate,
                        base::json::to_text(value),
                        nullptr,
                        {},
                        nullptr});
    }
    // The address of the chunk inside the package is kept, not a copy. Adding or removing chunks
    // before the plan has been written could leave it pointing nowhere.
    for (const auto& [hash, chunk] : package.chunks) {
        plan.push_back({chunk_entry_name(hash, chunk.kind),
                        EntryClass::Chunk,
                        chunk_entry_method(chunk),
                        {},
                        &chunk,
                        {},
                        nullptr});
    }
    if (package.thumbnail) {
        plan.push_back({std::string(THUMBNAIL_NAME),
                        EntryClass::Thumbnail,
                        EntryMethod::Stored,
                        {},
                        nullptr,
                        *package.thumbnail,
                        nullptr});
    }
    for (const auto& [name, entry] : package.foreign) {
        const auto kind = classify_entry_name(name);
        // Names that belong to the container's own layout, and names that classify as nothing, are
        // left out without an error. Without this a foreign "manifest.json" would meet the real
        // one, and the archive refuses duplicate names.
        if (kind && kind->kind == EntryClass::Foreign) {
            plan.push_back(
                {name, EntryClass::Foreign, EntryMethod::Deflate, {}, nullptr, entry.data, &entry});
        }
    }
    return plan;
}

// The readers' limits, tested on the plan: what this writes can be read.
std::expected<void, ProjectError> check_plan(const std::vector<Planned>& plan) {
    const ReadLimits& limits = ReadLimits::STANDARD;
    if (plan.size() > limits.entries) {
        return std::unexpected(
            ProjectError{ProjectError::Limit{fmt::format("{} entries", plan.size())}});
    }
    // The running sum is kept across the loop, so entries that are each small enough can still
    // fail together: five chunks of 2000000000 bytes do.
    std::uint64_t total = 0;
    for (const Planned& entry : plan) {
        const std::uint64_t size = entry.size();
        if (auto fits = check_entry_size(entry.name, entry.kind, size, entry.packed_size(), limits);
            !fits) {
            return fits;
        }
        if (auto fits = add_to_total(total, size, limits); !fits) {
            return fits;
        }
    }
    return {};
}

// A chunk loaded and packed, waiting for its turn to be written.
struct PackedChunk {
    // Kept beside the packed form because the archive needs both. When the method is stored,
    // packed holds no bytes and these are what is written, so they must live until the entry has
    // been added.
    session::package::SharedBytes bytes;
    std::expected<zip::Packed, ProjectError> packed;
};

std::expected<zip::Packed, ProjectError> pack_entry(EntryMethod method,
                                                    std::span<const std::byte> bytes);

std::expected<void, ProjectError> add_packed(zip::Writer& archive, std::string_view name,
                                             const zip::Packed& packed,
                                             std::span<const std::byte> bytes) {
    if (auto added = archive.add(name, packed, bytes); !added) {
        return io_failure(std::move(added.error()));
    }
    return {};
}

// A foreign entry as it was packed in the file it was read from.
std::expected<void, ProjectError> write_carried(zip::Writer& archive, std::string_view name,
                                                const session::package::ForeignEntry& entry) {
    const auto method = static_cast<zip::Method>(entry.packing->method);
    zip::Packed packed{method, entry.packing->crc32, entry.unpacked_size, {}};
    // A stored entry leaves the packed bytes empty, the same form pack_entry uses, and its data
    // then reaches the archive through the last argument.
    if (method != zip::Method::Stored) {
        packed.bytes = entry.data;
    }
    return add_packed(archive, name, packed, entry.data);
}

// Chunks are made and packed on the pool, a few per thread at a time, and
// written in their order; the others one by one.
std::expected<void, ProjectError> write_entries(zip::Writer& archive,
                                                const std::vector<Planned>& plan) {
    // Bounds the memory in use: with 8 threads at most 16 chunks are loaded at the same time,
    // however many the package has.
    const std::size_t window = 2 * base::par::thread_count();
    // The header has no step because each branch moves first on by itself, by one entry or by a
    // whole run of chunks.
    for (std::size_t first = 0; first < plan.size();) {
        const Planned& entry = plan[first];
        // Has to come before the test for a missing chunk. A carried entry has no chunk either,
        // and would otherwise be treated as plain data and have its packed bytes packed a second
        // time.
        if (entry.foreign != nullptr && entry.foreign->packing) {
            VANTRO_TRY(write_carried(archive, entry.name, *entry.foreign));
            ++first;
            continue;
        }
        if (entry.chunk == nullptr) {
            auto written = write_entry(archive, entry.name, entry.method, entry.data());
            if (!written) {
                return written;
            }
            ++first;
            continue;
        }
        std::size_t last = first;
        // Collects neighbouring chunks up to the window. With a window of 16, forty chunks are
        // handled as runs of 16, 16 and 8.
        while (last < plan.size() && plan[last].chunk != nullptr && last - first < window) {
            ++last;
        }
        // One slot per chunk of the run. The vector belongs to this pass of the loop, so the bytes
        // of one run are freed before the next is loaded.
        std::vector<PackedChunk> packed(last - first);
        // Each index writes to its own slot, so the threads need no lock. The archive is not
        // touched here, because its entries must follow one another in a single stream.
        base::par::for_each(first, last, [&](std::size_t index) {
            PackedChunk& chunk = packed[index - first];
            chunk.bytes = plan[index].chunk->bytes.load();
            chunk.packed = pack_entry(plan[index].method, *chunk.bytes);
        });
        // Goes in plan order whatever order the threads finished in, so the same package gives the
        // same sequence of entries, and of several failures the first in the plan is reported.
        for (std::size_t index = first; index < last; ++index) {
            const PackedChunk& chunk = packed[index - first];
            if (!chunk.packed) {
                return std::unexpected(chunk.packed.error());
            }
            if (auto added = add_packed(archive, plan[index].name, *chunk.packed, *chunk.bytes);
                !added) {
                return added;
            }
        }
        first = last;
    }
    return {};
}

std::expected<zip::Packed, ProjectError> pack_entry(EntryMethod method,
                                                    std::span<const std::byte> bytes) {
    constexpr zip::Method methods[] = {zip::Method::Stored, zip::Method::Deflate,
                                       zip::Method::Zstd};
    // Both tables are indexed by the value of EntryMethod, so they must follow the order of its
    // enumerators and change together with it.
    constexpr int levels[] = {0, DEFLATE_LEVEL, ZSTD_LEVEL};
    const auto index = static_cast<std::size_t>(method);
    auto packed = zip::pack(methods[index], levels[index], bytes);
    if (!packed) {
        return io_failure(std::move(packed.error()));
    }
    // Data such as long silence can pack so well that the readers would take the entry for a
    // harmful one. It is then stored instead: the packed bytes are dropped, while the checksum and
    // unpacked size stay right because they describe the plain data.
    if (packed->method != zip::Method::Stored &&
        breaks_ratio(bytes.size(), packed->bytes.size(), ReadLimits::STANDARD)) {
        packed->method = zip::Method::Stored;
        packed->bytes = {};
    }
    return std::move(*packed);
}

// Copies from the current position of one descriptor to the other in pieces of up to 1 MiB, so the
// size of the file does not matter. A read stopped by a signal is tried again, and 0 means the
// end. Negative results are dealt with before the count is turned into an unsigned size.
std::expected<void, IoError> copy_contents(int from, int to) {
    std::vector<std::byte> buffer(1 << 20);
    while (true) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::unexpected(IoError::last());
        }
        if (got == 0) {
            return {};
        }
        VANTRO_TRY(fs_util::write_all(
            to, std::span<const std::byte>(buffer.data(), static_cast<std::size_t>(got))));
    }
}

}  // namespace

std::expected<fs_util::SaveTarget, ProjectError> look_at_target(const fs::path& given) {
    auto target = fs_util::find_save_target(given);
    if (!target) {
        return io_failure(std::move(target.error()));
    }
    // 0222 are the write bits of owner, group and others: mode 0440 leaves 0 and is refused, 0644
    // leaves 0200 and passes. The test is needed because putting a new file in the place of an old
    // one takes write permission on the folder, not on the file, so the system would not object.
    if (target->was == fs_util::TargetWas::Present && (target->mode & 0222) == 0) {
        return io_failure(IoError::of(std::errc::permission_denied, "the file is read-only"));
    }
    return std::move(*target);
}

// Works on the package alone: no chunk is loaded and no file is touched, so an error here costs
// nothing. The package's own values come first, then those of the manifest it was read with.
std::expected<session::package::Manifest, ProjectError> build_manifest(
    const session::package::Package& package, std::int64_t save_time) {
    const session::package::Manifest& kept = package.manifest;
    session::package::Manifest manifest;
    manifest.format = std::string(APP_KEY);
    manifest.app_version = std::string(APP_VERSION);
    // An explicit creation time wins, then that of a manifest that was read, and a new file gets
    // the save time. The time of the last save is replaced each time.
    manifest.created = package.created.value_or(was_read(kept) ? kept.created : save_time);
    manifest.modified = save_time;
    const session::package::Carry carry = carry_of(package);
    const bool newer = carry.newer && carry.version >= 3;
    // A later format is kept so that a file does not claim to be older than its content. {true, 5,
    // 2} gives version 5 with this program's own reader version, {true, 4, 3} gives 4 and 3, and a
    // version below 3 falls back to FORMAT_VERSION even when newer is set.
    manifest.version = newer ? carry.version : FORMAT_VERSION;
    manifest.min_reader = newer && carry.min_reader >= 3 ? carry.min_reader : READER_VERSION;
    for (const auto& [name, value] : package.parts) {
        // Tested before the name is used to form an entry name, so the plan can rely on it.
        if (!is_part_name(name)) {
            return std::unexpected(
                ProjectError{ProjectError::Damaged{fmt::format("bad part name {}", quote(name))}});
        }
        const auto own = package.part_extra.find(name);
        const auto read = kept.parts.find(name);
        session::package::PartInfo info;
        info.size = base::json::to_text(value).size();
        // Either argument may be a temporary that ends with this statement; extra_of returns a
        // value of its own, so nothing is left pointing at it.
        info.extra = extra_of(own == package.part_extra.end() ? base::json::Value() : own->second,
                              read == kept.parts.end() ? base::json::Value() : read->second.extra);
        manifest.parts.emplace(name, std::move(info));
    }
    for (const auto& [hash, chunk] : package.chunks) {
        const std::string hex = base::hash::hash_to_hex(hash);
        const auto own = package.chunk_extra.find(hash);
        // The package keys its chunks by hash and the manifest by the hash in hex, so the two
        // lookups need different keys for the same chunk.
        const auto read = kept.chunks.find(hex);
        session::package::ChunkInfo info;
        info.kind = chunk.kind;
        info.size = chunk.bytes.size();
        info.extra = extra_of(own == package.chunk_extra.end() ? base::json::Value() : own->second,
                              read == kept.chunks.end() ? base::json::Value() : read->second.extra);
        manifest.chunks.emplace(hex, std::move(info));
    }
    if (package.thumbnail) {
        manifest.thumbnail = std::string(THUMBNAIL_NAME);
    }
    manifest.extra = extra_of(package.extra, kept.extra);
    return manifest;
}

// Packs and writes in one step on the calling thread. The bytes must stay valid for the whole
// call, as a stored entry is written straight from them.
std::expected<void, ProjectError> write_entry(zip::Writer& archive, std::string_view name,
                                              EntryMethod method,
                                              std::span<const std::byte> bytes) {
    auto packed = VANTRO_TRY(pack_entry(method, bytes));
    return add_packed(archive, name, packed, bytes);
}

std::expected<void, ProjectError> copy_backup(const fs::path& target, const fs::path& backup) {
    auto source = fs_util::open_regular_file(target);
    if (!source) {
        return io_failure(std::move(source.error()));
    }
    struct stat facts{};
    // Asks the open descriptor and not the path, so the mode belongs to the very file whose bytes
    // are copied, even if the path has come to name another one.
    if (::fstat(source->get(), &facts) != 0) {
        return io_failure(IoError::last());
    }
    // The temporary copy is made in the backup's own folder, so that moving it into place stays
    // within one file system.
    const fs::path folder = backup.parent_path();
    auto copy = fs_util::TempFile::create_in(folder, facts.st_mode & 07777);
    if (!copy) {
        return io_failure(std::move(copy.error()));
    }
    if (auto copied = copy_contents(source->get(), copy->fd()); !copied) {
        return io_failure(std::move(copied.error()));
    }
    // Sets the mode again, because the process mask can take bits away when a file is created:
    // 0664 under a mask of 022 becomes 0644. 07777 keeps the permission bits and the three special
    // ones, and drops the file type.
    if (::fchmod(copy->fd(), facts.st_mode & 07777) != 0) {
        return io_failure(IoError::last());
    }
    if (auto synced = copy->sync(); !synced) {
        return io_failure(std::move(synced.error()));
    }
    if (auto replaced = copy->replace(backup, fs_util::TargetWas::Absent); !replaced) {
        return io_failure(std::move(replaced.error()));
    }
    return {};
}

// The package is taken by value because the plan points into it; this copy lives until the last
// entry has been written. Errors found before the temporary file is created leave the folder
// untouched.
std::expected<void, ProjectError> write_package(const fs::path& given,
                                                session::package::Package package, Backup backup) {
    // Read once, so a new file gets exactly the same creation and modification time.
    const auto save_time = static_cast<std::int64_t>(fs_util::unix_time_now());
    auto target = VANTRO_TRY(look_at_target(given));
    auto manifest = VANTRO_TRY(build_manifest(package, save_time));
    const std::vector<Planned> plan = plan_entries(package, manifest);
    // Tested before the temporary file is made and before any chunk is loaded, so a package that
    // is too large is refused at once.
    if (auto fits = check_plan(plan); !fits) {
        return fits;
    }
    // The new content has the target's mode (and group) from the start.
    const fs_util::SaveTarget& save = target;
    auto file = fs_util::TempFile::create_for(save);
    if (!file) {
        return io_failure(std::move(file.error()));
    }
    // The writer sends its bytes through a reference to file. It is declared after file and is
    // therefore destroyed first.
    zip::Writer archive(
        [&file](std::span<const std::byte> bytes) { return file->write_all(bytes); });
    if (auto written = write_entries(archive, plan); !written) {
        return written;
    }
    // Writes the central directory and the end record. Without them the entries are all there, but
    // a reader finds no archive.
    if (auto finished = archive.finish(); !finished) {
        return io_failure(std::move(finished.error()));
    }
    // The data must be on the disk before the file takes over the target's name. Otherwise a crash
    // soon after could leave the new name with incomplete content and the old file gone.
    if (auto synced = file->sync(); !synced) {
        return io_failure(std::move(synced.error()));
    }
    // Made only once the new file is complete, so a failed write does not disturb an earlier
    // backup. If the backup itself fails, the save stops here and the target keeps its old
    // content.
    if (save.was == fs_util::TargetWas::Present && backup == Backup::Yes) {
        if (auto copied = copy_backup(target.path, fs_util::backup_path(target.path)); !copied) {
            return copied;
        }
    }
    // The last step that can fail, and the first one that changes the target. The path is the one
    // look_at_target found, so a link that was given stays a link and the file behind it is
    // replaced.
    if (auto replaced = file->replace(target.path, save.was); !replaced) {
        return io_failure(std::move(replaced.error()));
    }
    return {};
}

}  // namespace project
