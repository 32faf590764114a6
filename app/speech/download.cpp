// Fetching a model's files: each arrives as a work file under ".partial",
// is counted and hashed as it arrives, and is moved to its place only after
// its size and SHA-256 both match, so a final path never holds part of a
// file. A connection that breaks inside a file is picked up where it broke
// (a Range request, a few times); a model interrupted otherwise goes on file
// by file at the next call.

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <fmt/format.h>

#include <memory>
#include <vector>

#include "app/speech/manifest.hpp"
#include "app/speech/model_files.hpp"
#include "app/speech/net_agent.hpp"
#include "base/files.hpp"
#include "base/hash.hpp"
#include "platform/folders.hpp"

namespace ml {
namespace {

// Counted over the whole file, not per request, so one file takes at most six requests: the first
// and five resumes.
constexpr int MAX_RESUMES = 5;

// Both pointers are borrowed, from the list or from the model being downloaded, so those must stay
// in place until the download call returns.
struct Pair {
    const Model* model;
    const ModelFile* file;
};

// Lets a unique_ptr own the OpenSSL context, so each early return frees it.
struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Appends the files of `owner` for this computer that are not at their
// place with their size yet; content is proven later by the install check.
void add_missing(const std::filesystem::path& models_dir, const Model& owner,
                 std::vector<Pair>& pairs) {
    for (const ModelFile* file : owner.files_for_this_computer()) {
        if (!owner.file_is_present(models_dir, *file)) {
            pairs.push_back({&owner, file});
        }
    }
}

// One file on its way: its work file, digest and count.
class Arrival {
public:
    // `done` is the bytes of the files finished earlier in the same call and `total` those of all
    // files to fetch; together they make the fraction one of the whole download. `file` and
    // `progress` are kept as references and must outlive this object.
    Arrival(const ModelFile& file, Progress& progress, std::uint64_t done, std::uint64_t total)
        : file_(file), progress_(progress), done_(done), total_(total) {}

    std::expected<void, http::DownloadError> open(const std::filesystem::path& path) {
        // O_EXCL makes this fail when the path already exists, so the caller has to remove a
        // leftover of the same name first. The mode leaves the file to its owner alone.
        fd_ = base::fs_util::UniqueFd(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        context_.reset(EVP_MD_CTX_new());
        if (!fd_) {
            return std::unexpected(file_error(base::IoError::last()));
        }
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
            return std::unexpected(
                http::DownloadError{http::DownloadError::Kind::File, "no SHA-256"});
        }
        return {};
    }

    http::Flow take(std::span<const std::byte> piece) {
        // Counted before anything is hashed or written, so an overlong body is stopped without its
        // excess reaching the disk: with a size of 100 and 90 received, a piece of 20 makes 110
        // and ends the transfer.
        received_ += piece.size();
        if (received_ > file_.size) {
            return stop({http::DownloadError::Kind::SizeMismatch});
        }
        // The digest runs on across resumed requests, so pieces must come in file order without
        // gap or overlap.
        EVP_DigestUpdate(context_.get(), piece.data(), piece.size());
        if (auto written = write_all(piece); !written) {
            return stop(written.error());
        }
        // With 300 bytes done, 100 received and a total of 800 this reports 0.5. The division is
        // made in double because a float cannot hold large byte counts exactly.
        progress_.report(static_cast<float>(static_cast<double>(done_ + received_) /
                                            static_cast<double>(total_)));
        return keep_going();
    }

    // Used twice: at the end of take() and as the request's own callback.
    http::Flow keep_going() {
        if (progress_.is_cancelled()) {
            return stop({http::DownloadError::Kind::Cancelled});
        }
        return http::Flow::Go;
    }

    std::uint64_t received() const { return received_; }
    const std::optional<http::DownloadError>& stop_reason() const { return stop_reason_; }

