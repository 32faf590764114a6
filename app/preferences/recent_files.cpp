/*
 * Turns the text of the recent list into paths without duplicates, and back. Reading goes from the
 * size-limited file through a strict JSON check that yields plain strings, and each string then
 * goes through `add`, so a loaded list obeys the same rules as one built by opening documents.
 * `add` resolves the path, drops its equals, inserts it in front and cuts the tail. Input that
 * cannot be read gives an empty list; only writing reports an error.
 */
#include "app/preferences/recent_files.hpp"

#include <algorithm>
#include <span>
#include <system_error>

#include "app/preferences/preferences.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/utf8.hpp"

namespace settings::recent {
namespace {

namespace json = base::json;

// Iterating a path yields an empty last part for a trailing separator: "/a//b/./" gives "/", "a",
// "b", "." and "", of which the first three are kept. A ".." is kept too, so "a/../b" does not
// equal "b".
std::vector<std::string> significant_parts(const std::filesystem::path& path) {
    std::vector<std::string> parts;
    for (const auto& part : path) {
        const std::string& text = part.native();
        if (!text.empty() && text != ".") {
            parts.push_back(text);
        }
    }
    return parts;
}

// The path the file system resolves it to, or the path as given.
std::filesystem::path canonical_or_given(const std::filesystem::path& path) {
    // With an error code the call does not throw for a file that is gone, and its entry stays
    // under the name given.
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical;
}

std::optional<std::vector<std::string>> read_paths(const json::Value& list) {
    if (!list.is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    for (const auto& item : list) {
        if (!item.is_string()) {
            return std::nullopt;
        }
        paths.push_back(item.get<std::string>());
    }
    return paths;
}

// Two forms pass: {"paths": ["/a"]}, where other keys are not looked at, and [["/a"]]. A bare
// ["/a"] is refused, because its one element is a string and not a list.
std::optional<std::vector<std::string>> read_record(std::string_view text) {
    auto value = json::parse(text, json::DEFAULT_DEPTH_LIMIT, json::Duplicates::Refuse);
    if (!value) {
        return std::nullopt;
    }
    if (value->is_object()) {
        const auto found = value->find("paths");
        return found == value->end() ? std::nullopt : read_paths(*found);
    }
    if (value->is_array() && value->size() == 1) {
        return read_paths((*value)[0]);
    }
    return std::nullopt;
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return a.is_absolute() == b.is_absolute() && significant_parts(a) == significant_parts(b);
}

void RecentFiles::add(const std::filesystem::path& path, std::uint64_t limit) {
    // Copied before the list changes, so `path` may refer to an element of `paths`.
    std::filesystem::path entry = canonical_or_given(path);
    remove(entry);
    paths.insert(paths.begin(), std::move(entry));
    keep_at_most(limit);
}

bool RecentFiles::keep_at_most(std::uint64_t limit) {
    // A limit of 50 keeps 20 and a limit of 0 empties the list.
    const auto keep = static_cast<std::size_t>(std::min<std::uint64_t>(limit, MAX_ENTRIES));
    if (paths.size() <= keep) {
        return false;
    }
    paths.resize(keep);
    return true;
}

void RecentFiles::remove(const std::filesystem::path& path) {
    std::erase_if(paths, [&](const auto& entry) { return same_path(entry, path); });
}

RecentFiles RecentFiles::parse(std::string_view text) {
    RecentFiles list;
    const auto paths = read_record(text);
    if (!paths) {
        return list;
    }
    // Runs from last to first because each `add` puts its path in front: "a", "b", "a" comes out
    // as a, b. Of 25 different paths the first 20 of the file remain.
    for (auto it = paths->rbegin(); it != paths->rend(); ++it) {
        list.add(*it, MAX_ENTRIES);
    }
    return list;
}

RecentFiles RecentFiles::load(const std::filesystem::path& data_folder) {
    auto bytes = base::fs_util::read_limited(data_folder / FILE_NAME, settings::SMALL_FILE_LIMIT);
    if (!bytes) {
        return {};
    }
    return parse({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
}

std::expected<void, base::IoError> RecentFiles::save(
    const std::filesystem::path& data_folder) const {
    json::Value list = json::Value::array();
    for (const auto& path : paths) {
        // JSON text is Unicode, while a file name may hold other bytes. The check comes before the
        // disk is touched, so a refusal leaves the earlier file as it was.
        if (!base::utf8::is_valid(path.native())) {
            return std::unexpected(
                base::IoError::of(std::errc::illegal_byte_sequence, "a path is not UTF-8 text"));
        }
        list.push_back(path.native());
    }
    json::Value record = json::Value::object();
    record["paths"] = std::move(list);
    const std::string text = json::to_pretty_text(record);
    std::error_code error;
    std::filesystem::create_directories(data_folder, error);
    if (error) {
        return std::unexpected(base::IoError::of(std::errc(error.value()), error.message()));
    }
    return base::fs_util::write_atomically(data_folder / FILE_NAME, std::as_bytes(std::span(text)));
}

}  // namespace settings::recent
