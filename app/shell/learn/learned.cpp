/*
 * Keeps the app's set of read guide ids in memory and mirrors it in a JSON file. Both learned and
 * mark_read go through shared_set, which reads the file on first use; from then on the set in
 * memory counts and the file is only written, when mark_read adds a new id. A file that cannot be
 * read or parsed becomes an empty set, so loading reports no error to the caller.
 */
#include "app/shell/learn/learned.hpp"

#include <cstdint>
#include <span>
#include <system_error>
#include <utility>

#include "app/services/app_info.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/log.hpp"

namespace shell::learn {
namespace {

constexpr std::string_view LOG_TARGET = "shell::learn";
// Far above a file of every guide id; a larger file is not ours.
constexpr std::uint64_t MAX_FILE_BYTES = 1 << 20;

// The app's one set, loaded on first use.
struct LearnedGlobal {
    // None means not loaded yet, which differs from a loaded set without ids; an empty set is
    // therefore not read from disk again.
    std::optional<Learned> set;
};

Learned& shared_set(fw::App& app) {
    LearnedGlobal& global = app.default_global<LearnedGlobal>();
    if (!global.set) {
        const std::optional<std::filesystem::path> path = learned_path();
        global.set = path ? Learned::read(*path) : Learned{};
    }
    return *global.set;
}

}  // namespace

Learned Learned::parse(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\n\r");
    // Only JSON white space may come before the array: a byte-order mark
    // makes the file damaged, although the JSON reader would skip it.
    if (first == std::string_view::npos || text[first] != '[') {
        return {};
    }
    auto value = base::json::parse(text);
    if (!value || !value->is_array()) {
        return {};
    }
    Learned out;
    for (const base::json::Value& element : *value) {
        // One wrong element discards the ids already collected: ["a", 1] gives an empty set, not
        // one holding "a".
        if (!element.is_string()) {
            return {};
        }
        out.insert(element.get_ref<const std::string&>());
    }
    return out;
}

Learned Learned::read(const std::filesystem::path& path) {
    auto bytes = base::fs_util::read_limited(path, MAX_FILE_BYTES);
    if (!bytes) {
        return {};
    }
    return parse({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
}

std::string Learned::to_json() const {
    std::string out = "[\n";
    // Counts down to place the commas: with two ids, one is left after the first, so it gets a
    // comma, and none after the second. An empty set gives just the two brackets on separate
    // lines.
    std::size_t left = ids_.size();
    for (const std::string& id : ids_) {
        out.append("  ").append(base::json::to_text(base::json::Value(id)));
        out.append(--left > 0 ? ",\n" : "\n");
    }
    out.append("]");
    return out;
}

std::expected<void, base::IoError> Learned::save(const std::filesystem::path& path) const {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return std::unexpected(base::IoError{error, {}});
    }
    const std::string text = to_json();
    return base::fs_util::write_atomically(path, std::as_bytes(std::span(text)));
}

std::optional<std::filesystem::path> learned_path() {
    std::optional<std::filesystem::path> folder = services::data_dir();
    if (!folder) {
        return std::nullopt;
    }
    return *folder / "learned.json";
}

const Learned& learned(fw::App& app) {
    return shared_set(app);
}

void mark_read(fw::App& app, std::string_view id) {
    Learned& set = shared_set(app);
    // Opening a guide again ends here, without writing the file.
    if (!set.insert(id)) {
        return;
    }
    const std::optional<std::filesystem::path> path = learned_path();
    if (!path) {
        return;
    }
    if (auto saved = set.save(*path); !saved) {
        base::log::warn(LOG_TARGET, "learned guides: {}", saved.error().message());
    }
}

}  // namespace shell::learn
