/*
 * Replaces a file's content in one step and reads whole files up to a size limit. A save runs in a
 * fixed order: find_save_target() resolves links and records mode and group,
 * TempFile::create_for() clears stale siblings and creates the temporary beside the target, the
 * bytes are written and flushed, and replace() closes it, renames it over the target and flushes
 * the folder. write_atomically() is that whole sequence. The temporary's name carries a host tag
 * and process id, which temporary_owner() later parses to tell abandoned files from those in use.
 * Failures travel up as IoError values, and destructors close descriptors and delete a temporary
 * that was not renamed.
 */
#include "base/files.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <new>
#include <string>

#include <fmt/format.h>

#include "base/expected.hpp"
#include "base/hash.hpp"
#include "base/utf8.hpp"

namespace base::fs_util {

namespace {

// Call it directly after the failed system call, before another call can overwrite the error it
// picks up. T is the value type of the function that returns it.
template <class T>
std::expected<T, IoError> failed_call() {
    return std::unexpected(IoError::last());
}

// A bare name such as "a.txt" has an empty parent path, which open() would refuse, so the current
// folder stands in for it.
Path folder_of(const Path& path) {
    Path parent = path.parent_path();
    return parent.empty() ? Path(".") : parent;
}

// Flushes a folder's entries, so that a rename in it survives a crash. Some
// file systems cannot flush folders; for them there is nothing more to do.
std::expected<void, IoError> sync_folder(const Path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        return failed_call<void>();
    }
    if (::fsync(fd.get()) != 0 && errno != EINVAL) {
        return failed_call<void>();
    }
    return fd.close();
}

std::string random_letters() {
    constexpr std::string_view alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Starts zeroed, so bytes that getrandom() did not fill still index the alphabet, as the
    // letter "a".
    std::array<unsigned char, 6> random{};
    std::size_t got = 0;
    // getrandom() may give fewer bytes than asked for, so the loop asks for the rest.
    while (got < random.size()) {
        ssize_t n = ::getrandom(random.data() + got, random.size() - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            // Only kernels before 3.17 lack it; the name is then less random
            // but the exclusive creation still never opens another's file.
            break;
        }
    }
    std::string letters;
    // The alphabet has 62 characters and 256 = 4 * 62 + 8, so "a" to "h" each come from five byte
    // values and the others from four.
    for (unsigned char r : random) {
        // The slight modulo bias is harmless: the name only has to be
        // unlikely to be taken.
        letters += alphabet[r % alphabet.size()];
    }
    return letters;
}

constexpr std::string_view TEMPORARY_PREFIX = ".vantro-";
constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";
// These two counts fix the layout that temporary_owner() checks. RANDOM_LETTERS_COUNT must equal
// the size of the array in random_letters(), or the names made here would not be recognized and
// stale files would stay behind.
constexpr std::size_t HOST_TAG_DIGITS = 8;
constexpr std::size_t RANDOM_LETTERS_COUNT = 6;

// 8 hex digits of the BLAKE3 hash of the host name.
const std::string& host_tag() {
    // Computed on the first call and kept, since the tag is needed for each name made or parsed.
    static const std::string TAG = [] {
        // Zeroed, and gethostname() is told one byte less, so the text ends in a zero byte even
        // when a long host name is cut off.
        std::array<char, 256> name{};
        ::gethostname(name.data(), name.size() - 1);
        return hash::hash_to_hex(hash::blake3_bytes(std::string_view(name.data())))
            .substr(0, HOST_TAG_DIGITS);
    }();
    return TAG;
}

// For example ".vantro-0a1b2c3d-4711-aB3xY9.tmp" for process 4711. temporary_owner() takes this
// form apart, so the two must change together.
std::string temporary_name() {
    return fmt::format("{}{}-{}-{}{}", TEMPORARY_PREFIX, host_tag(), ::getpid(), random_letters(),
                       TEMPORARY_SUFFIX);
}

// Empty text gives false, so a missing part of a name is refused. The cast matters because the
// <cctype> functions are undefined for negative char values.
bool all_of_class(std::string_view text, int (*in_class)(int)) {
    return !text.empty() && std::ranges::all_of(text, [in_class](char c) {
        return in_class(static_cast<unsigned char>(c)) != 0;
    });
}

// The process id in a temporary name of this host; none for other names.
std::optional<pid_t> temporary_owner(std::string_view name) {
    if (!name.starts_with(TEMPORARY_PREFIX) || !name.ends_with(TEMPORARY_SUFFIX)) {
        return std::nullopt;
    }
    // Prefix and suffix cannot overlap, since no ending of the prefix begins the suffix. A name
    // that passed both tests therefore holds at least both lengths, and neither removal runs past
    // its end.
    name.remove_prefix(TEMPORARY_PREFIX.size());
    name.remove_suffix(TEMPORARY_SUFFIX.size());
    // {host}-{pid}-{letters}
    if (name.size() < HOST_TAG_DIGITS + 1 || name.substr(0, HOST_TAG_DIGITS) != host_tag() ||
        name[HOST_TAG_DIGITS] != '-') {
        return std::nullopt;
    }
    name.remove_prefix(HOST_TAG_DIGITS + 1);
    const auto dash = name.find('-');
    // The first dash ends the process id. What follows must be exactly six letters or digits, so a
    // further dash is refused too.
    if (dash == std::string_view::npos || name.size() - dash - 1 != RANDOM_LETTERS_COUNT ||
        !all_of_class(name.substr(dash + 1), &std::isalnum)) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(0, dash);
    pid_t pid = 0;
    // from_chars() reports a number too large for pid_t and would accept a minus sign, which the
    // digit test refuses. Zero is refused as well: kill() takes zero and negative ids as process
    // groups, not as one process.
    const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (!all_of_class(digits, &std::isdigit) || read.ec != std::errc{} ||
        read.ptr != digits.data() + digits.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

// A path may hold any bytes, so invalid UTF-8 is replaced before it goes into an error text.
std::string limit_subject(const Path& path) {
    return utf8::replace_invalid(path.native());
}

// Reads until end of file, at most `cap` bytes; `bytes` already holds the
// expected size and grows when the file turns out longer.
std::expected<std::size_t, IoError> read_to_end(int fd, std::vector<std::byte>& bytes,
                                                std::uint64_t cap) {
    std::size_t filled = 0;
    while (filled < cap) {
        // A full buffer grows even when the file has its expected size, because end of file shows
        // only when a read with room left returns 0. With 100 bytes filled and a large cap it
        // grows to 100 + 8192 = 8292; from 8192 on it doubles, never beyond the cap.
        if (filled == bytes.size()) {
            std::size_t growth = std::max<std::size_t>(bytes.size(), 8192);
            try {
                bytes.resize(
                    static_cast<std::size_t>(std::min<std::uint64_t>(cap, filled + growth)));
            } catch (const std::bad_alloc&) {
                return std::unexpected(IoError::of(std::errc::not_enough_memory));
            }
        }
        ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::unexpected(IoError::last());
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    // The buffer may be longer than this count; the caller cuts it.
    return filled;
}

// Keeps the rename apart from the overall result: when flushing the folder fails after the rename,
// the result is an error although the target already has the new content.
struct ReplaceOutcome {
    bool renamed;
    std::expected<void, IoError> result;
};

IoError not_regular_target() {
    return IoError::of(std::errc::invalid_argument, "the target is not a regular file");
}

ReplaceOutcome replace_in_steps(const Path& temporary, const Path& target, TargetWas target_was) {
    if (target_was == TargetWas::Present) {
        // The target existed when the save began; if it has gone since, the
        // save fails rather than silently creating it, and if something else
        // took its place, that is not replaced either.
        struct stat facts{};
        if (::stat(target.c_str(), &facts) != 0) {
            return {false, failed_call<void>()};
        }
        if (!S_ISREG(facts.st_mode)) {
            return {false, std::unexpected(not_regular_target())};
        }
    }
    // The temporary lies in the target's folder during a save, so both are on one file system, as
    // rename() requires. Readers see the old file or the new one, not a mixture.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return {false, failed_call<void>()};
    }
    return {true, sync_folder(folder_of(target))};
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep -1.
    if (this != &other) {
        reset();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void UniqueFd::reset() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::expected<void, IoError> UniqueFd::close() {
    // The member is cleared before closing, so the destructor cannot close the same number again
    // after the system has given it to another file. On Linux the descriptor is released even when
    // close() reports EINTR, so that counts as closed.
    int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
        return failed_call<void>();
    }
    return {};
}

std::expected<UniqueFd, IoError> open_regular_file(const Path& path) {
    auto not_regular = [] {
        return IoError::of(std::errc::invalid_argument, "not a regular file");
    };
    // Checked by path first, because merely opening a FIFO or a device can block or have effects.
    struct stat facts{};
    if (::stat(path.c_str(), &facts) != 0) {
        return failed_call<UniqueFd>();
    }
    if (!S_ISREG(facts.st_mode)) {
        return std::unexpected(not_regular());
    }
    // O_NONBLOCK covers a file swapped for a FIFO since the check above.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) {
        return failed_call<UniqueFd>();
    }
    // Checks the opened file itself, since the path may have come to name something else after the
    // first check.
    if (::fstat(fd.get(), &facts) != 0) {
        return failed_call<UniqueFd>();
    }
    if (!S_ISREG(facts.st_mode)) {
        return std::unexpected(not_regular());
    }
    return fd;
}

namespace {

// The file a path names after its links, which need not exist yet: a link
// to a file still to be made is followed too, so that the file is created
// where it points and the link stays.
std::expected<Path, IoError> follow_links(Path path) {
    constexpr int most_links = 40;  // as many as the kernel follows
    for (int followed = 0; followed < most_links; ++followed) {
        struct stat own{};
        // A failed lstat() also ends the walk with the path as it stands. A missing file is a
        // valid result here, and other errors show up in the caller's own stat().
        if (::lstat(path.c_str(), &own) != 0 || !S_ISLNK(own.st_mode)) {
            return path;
        }
        std::error_code error;
        Path next = std::filesystem::read_symlink(path, error);
        if (error) {
            return std::unexpected(IoError{error, {}});
        }
        // A relative link counts from the folder that holds it: "/a/link" pointing to "b/c" gives
        // "/a/b/c".
        path = next.is_absolute() ? std::move(next) : path.parent_path() / next;
    }
    return std::unexpected(IoError::of(std::errc::too_many_symbolic_link_levels));
}

}  // namespace

std::expected<SaveTarget, IoError> find_save_target(const Path& path) {
    const Path resolved = VANTRO_TRY(follow_links(path));
    struct stat facts{};
    if (::stat(resolved.c_str(), &facts) != 0) {
        // Only a missing file means a new one is to be created; other errors, such as a folder
        // that may not be searched, end the save.
        if (errno == ENOENT) {
            return SaveTarget{resolved, TargetWas::Absent, 0666, std::nullopt};
        }
        return failed_call<SaveTarget>();
    }
    if (S_ISDIR(facts.st_mode)) {
        return std::unexpected(IoError::of(std::errc::is_a_directory, "the target is a folder"));
    }
    if (!S_ISREG(facts.st_mode)) {
        return std::unexpected(not_regular_target());
    }
    return SaveTarget{resolved, TargetWas::Present, facts.st_mode & 0777, facts.st_gid};
}

std::expected<void, IoError> replace_file(const Path& temporary, const Path& target,
                                          TargetWas target_was) {
    return replace_in_steps(temporary, target, target_was).result;
}

Path backup_path(const Path& target) {
    std::string name = utf8::replace_invalid(target.filename().native());
    std::size_t dot = name.rfind('.');
    // The last dot splits the name: "song.wav" gives "song.bak.wav" and "a.tar.gz" gives
    // "a.tar.bak.gz". A dot at position 0 does not count, so ".profile" gives ".profile.bak".
    bool has_extension = dot != std::string::npos && dot != 0;
    std::string backup =
        has_extension ? name.substr(0, dot) + ".bak." + name.substr(dot + 1) : name + ".bak";
    return target.parent_path() / backup;
}

std::expected<std::vector<std::byte>, IoError> read_limited(const Path& path, std::uint64_t limit) {
    auto io_error = [](IoError error) { return std::unexpected(std::move(error)); };
    auto over_limit = [](std::string text) {
        return std::unexpected(IoError::of(std::errc::file_too_large, "over a limit: " + text));
    };

    auto fd = open_regular_file(path);
    if (!fd) {
        return io_error(fd.error());
    }
    struct stat facts{};
    if (::fstat(fd->get(), &facts) != 0) {
        return io_error(IoError::last());
    }
    auto size = static_cast<std::uint64_t>(facts.st_size);
    // Refuses a file already too large before memory is allocated for it.
    if (size > limit) {
        return over_limit(fmt::format("{} is {} bytes", limit_subject(path), size));
    }
    std::vector<std::byte> bytes;
    try {
        bytes.reserve(static_cast<std::size_t>(size));
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return over_limit("does not fit in memory");
    } catch (const std::length_error&) {
        return over_limit("does not fit in memory");
    }
    // One byte past the limit is enough to tell that the file grew past it.
    auto filled =
        VANTRO_TRY(read_to_end(fd->get(), bytes, limit == UINT64_MAX ? limit : limit + 1));
    // With a limit of 100 the read stops at 101 bytes, so a count of 101 proves growth since
    // fstat(). At UINT64_MAX adding one would wrap to 0 and read nothing, hence the exception
    // above.
    if (filled > limit) {
        return over_limit(fmt::format("{} grew while read", limit_subject(path)));
    }
    // Drops the unused tail left by growth, or by a file that became shorter after its size was
    // taken.
    bytes.resize(filled);
    return bytes;
}

std::uint64_t unix_time_now() {
    auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    auto seconds = std::chrono::floor<std::chrono::seconds>(since_1970).count();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::expected<TempFile, IoError> TempFile::create_for(const SaveTarget& target) {
    const Path folder = folder_of(target.path);
    remove_stale_temporaries(folder);
    auto file = VANTRO_TRY(create_in(folder, target.mode));
    // A new file keeps the mode the umask left it; the steps below carry over an existing file's
    // rights.
    if (target.was == TargetWas::Absent) {
        return file;
    }
    mode_t mode = target.mode;
    // The owner id -1 leaves the owner unchanged. The group is settled before the mode because its
    // failure changes the mode: 0664 becomes 0604.
    if (target.group && ::fchown(file.fd(), static_cast<uid_t>(-1), *target.group) != 0) {
        // In another group than the old file's, the new one grants that
        // group nothing, rather than handing the old group's rights to it.
        mode &= ~static_cast<mode_t>(S_IRWXG);
    }
    // The umask may have narrowed the mode at creation; nothing is written yet.
    if (::fchmod(file.fd(), mode) != 0) {
        return failed_call<TempFile>();
    }
    return file;
}

std::expected<TempFile, IoError> TempFile::create_in(const Path& folder, mode_t mode) {
    constexpr int attempts = 65536;
    Path base = folder.empty() ? Path(".") : folder;
    for (int i = 0; i < attempts; ++i) {
        auto file = create_at(base / temporary_name(), mode);
        // Only a name already taken is worth another try with new random letters; other errors,
        // such as a missing folder, would repeat and are returned at once.
        if (file || file.error().code != std::errc::file_exists) {
            return file;
        }
    }
    return std::unexpected(IoError::of(std::errc::file_exists, "too many temporary files exist"));
}

std::expected<TempFile, IoError> TempFile::create_at(const Path& path, mode_t mode) {
    // O_CREAT with O_EXCL fails if the name exists, even as a link. A TempFile thus stands for a
    // file it created, which its destructor may delete.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd) {
        return failed_call<TempFile>();
    }
    return TempFile(path, std::move(fd));
}

std::expected<void, IoError> write_all(int fd, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return failed_call<void>();
        }
        if (written == 0) {
            return std::unexpected(IoError::of(std::errc::io_error));
        }
        // write() may take only part of the bytes, so the loop goes on with the rest.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

std::expected<void, IoError> write_all(int fd, std::string_view text) {
    return write_all(fd, std::as_bytes(std::span(text)));
}

TempFile::~TempFile() {
    // A moved-from object has kept_ set, so only the object that now holds the file deletes it.
    if (!kept_) {
        ::unlink(path_.c_str());
    }
}

std::expected<void, IoError> TempFile::write_all(std::span<const std::byte> bytes) {
    return fs_util::write_all(fd_.get(), bytes);
}

std::expected<void, IoError> TempFile::write_at(std::uint64_t offset,
                                                std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        ssize_t written =
            ::pwrite(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return failed_call<void>();
        }
        // After a partial write both move on together: if 4 of 10 bytes at offset 100 are taken,
        // the other 6 go to offset 104.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        offset += static_cast<std::uint64_t>(written);
    }
    return {};
}

// Call it after the last write and before replace(), which flushes the folder but not the content.
// Otherwise a crash could leave the new name with incomplete data.
std::expected<void, IoError> TempFile::sync() {
    if (::fsync(fd_.get()) != 0) {
        return failed_call<void>();
    }
    return {};
}

std::expected<void, IoError> TempFile::replace(const Path& target, TargetWas target_was) {
    // Closing can report a late write error, so it comes before the rename: on failure the target
    // is untouched and kept_ stays false, which lets the destructor delete the temporary.
    if (auto closed = fd_.close(); !closed) {
        return closed;
    }
    auto outcome = replace_in_steps(path_, target, target_was);
    // Once renamed, the temporary name is gone, even when flushing the folder
    // failed afterwards.
    kept_ = outcome.renamed;
    return outcome.result;
}

// Signal 0 delivers nothing and only tests whether the process exists. ESRCH means it is gone,
// while EPERM means it runs under another user, so that file is not stale.
bool is_stale_temporary(std::string_view name) {
    const auto owner = temporary_owner(name);
    // A process that runs, ours or another user's, still owns its file.
    return owner && *owner != ::getpid() && ::kill(*owner, 0) != 0 && errno == ESRCH;
}

void remove_stale_temporaries(const Path& folder) {
    std::error_code error;
    // An error on opening or advancing ends the loop quietly, as the error_code overloads do not
    // throw.
    for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        const Path& path = entries->path();
        struct stat facts{};
        // The name is tested first, so other files cost no further call. lstat() looks at the
        // entry itself, so a link with a matching name is left alone, as is another user's file.
        if (is_stale_temporary(path.filename().native()) && ::lstat(path.c_str(), &facts) == 0 &&
            S_ISREG(facts.st_mode) && facts.st_uid == ::geteuid()) {
            ::unlink(path.c_str());
        }
    }
}

std::expected<void, IoError> write_atomically(const Path& target,
                                              std::span<const std::byte> bytes) {
    // Writes to the resolved path, so a link given as the target survives. If a later step fails
    // before the rename, the early return drops the TempFile, which deletes the temporary and
    // leaves the old content in place.
    const SaveTarget save = VANTRO_TRY(find_save_target(target));
    TempFile file = VANTRO_TRY(TempFile::create_for(save));
    VANTRO_TRY(file.write_all(bytes));
    VANTRO_TRY(file.sync());
    return file.replace(save.path, save.was);
}

}  // namespace base::fs_util
