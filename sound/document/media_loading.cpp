/*
 * Finds the file behind a media reference, at its stored places or by searching folders, and
 * decodes it into the cache. Content decides, not the name: a file with the same fingerprint is
 * found, other content at a stored place is changed, and nothing readable there is missing. The
 * loader goes through the references in order, lets those that lead to the same file share one
 * decode, and notes problems in its report instead of stopping at the first.
 */
#include "sound/document/media_loading.hpp"

#include <sys/stat.h>

#include <map>
#include <memory>
#include <utility>

#include "base/fingerprint.hpp"

namespace session {

namespace fs = std::filesystem;

namespace {

// Counts directory entries of every kind, over all searched folders together.
constexpr std::uint64_t SEARCH_ENTRY_BUDGET = 20000;
// The given folders are level 0, so a file in start/a/b/c/d is still seen, while start/a/b/c/d/e
// is not listed.
constexpr int DEEPEST_LISTED_LEVEL = 4;

// A FIFO or a device would block under the cache's lock, a folder has no
// audio: only regular files, after links, are candidates.
bool regular_file_at(const fs::path& path) {
    struct stat facts{};
    return ::stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

std::optional<base::Fingerprint> fingerprint_of(const fs::path& path) {
    auto fingerprint = base::fingerprint_file(path);
    return fingerprint ? std::optional(*fingerprint) : std::nullopt;
}

// A located file as the system knows it, whatever path names it, and
// whether its content matched the reference: references that come to the
// same identity share one decoded copy.
struct LocatedFile {
    dev_t device = 0;
    ino_t inode = 0;
    // Part of the key, so a reference whose content changed does not share a buffer with one that
    // matched, even when both lead to the same file.
    bool matched = false;
    auto operator<=>(const LocatedFile&) const = default;
};

std::optional<LocatedFile> located_file(const fs::path& path, bool matched) {
    struct stat facts{};
    if (::stat(path.c_str(), &facts) != 0) {
        return std::nullopt;
    }
    return LocatedFile{facts.st_dev, facts.st_ino, matched};
}

using Decoded = std::expected<std::shared_ptr<const audio::AudioBuffer>, audio::AudioError>;

struct SearchEntry {
    fs::path folder;
    int depth = 0;
};

}  // namespace

MediaLocation MediaRef::locate(const std::optional<fs::path>& base_folder) const {
    std::vector<fs::path> candidates;
    // The relative place comes first, so a folder moved together with its media finds the files
    // beside it before the stored path is tried.
    if (base_folder && relative) {
        candidates.push_back(*base_folder / *relative);
    }
    candidates.push_back(path);
    std::optional<fs::path> changed;
    for (const auto& candidate : candidates) {
        if (!regular_file_at(candidate)) {
            continue;
        }
        const auto content = fingerprint_of(candidate);
        // A file that cannot be read counts as absent, and the next candidate gets its turn.
        if (!content) {
            continue;
        }
        if (base::same_content(*content, fingerprint)) {
            return MediaFound{candidate};
        }
        // Only a fallback: if the relative place holds an edited file and the stored path the
        // original, the original is returned as found.
        if (!changed) {
            changed = candidate;
        }
    }
    if (changed) {
        return MediaChanged{std::move(*changed)};
    }
    return MediaMissing{};
}

// Walks the folders with a stack instead of recursion. A file with the right content and the right
// name ends the search at once; one under another name is remembered, and the first such is
// returned if the walk ends or the budget runs out.
std::optional<fs::path> MediaRef::search_folder(std::span<const fs::path> folders) const {
    const fs::path name = path.filename();
    if (name.empty()) {
        return std::nullopt;
    }
    std::vector<SearchEntry> stack;
    // The stack is taken from its end, so the last folder given is searched first.
    for (const auto& folder : folders) {
        stack.push_back({folder, 0});
    }
    std::optional<fs::path> renamed_match;
    std::uint64_t budget = SEARCH_ENTRY_BUDGET;
    while (!stack.empty()) {
        const SearchEntry current = std::move(stack.back());
        stack.pop_back();
        std::error_code error;
        fs::directory_iterator entries(current.folder, error);
        if (error) {
            continue;
        }
        // A listing that fails midway ends this folder only; the walk goes on with the others.
        for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
            if (error) {
                break;
            }
            if (budget == 0) {
                return renamed_match;
            }
            --budget;
            const fs::directory_entry& entry = *entries;
            std::error_code ignored;
            // Links to folders are not followed, which keeps link cycles out of the walk; they
            // fall through to the file checks and fail there.
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
                if (current.depth < DEEPEST_LISTED_LEVEL) {
                    stack.push_back({entry.path(), current.depth + 1});
                }
                continue;
            }
            // The size is compared first, which spares fingerprinting files that cannot match. A
            // failed size query returns the largest value, so the error is tested as well.
            if (entry.file_size(ignored) != fingerprint.size || ignored ||
                !regular_file_at(entry.path())) {
                continue;
            }
            const auto content = fingerprint_of(entry.path());
            if (!content || !base::same_content(*content, fingerprint)) {
                continue;
            }
            if (entry.path().filename() == name) {
                return entry.path();
            }
            if (!renamed_match) {
                renamed_match = entry.path();
            }
        }
    }
    return renamed_match;
}

namespace {

// The file's audio in a shared handle, as every reference to it keeps it.
Decoded decode_shared(const fs::path& file, const DecodeLimits& limits,
                      const MediaDecoder& decode) {
    auto decoded = decode(file, limits);
    if (!decoded) {
        return std::unexpected(std::move(decoded.error()));
    }
    return std::make_shared<const audio::AudioBuffer>(std::move(*decoded));
}

}  // namespace

MediaLoadReport load_media(MediaCache& cache, std::span<const Shared<MediaRef>> media,
                           const std::optional<fs::path>& base_folder, const DecodeLimits& limits,
                           const MediaDecoder& decode) {
    MediaLoadReport report;
    // Lives for one call and keeps failures too: a file that does not decode is tried once and
    // reported for each reference to it.
    std::map<LocatedFile, Decoded> decoded_files;
    for (const auto& reference : media) {
        // Skipped before any file is touched, so media already in the cache appears in no list of
        // the report.
        if (cache.find(reference->id) != nullptr) {
            continue;
        }
        const MediaLocation location = reference->locate(base_folder);
        const fs::path* file = nullptr;
        if (const auto* found = std::get_if<MediaFound>(&location)) {
            file = &found->path;
        } else if (const auto* changed = std::get_if<MediaChanged>(&location)) {
            report.changed.push_back(reference->id);
            file = &changed->path;
        } else {
            report.missing.push_back(reference->id);
            continue;
        }
        // Two paths to one file, by links for instance, give the same device and inode. If the
        // file cannot be queried here, it is decoded for this reference alone and not remembered.
        const auto identity = located_file(*file, std::holds_alternative<MediaFound>(location));
        const auto known = identity ? decoded_files.find(*identity) : decoded_files.end();
        Decoded decoded;
        if (known != decoded_files.end()) {
            decoded = known->second;
        } else {
            decoded = decode_shared(*file, limits, decode);
            if (identity) {
                decoded_files.emplace(*identity, decoded);
            }
        }
        if (!decoded) {
            report.failed.push_back({reference->id, decoded.error()});
            continue;
        }
        cache.insert(reference->id, *decoded);
    }
    return report;
}

}  // namespace session
