#pragma once
// What the start screen knows of each recent file: whether it exists and
// when it was last written, kept per path and filled by probes that run in
// the background, at most one per path at a time. The cache itself is
// plain data on the UI thread; its owner starts the probes it asks for.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

namespace shell::home {

struct FileStatus {
    enum class Kind : std::uint8_t {
        // The probe failed for another reason than "not found", or the path
        // names something that is not a regular file.
        Unreadable,
        // Carries the last-write time.
        Present,
        // Asked for and not answered yet.
        Pending,
        // The file system reports the path as not found.
        Missing,
    };
    Kind kind = Kind::Pending;
    // Nanoseconds since 1970-01-01 UTC, for Present only.
    std::int64_t modified_ns = 0;

    static FileStatus present(std::int64_t modified_ns) { return {Kind::Present, modified_ns}; }
    static FileStatus of(Kind kind) { return {kind, 0}; }

    friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

// Reads the path's status: it must be a regular file after links, opened
// without blocking, so a FIFO or a device in its place is Unreadable and
// never waited on. May block on a slow file system: background only.
FileStatus probe_file_status(const std::filesystem::path& path);

// Path keys compare component by component ("a//b" is "a/b").
struct PathHash {
    std::size_t operator()(const std::filesystem::path& path) const {
        return std::filesystem::hash_value(path);
    }
};

class FileStatusCache {
public:
    struct Lookup {
        FileStatus status;
        // The caller starts a probe of the path now.
        bool start_probe;
    };
    // The stored status, without a probe; a path not stored yet is stored
    // Pending and its first probe is asked for.
    Lookup status(const std::filesystem::path& path);

    // Asks for a probe of a stored path: true when the caller starts one
    // now, false when one is running (it is then run again once it ends)
    // or the path is not stored.
    bool request_probe(const std::filesystem::path& path);
    // Every stored path whose probe the caller starts now.
    std::vector<std::filesystem::path> request_all();

    struct Answered {
        // The status differs from the stored one: draw again.
        bool changed = false;
        // A probe was asked for while this one ran: start it now.
        bool probe_again = false;
    };
    // Stores a probe's answer; one for a path no longer stored is dropped.
    Answered answer(const std::filesystem::path& path, FileStatus status);

    // Removes every path not among `keep`.
    void retain(std::span<const std::filesystem::path> keep);

    std::size_t size() const { return entries_.size(); }
    bool contains(const std::filesystem::path& path) const { return entries_.contains(path); }

private:
    struct Entry {
        FileStatus status;
        bool probing = false;
        bool again = false;
    };
    std::unordered_map<std::filesystem::path, Entry, PathHash> entries_;
};

// Removes from a path-keyed map every key not among `keep`.
template <class Map>
void retain_paths(Map& map, std::span<const std::filesystem::path> keep) {
    std::unordered_map<std::filesystem::path, bool, PathHash> wanted;
    for (const auto& path : keep) {
        wanted.emplace(path, true);
    }
    std::erase_if(map, [&](const auto& item) { return !wanted.contains(item.first); });
}

}  // namespace shell::home
