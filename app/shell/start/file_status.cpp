/*
 * Opens recent files to learn whether they are there and when they were last written, and keeps
 * the answers per path. The cache runs no probe itself: a true return or a listed path means the
 * entry is already marked as probing, and the caller must run probe_file_status and hand its
 * result to `answer`. Until then, further requests for that path only set its `again` flag.
 */
#include "app/shell/start/file_status.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "base/files.hpp"

namespace shell::home {

FileStatus probe_file_status(const std::filesystem::path& path) {
    auto file = base::fs_util::open_regular_file(path);
    if (!file) {
        return FileStatus::of(file.error().code == std::errc::no_such_file_or_directory
                                  ? FileStatus::Kind::Missing
                                  : FileStatus::Kind::Unreadable);
    }
    struct stat facts{};
    // The time is read from the open descriptor, so it belongs to the very file that was opened,
    // even if the path is renamed or replaced in between.
    if (::fstat(file->get(), &facts) != 0) {
        return FileStatus::of(FileStatus::Kind::Unreadable);
    }
    return FileStatus::present(std::int64_t{facts.st_mtim.tv_sec} * 1'000'000'000 +
                               facts.st_mtim.tv_nsec);
}

FileStatusCache::Lookup FileStatusCache::status(const std::filesystem::path& path) {
    if (auto found = entries_.find(path); found != entries_.end()) {
        return {found->second.status, false};
    }
    // The entry has to exist before request_probe looks for it; being new it is not probing, so
    // the lookup returns true.
    entries_.emplace(path, Entry{});
    return {FileStatus{}, request_probe(path)};
}

bool FileStatusCache::request_probe(const std::filesystem::path& path) {
    auto found = entries_.find(path);
    if (found == entries_.end()) {
        return false;
    }
    if (found->second.probing) {
        found->second.again = true;
        return false;
    }
    found->second.probing = true;
    return true;
}

std::vector<std::filesystem::path> FileStatusCache::request_all() {
    std::vector<std::filesystem::path> started;
    for (auto& [path, entry] : entries_) {
        if (entry.probing) {
            entry.again = true;
        } else {
            entry.probing = true;
            started.push_back(path);
        }
    }
    return started;
}

FileStatusCache::Answered FileStatusCache::answer(const std::filesystem::path& path,
                                                  FileStatus status) {
    auto found = entries_.find(path);
    // `retain` may have removed the path while its probe ran; the late answer must not bring it
    // back.
    if (found == entries_.end()) {
        return {};
    }
    Entry& entry = found->second;
    entry.probing = false;
    Answered answered{.changed = entry.status != status};
    entry.status = status;
    // However many requests came in during the probe, one more run covers them all. `probing` goes
    // back to true here, so a caller that ignores probe_again would leave the path waiting for an
    // answer that never comes.
    if (entry.again) {
        entry.again = false;
        entry.probing = true;
        answered.probe_again = true;
    }
    return answered;
}

void FileStatusCache::retain(std::span<const std::filesystem::path> keep) {
    retain_paths(entries_, keep);
}

}  // namespace shell::home
