#pragma once
// Whole-or-nothing file replacement, backup names and bounded whole-file reads.
//
// A file is written completely into a temporary sibling, flushed to the disk,
// given the target's mode and renamed over the target; the folder is flushed
// last, so a reader, or a start after a crash, sees the old file or the whole
// new one.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/io_error.hpp"

namespace base::fs_util {

using Path = std::filesystem::path;

// An open file descriptor, closed when dropped.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now, giving the error a plain drop would lose.
    std::expected<void, IoError> close();

private:
    void reset();
    int fd_ = -1;
};

// Writes all of `bytes` to `fd`, again after a call a signal interrupted; a
// write that takes nothing fails (EIO) rather than looping. Allocates
// nothing, so a signal handler may call it.
std::expected<void, IoError> write_all(int fd, std::span<const std::byte> bytes);
std::expected<void, IoError> write_all(int fd, std::string_view text);

// Opens a regular file (after following links) for reading. A folder, a FIFO
// or a device is refused before it is opened, so nothing blocks or touches a
// device.
std::expected<UniqueFd, IoError> open_regular_file(const Path& path);

// Whether the target of a save existed when the save began.
enum class TargetWas { Absent, Present };

// The file a save replaces, found before anything is written. A symbolic
// link is followed, so that the file it points to gets the new content and
// the link stays a link. Anything but a regular file (a folder, a FIFO, a
// socket, a device) is refused: replacing it would lose or break it.
struct SaveTarget {
    Path path;  // after links
    TargetWas was;
    // The permission bits of the existing file, without setuid, setgid and
    // sticky bits; 0666 for a new file, which the umask then narrows.
    mode_t mode;
    // The existing file's group, which the new content keeps where the
    // process may give it.
    std::optional<gid_t> group;
};

std::expected<SaveTarget, IoError> find_save_target(const Path& path);

// Puts `temporary` in place of `target` in one step. A target that was
// present must still exist and still be a regular file. The temporary file
// is never deleted here: after a failure the caller deletes it.
std::expected<void, IoError> replace_file(const Path& temporary, const Path& target,
                                          TargetWas target_was);

// "{stem}.bak.{extension}", or "{stem}.bak" for a name without extension, in
// the target's folder. A name whose only "." is its first is all stem.
Path backup_path(const Path& target);

// The whole file, when its size is at most `limit` bytes. A file over the
// limit fails with `file_too_large` and a text that says so.
std::expected<std::vector<std::byte>, IoError> read_limited(const Path& path, std::uint64_t limit);

// Whole seconds since 1970; 0 when the clock is set earlier.
std::uint64_t unix_time_now();

// A file being written in place of another: created new (never opening an
// existing file), deleted when dropped unless it has replaced its target.
//
// Its name says that it is ours and which process made it:
// ".vantro-{host}-{pid}-{6 random letters or digits}.tmp", {host} being 8
// hex digits of a hash of the host name, so that a folder shared between
// machines never loses another machine's temporaries.
class TempFile {
public:
    // The temporary of a save, beside the target, created with the target's
    // mode (and group) before a byte is written. Stale temporaries in that
    // folder, left by processes of this host that no longer run, are
    // deleted first.
    static std::expected<TempFile, IoError> create_for(const SaveTarget& target);
    // In `folder` ("." when empty), with `mode` narrowed by the umask.
    static std::expected<TempFile, IoError> create_in(const Path& folder, mode_t mode = 0666);
    // At exactly `path`, which must not exist.
    static std::expected<TempFile, IoError> create_at(const Path& path, mode_t mode = 0666);

    TempFile(TempFile&& other) noexcept
        : path_(std::move(other.path_)),
          fd_(std::move(other.fd_)),
          kept_(std::exchange(other.kept_, true)) {}
    TempFile& operator=(TempFile&&) noexcept = delete;
    ~TempFile();

    const Path& path() const { return path_; }
    int fd() const { return fd_.get(); }

    std::expected<void, IoError> write_all(std::span<const std::byte> bytes);
    // Writes over the content from `offset` on, leaving the write position.
    std::expected<void, IoError> write_at(std::uint64_t offset, std::span<const std::byte> bytes);
    // Flushes the content to the disk.
    std::expected<void, IoError> sync();
    // Closes the file and puts it in place of `target` (see `replace_file`).
    // On failure the temporary file is deleted when this object is dropped.
    std::expected<void, IoError> replace(const Path& target, TargetWas target_was);

private:
    TempFile(Path path, UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

    Path path_;
    UniqueFd fd_;
    bool kept_ = false;
};

// Whether a file name is one of our temporaries, made on this host by a
// process that no longer runs.
bool is_stale_temporary(std::string_view name);

// Deletes the stale temporaries in `folder` that belong to this user; the
// folder's other files are never touched. Failures are ignored: the save
// goes on, and a later one tries again.
void remove_stale_temporaries(const Path& folder);

// Writes `bytes` as the new content of `target` through a temporary sibling
// (see `find_save_target` for links and what is refused).
std::expected<void, IoError> write_atomically(const Path& target, std::span<const std::byte> bytes);

}  // namespace base::fs_util
