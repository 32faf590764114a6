#pragma once
// What the model package shares about files on disk: the proven-files set of
// this run, SHA-256 of a file, removal of a model's folder, and the three
// read-only helpers of the models folder's clean-up.

#include <chrono>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "app/speech/error.hpp"

namespace ml {

// The (path, expected SHA-256) pairs proven in this run, so that each model
// file is hashed at most once. In memory only; every method takes the lock
// for its own step and never while a file is read.
class CheckedFiles {
public:
    bool contains(const std::filesystem::path& path, std::string_view sha256) const;
    void insert(const std::filesystem::path& path, std::string_view sha256);
    // Drops every pair whose path lies inside `folder`, step by step.
    void remove_under(const std::filesystem::path& folder);

private:
    mutable std::mutex lock_;
    std::set<std::pair<std::filesystem::path, std::string>> pairs_;
};

CheckedFiles& checked_files();

// The 64 lowercase hex digits of the file's SHA-256, read 1 MiB at a time.
// Refuses anything but a regular file, so a FIFO never blocks it.
std::expected<std::string, Error> sha256_of_file(const std::filesystem::path& path);

// Removes models folder / name with everything in it; a missing folder counts
// as removed. The proven pairs under it go too.
std::expected<void, Error> delete_model_folder(const std::filesystem::path& models_dir,
                                               std::string_view name);

// Adds every line of `text` to `lines` ("\n" ends a line, a "\r" before it is
// dropped, a last line without an end counts).
void insert_lines(std::set<std::string>& lines, std::string_view text);

// The readable entries of one folder, one at a time; none when the folder
// cannot be opened.
class FolderEntries {
public:
    explicit FolderEntries(const std::filesystem::path& folder);
    std::optional<std::filesystem::directory_entry> next();

private:
    std::filesystem::directory_iterator at_;
};

// Time since the path was last written; none when that is unknown or lies in
// the future.
std::optional<std::chrono::nanoseconds> file_age(const std::filesystem::path& path);

}  // namespace ml
