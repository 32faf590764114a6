#pragma once
// The guides the user has opened: a set of guide ids kept in "learned.json"
// in the data folder, one sorted JSON array of strings. The app holds one
// shared set, loaded on first use and written again whenever it grows, so
// both learn panels see and save every mark.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/io_error.hpp"
#include "framework/core/app.hpp"

namespace shell::learn {

class Learned {
public:
    // The ids of a file's text; a file that is not exactly one array of
    // strings (white space around it aside) is damaged and gives none.
    static Learned parse(std::string_view text);
    // The set in `path`; empty when it cannot be read or is damaged.
    static Learned read(const std::filesystem::path& path);

    bool contains(std::string_view id) const { return ids_.contains(id); }
    // Whether the id was new.
    bool insert(std::string_view id) { return ids_.emplace(id).second; }
    std::size_t size() const { return ids_.size(); }

    // Sorted by byte value, one id a line, two spaces in.
    std::string to_json() const;
    // Replaces `path` whole, creating its folders first.
    std::expected<void, base::IoError> save(const std::filesystem::path& path) const;

private:
    std::set<std::string, std::less<>> ids_;
};

// "learned.json" in the data folder; none without a data folder.
std::optional<std::filesystem::path> learned_path();

// The app's shared set, read from "learned.json" on the first call.
const Learned& learned(fw::App& app);

// Marks the guide read; when it was not, saves the set, logging a failure
// ("learned guides: …") under `shell::learn` and keeping the mark in memory.
void mark_read(fw::App& app, std::string_view id);

}  // namespace shell::learn