    // To be called once, after the whole body has arrived, since it finalises the digest and
    // closes the file. The content is checked first, then flushed to disk, so that the later
    // rename never gives the final name to data still waiting to be written.
    std::expected<void, http::DownloadError> finish() {
        if (received_ != file_.size) {
            return std::unexpected(http::DownloadError{http::DownloadError::Kind::SizeMismatch});
        }
        base::hash::Hash digest{};
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
        // A comparison of text: the listed checksum must use the same letter case as hash_to_hex.
        if (base::hash::hash_to_hex(digest) != file_.sha256) {
            return std::unexpected(
                http::DownloadError{http::DownloadError::Kind::ChecksumMismatch});
        }
        if (::fsync(fd_.get()) != 0) {
            return std::unexpected(file_error(base::IoError::last()));
        }
        // Closed by hand because a late write error can show up here, and a destructor could not
        // return it.
        if (auto closed = fd_.close(); !closed) {
            return std::unexpected(file_error(closed.error()));
        }
        return {};
    }

private:
    static http::DownloadError file_error(const base::IoError& error) {
        return {http::DownloadError::Kind::File, error.message()};
    }

    // The agent only learns that it should stop; the reason waits here until transfer() picks it
    // up.
    http::Flow stop(http::DownloadError reason) {
        stop_reason_ = std::move(reason);
        return http::Flow::Stop;
    }

    std::expected<void, http::DownloadError> write_all(std::span<const std::byte> piece) {
        if (auto written = base::fs_util::write_all(fd_.get(), piece); !written) {
            return std::unexpected(file_error(written.error()));
        }
        return {};
    }

