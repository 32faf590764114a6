/*
 * Locates, verifies and deletes installed model files, which lie under the models folder by model
 * name, version and file name. Model::check_installed picks the files for this platform, tests
 * presence and size, and hashes a file unless its path and digest are already in the process-wide
 * CheckedFiles. Deleting a model folder must also drop its pairs there, or a later file at the
 * same path would count as checked. Independent helpers split text into lines, step through a
 * folder and tell a file's age.
 */
#include "app/speech/model_files.hpp"

#include <openssl/evp.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/speech/manifest.hpp"
#include "base/files.hpp"
#include "base/hash.hpp"

namespace ml {
namespace {

constexpr std::size_t HASH_BLOCK = 1'048'576;

struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Compares whole path components, so "m/a" contains "m/a/x" and itself but not "m/ab". The paths
// are compared as written, without looking at the disk.
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto [folder_end, path_at] =
        std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folder_end == folder.end();
}

}  // namespace

// The digest is part of the key, so a path checked against one digest does not count for another.
bool CheckedFiles::contains(const std::filesystem::path& path, std::string_view sha256) const {
    const std::lock_guard guard(lock_);
    return pairs_.contains({path, std::string(sha256)});
}

void CheckedFiles::insert(const std::filesystem::path& path, std::string_view sha256) {
    const std::lock_guard guard(lock_);
    pairs_.emplace(path, std::string(sha256));
}

void CheckedFiles::remove_under(const std::filesystem::path& folder) {
    const std::lock_guard guard(lock_);
    std::erase_if(pairs_, [&](const auto& pair) { return inside(pair.first, folder); });
}

// One set for the process, created at the first call; nothing is stored on disk, so a new process
// hashes afresh.
CheckedFiles& checked_files() {
    static CheckedFiles files;
    return files;
}

// Feeds the file to the digest in blocks of up to 1 MiB, so memory use does not grow with the
// model.
std::expected<std::string, Error> sha256_of_file(const std::filesystem::path& path) {
    auto fd = base::fs_util::open_regular_file(path);
    if (!fd) {
        return std::unexpected(Error::io(fd.error().message()));
    }
    const std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return std::unexpected(Error::io("the SHA-256 digest could not start"));
    }
    std::vector<unsigned char> block(HASH_BLOCK, 0);
    while (true) {
        const ssize_t got = ::read(fd->get(), block.data(), block.size());
        // An interrupted read is retried; other failures end the hash, since a digest of part of a
        // file would look like damage.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::unexpected(Error::io(base::IoError::last().message()));
        }
        if (got == 0) {
            break;
        }
        EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(got));
    }
    base::hash::Hash digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest.data(), &length);
    return base::hash::hash_to_hex(digest);
}

// The pointers lead into this model's own list, so they hold while the model lives and the list is
// unchanged. A file without a platform suits all computers.
std::vector<const ModelFile*> Model::files_for_this_computer() const {
    std::vector<const ModelFile*> files;
    for (const ModelFile& candidate : file) {
        if (!candidate.platform || *candidate.platform == THIS_PLATFORM) {
            files.push_back(&candidate);
        }
    }
    return files;
}

std::filesystem::path Model::file_path(const std::filesystem::path& models_dir,
                                       const ModelFile& of) const {
    return models_dir / name / version / of.name;
}

// A cheap test that compares the size and not the content. Errors count as absence instead of
// being thrown.
bool Model::file_is_present(const std::filesystem::path& models_dir, const ModelFile& of) const {
    std::error_code error;
    const auto status = std::filesystem::status(file_path(models_dir, of), error);
    if (error || !std::filesystem::is_regular_file(status)) {
        return false;
    }
    const auto size = std::filesystem::file_size(file_path(models_dir, of), error);
    // The error is tested first because the size is meaningless after a failure, for example when
    // the file vanished between the two calls.
    return !error && size == of.size;
}

