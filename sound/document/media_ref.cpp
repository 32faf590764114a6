/*
 * Builds a media reference from a file on disk: its resolved path, its path relative to a base
 * folder where one makes sense, and the fingerprint of its content. The path is resolved first and
 * the later steps use the result, so all three speak of the same file. The checks run before the
 * fingerprint is taken, because that reads the file.
 */
#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/expected.hpp"
#include "base/utf8.hpp"
#include "sound/document/session.hpp"

namespace session {

namespace fs = std::filesystem;

namespace {

struct Resolved {
    fs::path path;
    bool canonical;
};

// Resolving links needs the path to exist; where it fails, the path is kept as given and marked as
// such.
Resolved resolve(const fs::path& path) {
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    if (error) {
        return {path, false};
    }
    return {std::move(canonical), true};
}

std::vector<fs::path> components(const fs::path& path) {
    std::vector<fs::path> parts;
    for (const fs::path& part : path) {
        // A trailing slash yields an empty last part, which would make "/a/b/" differ from "/a/b".
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// The name of the path is stored in the session's JSON text, which holds
// UTF-8 only; Linux file names are bytes and may be anything.
std::expected<void, audio::AudioError> check_storable(const fs::path& path) {
    if (!base::utf8::is_valid(path.native())) {
        return std::unexpected(audio::AudioError::invalid("the file name is not valid UTF-8"));
    }
    return {};
}

// A FIFO or a device would block or never end when read, a folder has no
// audio: only regular files (after links) are media.
std::expected<void, audio::AudioError> check_regular_file(const fs::path& path) {
    struct stat facts{};
    if (::stat(path.c_str(), &facts) != 0) {
        return std::unexpected(audio::AudioError::file(base::IoError::last()));
    }
    if (!S_ISREG(facts.st_mode)) {
        return std::unexpected(audio::AudioError::invalid("not a regular file"));
    }
    return {};
}

}  // namespace

std::optional<fs::path> relative_path(const fs::path& file, const fs::path& base_folder) {
    const Resolved target = resolve(file);
    const Resolved base = resolve(base_folder);
    // A path with its links resolved cannot be compared part by part with one that is not.
    if (target.canonical != base.canonical) {
        return std::nullopt;
    }
    const auto target_parts = components(target.path);
    const auto base_parts = components(base.path);
    // For /home/a/audio/x.wav and base /home/a/proj, the root, "home" and "a" are shared and one
    // base part is left, which gives ../audio/x.wav.
    const auto [target_rest, base_rest] = std::ranges::mismatch(target_parts, base_parts);
    const auto shared = static_cast<std::size_t>(target_rest - target_parts.begin());
    const auto up = static_cast<std::size_t>(base_parts.end() - base_rest);
    // The root counts as a shared part, so two absolute paths always share one; climbing more than
    // three folders gives no relative path.
    if (shared == 0 || up > 3) {
        return std::nullopt;
    }
    fs::path relative;
    for (std::size_t i = 0; i < up; ++i) {
        relative /= "..";
    }
    for (auto part = target_rest; part != target_parts.end(); ++part) {
        relative /= *part;
    }
    return relative;
}

std::expected<MediaRef, audio::AudioError> MediaRef::from_path(
    std::uint64_t id, const fs::path& path, const std::optional<fs::path>& base_folder) {
    // A missing file passes here unresolved and is refused by the regular file check.
    const fs::path stored = resolve(path).path;
    VANTRO_TRY(check_storable(stored));
    VANTRO_TRY(check_regular_file(stored));
    auto fingerprint = base::fingerprint_file(stored);
    if (!fingerprint) {
        return std::unexpected(audio::AudioError::file(fingerprint.error()));
    }
    MediaRef ref;
    ref.id = id;
    ref.path = stored;
    if (base_folder) {
        ref.relative = relative_path(stored, *base_folder);
    }
    ref.fingerprint = *fingerprint;
    return ref;
}

}  // namespace session