    const ModelFile& file_;
    Progress& progress_;
    std::uint64_t done_;
    std::uint64_t total_;
    std::uint64_t received_ = 0;
    base::fs_util::UniqueFd fd_;
    std::unique_ptr<EVP_MD_CTX, DigestFree> context_;
    std::optional<http::DownloadError> stop_reason_;
};

// Runs the requests of one file until its body is whole: the first asks for
// all of it, each later one for the rest after a broken connection.
std::expected<void, http::DownloadError> transfer(const http::Agent& agent, const std::string& url,
                                                  Arrival& arrival) {
    int resumes = 0;
    while (true) {
        // Every byte counted so far is also in the work file, so the count is where the next
        // request starts: a 1000-byte file cut after 400 goes on from offset 400.
        const std::uint64_t offset = arrival.received();
        const http::Response response = agent.get({
            .url = url,
            .offset = offset,
            .on_piece = [&](std::span<const std::byte> piece) { return arrival.take(piece); },
            .keep_going = [&] { return arrival.keep_going(); },
        });
        switch (response.end) {
            case http::Response::End::Complete:
                return {};
            case http::Response::End::Stopped:
                // Both callbacks store a reason before they return Stop, which this dereference
                // relies on.
                return std::unexpected(*arrival.stop_reason());
            case http::Response::End::WrongStatus:
                return std::unexpected(
                    http::DownloadError{.kind = http::DownloadError::Kind::Status,
                                        .status = static_cast<std::uint16_t>(response.status)});
            case http::Response::End::Cut:
                // A resume needs at least one new byte from the request that broke. One cut at the
                // offset it began with ends as a network error instead of being repeated.
                if (arrival.received() > offset && resumes < MAX_RESUMES) {
                    ++resumes;
                    continue;
                }
                break;
            case http::Response::End::Failed:
                break;
        }
        return std::unexpected(
            http::DownloadError{http::DownloadError::Kind::Network, response.error});
    }
}

std::expected<void, http::DownloadError> fetch_to(const http::Agent& agent, const std::string& url,
                                                  const std::filesystem::path& work,
                                                  Arrival& arrival) {
    // Checked before the work file is created, so a refused address leaves nothing on disk and
    // sends no request.
    if (!http::address_allowed(url, agent.loopback())) {
        return std::unexpected(http::DownloadError{http::DownloadError::Kind::NotHttps});
    }
    if (auto opened = arrival.open(work); !opened) {
        return opened;
    }
    if (auto moved = transfer(agent, url, arrival); !moved) {
        return moved;
    }
    return arrival.finish();
}

// A wrong size and a wrong checksum both become Damaged with the file's name; the kinds without a
// case of their own keep only their text.
Error as_model_error(const http::DownloadError& error, const ModelFile& file) {
    switch (error.kind) {
        case http::DownloadError::Kind::SizeMismatch:
        case http::DownloadError::Kind::ChecksumMismatch:
            return Error::damaged(file.name);
        case http::DownloadError::Kind::Cancelled:
            return Error::cancelled();
        default:
            return Error::download(error.display());
    }
}

std::expected<void, Error> put_in_place(const std::filesystem::path& models_dir, const Pair& pair,
                                        const std::filesystem::path& work) {
    if (auto made =
            platform::create_private_folders(models_dir / pair.model->name / pair.model->version);
        !made) {
        return std::unexpected(Error::io(made.error().message()));
    }
    const auto target = pair.model->file_path(models_dir, *pair.file);
    // Usually there is nothing to remove, so this result is not looked at; if something still
    // blocks the target, the rename reports it.
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    std::error_code error;
    std::filesystem::rename(work, target, error);
    if (error) {
        return std::unexpected(Error::io(error.message()));
    }
    // Recorded only once the file is in place, with the checksum that finish() has just matched.
    checked_files().insert(target, pair.file->sha256);
    return {};
}

}  // namespace

std::expected<void, Error> Model::download(const std::filesystem::path& models_dir,
                                           std::string_view base_url, const ModelList& list,
                                           http::Agent& agent, Progress& progress) const {
    std::vector<Pair> pairs;
    // The needed model's files are queued ahead of this model's own and so are fetched first.
    if (needs) {
        if (const Model* needed = find_model(list, *needs)) {
            add_missing(models_dir, *needed, pairs);
        }
    }
    if (!list.is_usable_here(*this)) {
        return std::unexpected(Error::not_for_this_computer(id));
    }
    add_missing(models_dir, *this, pairs);
    std::uint64_t total = 0;
    for (const Pair& pair : pairs) {
        total += pair.file->size;
    }
    // Arrival divides by the total, which would be 0 if the missing files were all listed with
    // size 0.
    total = std::max<std::uint64_t>(total, 1);
    const auto work_folder = models_dir / ".partial";
    if (auto made = platform::create_private_folders(work_folder); !made) {
        return std::unexpected(Error::io(made.error().message()));
    }
    std::uint64_t done = 0;
    for (const Pair& pair : pairs) {
        if (progress.is_cancelled()) {
            return std::unexpected(Error::cancelled());
        }
        // The process id keeps two processes that fetch the same file from writing into one work
        // file.
        const auto work =
            work_folder / fmt::format("{}-{}-{}.{}.part", pair.model->name, pair.model->version,
                                      pair.file->name, ::getpid());
        std::error_code ignored;
        // A leftover from an earlier process with the same id would make the exclusive open fail.
        std::filesystem::remove(work, ignored);
        const auto url = fmt::format("{}/{}/{}/{}", base_url, pair.model->name, pair.model->version,
                                     pair.file->name);
        Arrival arrival(*pair.file, progress, done, total);
        if (auto fetched = fetch_to(agent, url, work, arrival); !fetched) {
            std::filesystem::remove(work, ignored);
            return std::unexpected(as_model_error(fetched.error(), *pair.file));
        }
        if (auto placed = put_in_place(models_dir, pair, work); !placed) {
            return placed;
        }
        // Raised only after the file is in place, so the next one reports from there: with files
        // of 300 and 500 bytes the second starts at 300/800.
        done += pair.file->size;
    }
    // Also reached when no file was missing, so a successful call always ends at 1.
    progress.report(1.0F);
    return {};
}

}  // namespace ml