// Returns the paths in list order, or the first problem found.
std::expected<std::vector<std::filesystem::path>, Error> Model::check_installed(
    const std::filesystem::path& models_dir) const {
    const auto files = files_for_this_computer();
    if (files.empty()) {
        return std::unexpected(Error::not_for_this_computer(id));
    }
    std::vector<std::filesystem::path> paths;
    for (const ModelFile* each : files) {
        const auto path = file_path(models_dir, *each);
        // Runs on each call, even for files already hashed, so one deleted or cut short since is
        // still noticed.
        if (!file_is_present(models_dir, *each)) {
            return std::unexpected(Error::not_installed(id));
        }
        // The set's lock is not held while hashing, so two threads may hash the same file at once;
        // both then insert the same pair, which does no harm.
        if (!checked_files().contains(path, each->sha256)) {
            auto digest = sha256_of_file(path);
            if (!digest) {
                return std::unexpected(digest.error());
            }
            if (*digest != each->sha256) {
                return std::unexpected(Error::damaged(each->name));
            }
            // Recorded after a match alone, so a damaged file is hashed again next time.
            checked_files().insert(path, each->sha256);
        }
        paths.push_back(path);
    }
    return paths;
}

// Adds the files of the model this one needs, one level deep; a needed model absent from the list
// adds nothing.
std::uint64_t Model::download_size(const ModelList& list) const {
    auto sum = [](const Model& model) {
        std::uint64_t bytes = 0;
        for (const ModelFile* each : model.files_for_this_computer()) {
            bytes += each->size;
        }
        return bytes;
    };
    std::uint64_t bytes = sum(*this);
    if (needs) {
        if (const Model* needed = find_model(list, *needs)) {
            bytes += sum(*needed);
        }
    }
    return bytes;
}

std::expected<void, Error> delete_model_folder(const std::filesystem::path& models_dir,
                                               std::string_view name) {
    const auto folder = models_dir / name;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    // A folder that is already gone counts as deleted.
    if (error && error != std::errc::no_such_file_or_directory) {
        return std::unexpected(Error::io(error.message()));
    }
    checked_files().remove_under(folder);
    return {};
}

// Adds each line to the set, where repeats merge. "a\r\nb\n" gives "a" and "b": the final newline
// adds no empty line, though a blank line in the middle adds one.
void insert_lines(std::set<std::string>& lines, std::string_view text) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A carriage return is dropped only in front of a newline; on an unterminated last line it
        // is kept.
        if (end != std::string_view::npos && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.emplace(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
}

// A folder that cannot be opened behaves like an empty one, since a default iterator is the end.
FolderEntries::FolderEntries(const std::filesystem::path& folder) {
    std::error_code error;
    at_ = std::filesystem::directory_iterator(folder, error);
    if (error) {
        at_ = {};
    }
}

std::optional<std::filesystem::directory_entry> FolderEntries::next() {
    if (at_ != std::filesystem::directory_iterator{}) {
        // Copied before the step, because advancing replaces the entry the iterator refers to. If
        // the step fails, this entry is still returned and the listing ends after it.
        std::filesystem::directory_entry entry = *at_;
        std::error_code error;
        at_.increment(error);
        if (error) {
            at_ = {};
        }
        return entry;
    }
    return std::nullopt;
}

// Uses the wall clock, to which modification times also refer: written at 10.5 s and read at 12 s
// gives 1.5 s.
std::optional<std::chrono::nanoseconds> file_age(const std::filesystem::path& path) {
    struct stat facts{};
    timespec now{};
    if (::stat(path.c_str(), &facts) != 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0) {
        return std::nullopt;
    }
    const auto written = std::chrono::seconds(facts.st_mtim.tv_sec) +
                         std::chrono::nanoseconds(facts.st_mtim.tv_nsec);
    const auto current = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    // A time in the future, as after the clock was set back, gives no age instead of a negative
    // one.
    if (written > current) {
        return std::nullopt;
    }
    return current - written;
}

}  // namespace ml
