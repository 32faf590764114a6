#include "base/hash.hpp"
#include "base/files.hpp"
#include "base/hex.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <optional>
#include <semaphore>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/expected.hpp"
#include "base/fault_guard.hpp"

namespace base::hash {

namespace {

constexpr std::string_view HEX_DIGITS = "0123456789abcdef";

std::optional<std::uint8_t> nibble(char digit, bool any_case) {
    if (!any_case && digit >= 'A' && digit <= 'F') {
        return std::nullopt;
    }
    return hex_digit(digit);
}

std::optional<Hash> parse_hex(std::string_view text, bool any_case) {
    Hash hash;
    if (text.size() != hash.size() * 2) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < hash.size(); ++i) {
        auto high = nibble(text[2 * i], any_case);
        auto low = nibble(text[2 * i + 1], any_case);
        if (!high || !low) {
            return std::nullopt;
        }
        hash[i] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    return hash;
}

// 1 MiB: with the reading on a thread of its own, smaller pieces cost more
// hand-overs and shorter runs of the hashing kernel (bench/blake3 measures
// it: 256 KiB gave 0.84 of b3sum, 1 MiB 0.93).
constexpr std::size_t PIECE_BYTES = 1 << 20;
// The pieces read ahead: enough that the reader seldom waits for the hasher.
constexpr std::size_t PIECES = 4;

IoError shrank() {
    return IoError::of(std::errc::io_error, "the file shrank while it was read");
}

// Fills the piece unless the file ends first; gives the bytes read.
std::expected<std::size_t, IoError> read_piece(int fd, std::span<std::byte> piece) {
    std::size_t filled = 0;
    while (filled < piece.size()) {
        const ssize_t got = ::read(fd, piece.data() + filled, piece.size() - filled);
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
    return filled;
}

// Reads and hashes piece after piece on this thread; gives the bytes hashed.
std::expected<std::uint64_t, IoError> hash_in_turn(int fd, Hasher& hasher) {
    std::vector<std::byte> piece(PIECE_BYTES);
    std::uint64_t total = 0;
    while (true) {
        const std::size_t got = VANTRO_TRY(read_piece(fd, piece));
        hasher.update(std::span(piece).first(got));
        total += got;
        if (got < piece.size()) {
            return total;
        }
    }
}

// A reader thread fills a ring of pieces while this one hashes them, so the
// copy from the page cache overlaps the hashing rather than adding to it,
// for a file that cannot be mapped. A short piece is the last; the reader stops after it and
// after an error, so both sides end together.
std::expected<std::uint64_t, IoError> hash_reading_ahead(int fd, Hasher& hasher) {
    struct Piece {
        std::vector<std::byte> bytes = std::vector<std::byte>(PIECE_BYTES);
        std::expected<std::size_t, IoError> got = 0;
    };
    std::array<Piece, PIECES> ring;
    std::counting_semaphore<PIECES> free(PIECES);
    std::counting_semaphore<PIECES> filled(0);
    const auto read_ahead = [&] {
        for (std::size_t i = 0;; ++i) {
            free.acquire();
            Piece& piece = ring[i % PIECES];
            piece.got = read_piece(fd, piece.bytes);
            const bool last = !piece.got || *piece.got < PIECE_BYTES;
            filled.release();
            if (last) {
                return;
            }
        }
    };
    std::optional<std::thread> reader;
    try {
        reader.emplace(read_ahead);
    } catch (const std::system_error&) {
        return hash_in_turn(fd, hasher);  // no thread to spare
    }
    std::expected<std::uint64_t, IoError> total = 0;
    for (std::size_t i = 0;; ++i) {
        filled.acquire();
        const Piece& piece = ring[i % PIECES];
        if (!piece.got) {
            total = std::unexpected(piece.got.error());
            break;
        }
        hasher.update(std::span(piece.bytes).first(*piece.got));
        *total += *piece.got;
        const bool last = *piece.got < PIECE_BYTES;
        free.release();
        if (last) {
            break;
        }
    }
    reader->join();
    return total;
}

// A mapping of a whole file, unmapped when dropped.
class FileMapping {
public:
    static std::optional<FileMapping> map(int fd, std::uint64_t size) {
        void* start = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (start == MAP_FAILED) {
            return std::nullopt;
        }
        return FileMapping(static_cast<const std::byte*>(start), size);
    }
    FileMapping(FileMapping&& other) noexcept
        : bytes_(std::exchange(other.bytes_, std::span<const std::byte>())) {}
    FileMapping& operator=(FileMapping&&) = delete;
    ~FileMapping() {
        if (!bytes_.empty()) {
            ::munmap(const_cast<std::byte*>(bytes_.data()), bytes_.size());
        }
    }
    std::span<const std::byte> bytes() const { return bytes_; }

private:
    FileMapping(const std::byte* start, std::uint64_t size) : bytes_(start, size) {}
    std::span<const std::byte> bytes_;
};

// The pages set up ahead of the hashing in each step.
constexpr std::size_t POPULATE_STEP_BYTES = std::size_t{8} << 20;

// Sets up the mapping's page tables from the page cache step by step ahead
// of the hashing, on a thread of its own, so that the hashing seldom takes
// a page fault. A page past the file's end fails the call, never faults.
class PageReader {
public:
    explicit PageReader(std::span<const std::byte> bytes) {
        try {
            thread_.emplace([this, bytes] { populate(bytes); });
        } catch (const std::system_error&) {
            // Without it the hashing faults the pages in itself.
        }
    }
    PageReader(const PageReader&) = delete;
    PageReader& operator=(const PageReader&) = delete;
    ~PageReader() {
        stop_.store(true, std::memory_order_relaxed);
        if (thread_) {
            thread_->join();
        }
    }

private:
    void populate(std::span<const std::byte> bytes) const {
        for (std::size_t at = 0; at < bytes.size() && !stop_.load(std::memory_order_relaxed);
             at += POPULATE_STEP_BYTES) {
            const std::size_t length = std::min(POPULATE_STEP_BYTES, bytes.size() - at);
            if (::madvise(const_cast<std::byte*>(bytes.data() + at), length, MADV_POPULATE_READ) !=
                0) {
                return;
            }
        }
    }

    std::atomic<bool> stop_{false};
    std::optional<std::thread> thread_;
};

void hash_bytes(void* hasher, std::span<const std::byte> bytes) {
    static_cast<Hasher*>(hasher)->update(bytes);
}

// Hashes the file from a mapping, which saves copying it out of the page
// cache; none where it cannot be mapped. A file cut short meanwhile faults
// on the pages past its new end, and the guard makes that an error.
std::optional<std::expected<std::uint64_t, IoError>> hash_mapped(int fd, std::uint64_t size,
                                                                 Hasher& hasher) {
    auto mapping = FileMapping::map(fd, size);
    if (!mapping) {
        return std::nullopt;
    }
    ::madvise(const_cast<std::byte*>(mapping->bytes().data()), size, MADV_SEQUENTIAL);
    const PageReader reader(mapping->bytes());
    if (read_guarded(mapping->bytes(), hash_bytes, &hasher) == GuardedRead::Faulted) {
        return std::unexpected(shrank());
    }
    return size;
}

}  // namespace

namespace {

// Small files are read in turn: setting up a mapping costs more than the
// copy it saves. Large ones are mapped where they can be, else read ahead.
std::expected<std::uint64_t, IoError> hash_file(int fd, std::uint64_t size, Hasher& hasher) {
    if (size <= PIECE_BYTES) {
        return hash_in_turn(fd, hasher);
    }
    if (auto mapped = hash_mapped(fd, size, hasher)) {
        return *mapped;
    }
    return size <= PIECE_BYTES * PIECES ? hash_in_turn(fd, hasher) : hash_reading_ahead(fd, hasher);
}

}  // namespace

Hasher::Hasher() {
    blake3_hasher_init(&state_);
}

void Hasher::update(std::span<const std::byte> bytes) {
    blake3_hasher_update(&state_, bytes.data(), bytes.size());
}

Hash Hasher::finalize() const {
    Hash hash;
    blake3_hasher_finalize(&state_, hash.data(), hash.size());
    return hash;
}

Hash blake3_bytes(std::span<const std::byte> bytes) {
    Hasher hasher;
    hasher.update(bytes);
    return hasher.finalize();
}

Hash blake3_bytes(std::string_view text) {
    return blake3_bytes(std::as_bytes(std::span(text)));
}

std::expected<Hash, IoError> blake3_file(const std::filesystem::path& path) {
    auto file = fs_util::open_regular_file(path);
    if (!file) {
        return std::unexpected(file.error());
    }
    struct stat facts{};
    if (::fstat(file->get(), &facts) != 0) {
        return std::unexpected(IoError::last());
    }
    const auto size = static_cast<std::uint64_t>(facts.st_size);
    Hasher hasher;
    const auto read = hash_file(file->get(), size, hasher);
    if (!read) {
        return std::unexpected(read.error());
    }
    // What was read short of the size it had when it was opened is not the
    // file: hashing it would give a fingerprint no copy of the file has.
    if (*read < size) {
        return std::unexpected(shrank());
    }
    return hasher.finalize();
}

std::string hash_to_hex(const Hash& hash) {
    std::string text(hash.size() * 2, '0');
    for (std::size_t i = 0; i < hash.size(); ++i) {
        text[2 * i] = HEX_DIGITS[hash[i] >> 4];
        text[2 * i + 1] = HEX_DIGITS[hash[i] & 0x0f];
    }
    return text;
}

std::optional<Hash> hex_to_hash(std::string_view text) {
    return parse_hex(text, false);
}

std::optional<Hash> hex_to_hash_any_case(std::string_view text) {
    return parse_hex(text, true);
}

}  // namespace base::hash

auto fmt::formatter<base::hash::HexHash>::format(const base::hash::HexHash& value,
                                                 fmt::format_context& context) const
    -> decltype(context.out()) {
    const std::string text = base::hash::hash_to_hex(value.hash);
    return std::copy(text.begin(), text.end(), context.out());
}
