/*
 * Keeps a document's autosave state as a folder with one JSON state file and one file per chunk,
 * and turns such a folder back into a document. open_in makes the folder and lists the chunk files
 * already there; write_state adds the missing ones, replaces the state file and removes unused
 * chunks, keeping that list in step. read_state goes the other way, through collect_state, the
 * container's package check and the document conversion. Tags and carried chunks travel in a part
 * of their own, which add_carried_part has to add before write_state runs.
 */
#include "sound/project/journal/state_folder.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "base/expected.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "sound/project/container_format.hpp"
#include "sound/project/journal/recovery_session.hpp"
#include "sound/project/reader.hpp"
#include "sound/project/writer.hpp"

namespace project::journal {

namespace fs = std::filesystem;
namespace json = base::json;
namespace fs_util = base::fs_util;
using project::ProjectError;

namespace {

// What a state folder may hold, in the figures of a project file: the state
// file holds what the manifest, document and part entries would.
struct StateLimits {
    std::uint64_t state_file;
    std::uint64_t chunks;
    std::uint64_t chunk_file;
    // Tested against the sizes the manifest states, which collect_state sums before it reads the
    // chunk files.
    std::uint64_t chunk_total;
};

const StateLimits STATE_LIMITS = {
    .state_file = project::ReadLimits::STANDARD.manifest + project::ReadLimits::STANDARD.document +
                  project::ReadLimits::STANDARD.part,
    .chunks = project::ReadLimits::STANDARD.entries,
    .chunk_file = project::ReadLimits::STANDARD.chunk,
    .chunk_total = project::ReadLimits::STANDARD.total,
};

// Both caps are applied by carried_chunks when a state is read. Exactly 8 chunks or exactly
// 16777216 bytes are still taken whole.
constexpr std::size_t CARRIED_CHUNKS_MAX = 8;
constexpr std::uint64_t CARRIED_BYTES_MAX = 16777216;
constexpr std::string_view CARRIED_IDS[] = {"bext", "iXML"};
// The order has to match the text array in add_carried_part, which pairs the two by index.
// read_state looks up the same names.
constexpr std::string_view TAG_KEYS[] = {"title", "artist", "album", "comment"};

std::unexpected<ProjectError> io_failure(base::IoError error) {
    return std::unexpected(ProjectError{ProjectError::Io{std::move(error)}});
}

std::unexpected<ProjectError> damaged(std::string text) {
    return std::unexpected(ProjectError{ProjectError::Damaged{std::move(text)}});
}

std::unexpected<ProjectError> over_limit(std::string text) {
    return std::unexpected(ProjectError{ProjectError::Limit{std::move(text)}});
}

std::span<const std::byte> as_bytes(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

std::vector<std::byte> to_byte_vector(std::string_view text) {
    auto bytes = as_bytes(text);
    return {bytes.begin(), bytes.end()};
}

// The name carries both hash and kind, so the same bytes under two kinds get two files. open_in
// gets both back from the name through classify_entry_name.
std::string chunk_file_name(const base::hash::Hash& hash, std::string_view kind) {
    return fmt::format("{}.{}", base::hash::HexHash{hash}, kind);
}

// Writes `bytes` as the new content of `target` through a temporary sibling,
// flushed before it replaces the target; a link's file is replaced, not the
// link. The target keeps its old content after any failure.
std::expected<void, ProjectError> write_out_of_place(const fs::path& given,
                                                     std::span<const std::byte> bytes) {
    auto target = VANTRO_TRY(project::look_at_target(given));
    auto file = fs_util::TempFile::create_for(target);
    if (!file) {
        return io_failure(std::move(file.error()));
    }
    if (auto written = file->write_all(bytes); !written) {
        return io_failure(std::move(written.error()));
    }
    // Were the target replaced before the flush, a power cut could leave its name on content that
    // never reached the disk.
    if (auto synced = file->sync(); !synced) {
        return io_failure(std::move(synced.error()));
    }
    if (auto replaced = file->replace(target.path, target.was); !replaced) {
        return io_failure(std::move(replaced.error()));
    }
    return {};
}

// A whole file within `limit`; a larger one is over a limit, not unreadable.
std::expected<std::vector<std::byte>, ProjectError> read_bounded(const fs::path& path,
                                                                 std::uint64_t limit) {
    auto bytes = fs_util::read_limited(path, limit);
    if (bytes) {
        return std::move(*bytes);
    }
    if (bytes.error().code == std::errc::file_too_large) {
        std::string text = bytes.error().message();
        // Cut off when present, so that the error holds just what was exceeded, like the "{}
        // chunks" text in collect_state.
        constexpr std::string_view prefix = "over a limit: ";
        if (text.starts_with(prefix)) {
            text.erase(0, prefix.size());
        }
        return over_limit(std::move(text));
    }
    return io_failure(std::move(bytes.error()));
}

json::Value state_record(const session::package::Manifest& manifest,
                         const session::package::Package& package) {
    // Starts as an object so that a package without parts is written as {} and not as null, which
    // parse_state would refuse.
    json::Value parts = json::Value::object();
    for (const auto& [name, value] : package.parts) {  // a std::map: names in byte order
        parts[name] = value;
    }
    json::Value state = json::Value::object();
    state["manifest"] = project::manifest_to_json(manifest);
    state["document"] = package.document;
    state["parts"] = std::move(parts);
    return state;
}

// Has to run after the new state file is in place, because until then the old one on disk may
// still name these chunks.
void forget_unused_chunks(StateFolder& folder, const session::package::Package& package) {
    const fs::path chunks_dir = folder.dir / CHUNKS_FOLDER_NAME;
    for (auto it = folder.chunks.begin(); it != folder.chunks.end();) {
        const auto* used = package.chunks.get(it->first);
        // A chunk that kept its hash but changed its kind counts as unused here, since its file
        // name differs.
        if (used != nullptr && used->kind == it->second) {
            ++it;
            continue;
        }
        // A failed removal is ignored and the key leaves the list all the same. If the chunk is
        // needed again, write_state writes its file anew.
        std::error_code ignored;
        fs::remove(chunks_dir / chunk_file_name(it->first, it->second), ignored);
        it = folder.chunks.erase(it);
    }
}

// --- reading ---------------------------------------------------------------

struct StateValues {
    json::Value manifest;
    json::Value document;
    // An object by default because the parts may be left out of a state; a null would fail the map
    // test in parse_state.
    json::Value parts = json::Value::object();
};

// Takes the positional form: manifest, document and, if present, parts. Two items give empty
// parts, while one or four are refused. The items are moved out of the caller's array.
std::expected<StateValues, std::string> state_from_array(json::Value& array) {
    auto& items = array.get_ref<json::Value::array_t&>();
    if (items.size() < 2 || items.size() > 3) {
        return std::unexpected(
            json::wrong_length(items.size(), "struct State with 3 elements").message);
    }
    StateValues state{std::move(items[0]), std::move(items[1])};
    if (items.size() == 3) {
        state.parts = std::move(items[2]);
    }
    return state;
}

// The parsed tree holds each name once (a repeated one with its last value).
std::expected<StateValues, std::string> state_from_object(json::Value& object) {
    // Looked up first, so an object lacking both required names reports the manifest. Unknown
    // names are ignored.
    auto manifest = object.find("manifest");
    if (manifest == object.end()) {
        return std::unexpected(json::missing_key("manifest").message);
    }
    auto document = object.find("document");
    if (document == object.end()) {
        return std::unexpected(json::missing_key("document").message);
    }
    StateValues state{std::move(*manifest), std::move(*document)};
    if (auto parts = object.find("parts"); parts != object.end()) {
        state.parts = std::move(*parts);
    }
    return state;
}

// Accepts a state as an array or an object. The manifest and the parts have to be objects, while
// the document is passed on here with whatever JSON type it has.
std::expected<StateValues, std::string> parse_state(const std::vector<std::byte>& bytes) {
    auto value = json::parse({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (!value) {
        return std::unexpected(std::move(value.error().message));
    }
    std::expected<StateValues, std::string> state;
    if (value->is_array()) {
        state = state_from_array(*value);
    } else if (value->is_object()) {
        state = state_from_object(*value);
    } else {
        return std::unexpected(json::wrong_type(*value, "struct State").message);
    }
    if (state && !state->manifest.is_object()) {
        return std::unexpected(json::wrong_type(state->manifest, "struct Manifest").message);
    }
    if (state && !state->parts.is_object()) {
        return std::unexpected(json::wrong_type(state->parts, "a map").message);
    }
    return state;
}

// Gathers the folder into the same CollectedEntries that a container yields, so that check_package
// can judge both. The manifest decides which chunk files are read; others in the folder are passed
// over.
std::expected<project::CollectedEntries, ProjectError> collect_state(const fs::path& dir) {
    auto bytes = VANTRO_TRY(read_bounded(dir / STATE_FILE_NAME, STATE_LIMITS.state_file));
    auto state = parse_state(bytes);
    if (!state) {
        return damaged(fmt::format("journal state: {}", state.error()));
    }
    // Turned back into text because parse_manifest reads text. The same text becomes the manifest
    // entry, so both uses see equal content.
    const std::string manifest_text = json::to_text(state->manifest);
    auto manifest = project::parse_manifest(manifest_text);
    if (!manifest) {
        return damaged(fmt::format("journal state: {}", manifest.error()));
    }
    // Tested before the loop, so that an overlong list opens no chunk files.
    if (manifest->chunks.size() > STATE_LIMITS.chunks) {
        return over_limit(fmt::format("{} chunks", manifest->chunks.size()));
    }
    project::CollectedEntries entries;
    entries.manifest = to_byte_vector(manifest_text);
    entries.document = to_byte_vector(json::to_text(state->document));
    for (const auto& [name, value] : state->parts.items()) {
        if (!project::is_part_name(name)) {
            return damaged(fmt::format("part name {}", project::quote(name)));
        }
        entries.parts[name] = to_byte_vector(json::to_text(value));
    }
    std::uint64_t total = 0;
    for (const auto& [key, info] : manifest->chunks) {
        auto hash = base::hash::hex_to_hash(key);
        if (!hash) {
            return damaged(fmt::format("chunk id {}", project::quote(key)));
        }
        // The kind becomes part of a file name: nothing may lead out of "chunks".
        if (!project::is_chunk_kind(info.kind)) {
            return damaged(fmt::format("bad chunk kind {}", project::quote(info.kind)));
        }
        // Counted before the file is read, so that memory stays within the total.
        total = info.size > std::numeric_limits<std::uint64_t>::max() - total
                    ? std::numeric_limits<std::uint64_t>::max()
                    : total + info.size;
        // The sum saturates. With a total of 10 and a stated size of 2^64 - 5, a plain sum would
        // wrap round to 5 and slip under the cap.
        if (total > STATE_LIMITS.chunk_total) {
            return over_limit(fmt::format("{} bytes of chunks", total));
        }
        const fs::path path = dir / CHUNKS_FOLDER_NAME / chunk_file_name(*hash, info.kind);
        // Reads no more than the stated size. If that is 100 and within the chunk cap, a file of
        // 120 bytes fails here as over a limit, while one of 80 bytes is read and then found
        // damaged by the length test.
        auto chunk = VANTRO_TRY(read_bounded(path, std::min(info.size, STATE_LIMITS.chunk_file)));
        if (chunk.size() != info.size) {
            return damaged(
                fmt::format("chunk {} is {} bytes, not {}", key, chunk.size(), info.size));
        }
        entries.chunks.emplace(
            *hash,
            project::CollectedEntries::Chunk{
                info.kind, std::make_shared<const std::vector<std::byte>>(std::move(chunk))});
    }
    return entries;
}

// Gives an empty string for a non-object, a missing name or a value that is not a string, so an
// odd tag is dropped without failing the recovery.
std::string text_member(const json::Value& object, std::string_view key) {
    if (!object.is_object()) {
        return {};
    }
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return {};
    }
    return std::string(base::utf8::first_chars(found->get_ref<const std::string&>(),
                                               session::document::TAG_CHARS));
}

// Resolves the hashes of the list to bytes in the chunk map. Unsuitable items are skipped one by
// one, but passing a cap ends the whole list.
std::vector<CarriedChunk> carried_chunks(const json::Value& list,
                                         const session::package::ChunkMap& chunks) {
    std::vector<CarriedChunk> taken;
    if (!list.is_array()) {
        return taken;
    }
    std::uint64_t total = 0;
    for (const auto& item : list) {
        // Presence is tested before the lookups because indexing a const JSON object by an absent
        // name is not allowed.
        if (!item.is_object() || !item.contains("id") || !item.contains("data") ||
            !item["id"].is_string() || !item["data"].is_string()) {
            continue;
        }
        const auto& id = item["id"].get_ref<const std::string&>();
        if (std::ranges::find(CARRIED_IDS, id) == std::end(CARRIED_IDS)) {
            continue;
        }
        auto hash = base::hash::hex_to_hash(item["data"].get_ref<const std::string&>());
        const auto* chunk = hash ? chunks.get(*hash) : nullptr;
        // The kind is compared too, so an item whose hash belongs to some other sort of chunk is
        // skipped.
        if (chunk == nullptr || chunk->kind != CARRIED_KIND) {
            continue;
        }
        // Added before the bytes are loaded. Items of 10485760 and 7340032 bytes make 17825792,
        // over the cap, so the first is kept and the list ends there, even if a later item would
        // fit.
        total += chunk->bytes.size();
        if (total > CARRIED_BYTES_MAX || taken.size() == CARRIED_CHUNKS_MAX) {
            break;
        }
        taken.push_back({id, chunk->bytes.load()});
    }
    return taken;
}

// Makes "N.journal/chunks", only inside a session folder that exists: made
// again after it was removed, that folder would hold no lock and pass for
// the folder of an ended run.
void make_state_folder(const fs::path& root, const fs::path& dir, std::error_code& error) {
    if (!fs::is_directory(root, error)) {
        // A root that exists but is a regular file gives false with no error set. One is set here,
        // or open_in would take the call for a success.
        if (!error) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        }
        return;
    }
    // Makes one level only and does not fail when the folder is already there, so an existing
    // state folder can be opened again.
    fs::create_directory(dir, error);
    if (!error) {
        fs::create_directory(dir / CHUNKS_FOLDER_NAME, error);
    }
}

}  // namespace

std::string state_folder_name(std::uint32_t document_id) {
    return fmt::format("{}.{}", document_id, "journal");
}

std::string info_file_name(std::uint32_t document_id) {
    return fmt::format("{}.json", document_id);
}

// The returned list names the chunks already on disk, which write_state then skips. For document 7
// the folder is "7.journal" under the root. None is returned, with a warning in the log, when the
// folder cannot be made or listed.
std::optional<StateFolder> open_in(const fs::path& root, std::uint32_t document_id) {
    StateFolder folder{root / state_folder_name(document_id), {}};
    const fs::path chunks_dir = folder.dir / CHUNKS_FOLDER_NAME;
    std::error_code error;
    make_state_folder(root, folder.dir, error);
    fs::directory_iterator items;
    if (!error) {
        items = fs::directory_iterator(chunks_dir, error);
    }
    if (error) {
        base::log::warn(EDITOR_LOG_TARGET, "no autosave journal: {}", error.message());
        return std::nullopt;
    }
    for (const auto& item : items) {
        const std::string name = item.path().filename().native();
        // A chunk name is plain hex and lowercase letters or digits, so a name that is not UTF-8
        // cannot be one.
        if (!base::utf8::is_valid(name)) {
            continue;
        }
        // The folder prefix gives the name the form of a container entry, so the container's own
        // rule decides. Files that are not chunks stay unlisted and untouched.
        auto entry = project::classify_entry_name(fmt::format("{}/{}", CHUNKS_FOLDER_NAME, name));
        if (entry && entry->kind == project::EntryClass::Chunk) {
            folder.chunks.emplace(entry->hash, entry->chunk_kind);
        }
    }
    return folder;
}

std::optional<StateFolder> open(std::uint32_t document_id) {
    const fs::path* root = recovery_session();
    // No warning here: without a session the journal is off for the run, or not set up yet.
    if (root == nullptr) {
        return std::nullopt;
    }
    return open_in(*root, document_id);
}

// The order keeps the folder readable if the process stops midway: new chunk files, then the state
// file that names them, then the removal of unused ones. Until the state file is replaced, the old
// one still finds its chunks.
std::expected<WriteStats, ProjectError> write_state(StateFolder& folder,
                                                    const session::package::Package& package) {
    WriteStats stats;
    const fs::path chunks_dir = folder.dir / CHUNKS_FOLDER_NAME;
    for (const auto& [hash, chunk] : package.chunks) {  // ascending hash bytes
        auto key = std::pair(hash, chunk.kind);
        if (folder.chunks.contains(key)) {
            continue;
        }
        const session::package::SharedBytes bytes = chunk.bytes.load();
        VANTRO_TRY(write_out_of_place(chunks_dir / chunk_file_name(hash, chunk.kind), *bytes));
        stats.files += 1;
        stats.bytes += bytes->size();
        // Listed only once the file is in place. After a failure, the next call skips the chunks
        // already written and tries the failed one again.
        folder.chunks.insert(std::move(key));
    }
    const auto now = static_cast<std::int64_t>(fs_util::unix_time_now());
    const auto manifest = VANTRO_TRY(project::build_manifest(package, now));
    const std::string text = json::to_text(state_record(manifest, package));
    VANTRO_TRY(write_out_of_place(folder.dir / STATE_FILE_NAME, as_bytes(text)));
    forget_unused_chunks(folder, package);
    // The state text counts towards bytes but not files: new chunks of 300 and 500 bytes with a
    // state of 1200 give 2 files and 2000 bytes.
    stats.bytes += text.size();
    return stats;
}

// Leaves the package as it is when there are no tags and no chunks; otherwise a part already under
// this name is replaced.
void add_carried_part(session::package::Package& package, const session::document::Tags& tags,
                      std::span<const CarriedChunk> chunks) {
    const std::string* texts[] = {&tags.title, &tags.artist, &tags.album, &tags.comment};
    const bool no_tags = std::ranges::all_of(texts, [](const auto* text) { return text->empty(); });
    if (no_tags && chunks.empty()) {
        return;
    }
    json::Value tag_object = json::Value::object();
    for (std::size_t i = 0; i < std::size(TAG_KEYS); ++i) {
        tag_object[std::string(TAG_KEYS[i])] = *texts[i];
    }
    json::Value list = json::Value::array();
    for (const auto& chunk : chunks) {
        // The bytes go into the package's chunk map, so write_state saves them like other chunks.
        // The part keeps only the hash, by which carried_chunks finds them again.
        const auto hash =
            session::document::store_chunk(package.chunks, std::string(CARRIED_KIND), chunk.bytes);
        // The id is repaired first because JSON text has to be valid UTF-8.
        list.push_back({{"id", base::utf8::replace_invalid(chunk.id)},
                        {"data", base::hash::hash_to_hex(hash)}});
    }
    package.parts[std::string(CARRIED_PART)] = {{"tags", std::move(tag_object)},
                                                {"chunks", std::move(list)}};
}

std::expected<RecoveredState, project::OpenError> read_state(const fs::path& dir) {
    auto entries = collect_state(dir);
    if (!entries) {
        return std::unexpected(project::OpenError::from_project_error(entries.error()));
    }
    // A state folder has no mimetype entry, so the check is told not to require one.
    auto package = project::check_package(std::move(*entries), project::MimetypeRule::NotRequired);
    if (!package) {
        return std::unexpected(project::OpenError::from_project_error(package.error()));
    }
    json::Value carried = json::Value::object();
    // Taken out before the conversion, so that Document::from_json does not meet this part among
    // the document's own.
    if (auto found = package->parts.find(std::string(CARRIED_PART));
        found != package->parts.end()) {
        carried = std::move(found->second);
        package->parts.erase(found);
    }
    auto document = session::document::Document::from_json(*package);
    if (!document) {
        return std::unexpected(project::OpenError{project::OpenError::Damaged{}});
    }
    RecoveredState state{std::move(*document), {}, {}};
    // Tags and carried chunks are restored only for File content. For other content, or a part
    // that is not an object, both stay empty.
    if (std::holds_alternative<session::document::File>(state.document.content) &&
        carried.is_object()) {
        // Used for an absent member: being null, it is neither object nor array, so text_member
        // and carried_chunks return their empty results.
        const json::Value no_value;
        const json::Value& tags = carried.contains("tags") ? carried["tags"] : no_value;
        state.tags = {text_member(tags, "title"), text_member(tags, "artist"),
                      text_member(tags, "album"), text_member(tags, "comment")};
        state.carried = carried_chunks(carried.contains("chunks") ? carried["chunks"] : no_value,
                                       package->chunks);
    }
    return state;
}

}  // namespace project::journal
