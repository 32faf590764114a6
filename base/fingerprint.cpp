/*
 * Computes the fingerprint of a file and turns it into and out of JSON. The file is measured
 * through its open descriptor, sampled at the start and the end with positioned reads, and the
 * sampled bytes go to one hasher, followed by the size. The order in which the hasher is fed
 * decides the hash, so changing it makes stored fingerprints stop matching. Reading and writing
 * JSON share one table of keys, whose order is also that of the array form.
 */
#include "base/fingerprint.hpp"

#include "base/expected.hpp"
#include "base/files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <vector>

namespace base {

namespace {

// Clamps to the range from 0 to the largest 64-bit integer. The test divides rather than
// multiplies, so it cannot overflow itself: 9223372036 s with 854775807 ns gives exactly the
// maximum, and one nanosecond more takes the early return.
std::int64_t nanoseconds_since_1970(const struct timespec& time) {
    constexpr std::int64_t per_second = 1'000'000'000;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    if (time.tv_sec < 0) {
        return 0;
    }
    if (time.tv_sec > (max - time.tv_nsec) / per_second) {
        return max;
    }
    return static_cast<std::int64_t>(time.tv_sec) * per_second + time.tv_nsec;
}

// Reads exactly buffer.size() bytes at offset, or fails.
std::optional<IoError> read_exactly(int fd, std::span<std::byte> buffer, off_t offset) {
    while (!buffer.empty()) {
        ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return IoError::last();
        }
        if (got == 0) {
            return IoError::of(std::errc::io_error, "failed to fill whole buffer");
        }
        // pread may give fewer bytes than asked for, so the rest is read from where it stopped.
        buffer = buffer.subspan(static_cast<std::size_t>(got));
        offset += got;
    }
    return std::nullopt;
}

// Spells the number the same on every machine, low byte first: 258 gives 2, 1, then six zeros.
std::array<std::byte, 8> little_endian(std::uint64_t value) {
    std::array<std::byte, 8> bytes;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::byte>(value >> (8 * i));
    }
    return bytes;
}

constexpr std::array<std::string_view, 3> FINGERPRINT_KEYS{"size", "modified_ns", "hash"};
constexpr json::RecordForm FINGERPRINT_FORM{.name = "Fingerprint",
                                            .keys = FINGERPRINT_KEYS,
                                            .array_form = json::ArrayForm{.required_values = 3}};

// Stored hashes are read more leniently than chunk names: either case.
json::Result<hash::Hash> read_stored_hash(const json::Value& value) {
    const std::string text = VANTRO_TRY(json::read_string(value));
    bool ascii = std::all_of(text.begin(), text.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // The size counts bytes, so the second test keeps 64 bytes that hold a multi-byte character
    // from passing as 64 digits.
    if (text.size() != std::tuple_size_v<hash::Hash> * 2 || !ascii) {
        return std::unexpected(json::bad_value("hash must be 64 hex digits"));
    }
    auto hash = hash::hex_to_hash_any_case(text);
    if (!hash) {
        return std::unexpected(json::bad_value("invalid digit found in string"));
    }
    return *hash;
}

}  // namespace

// Leaves out the last-write time, which operator== does compare, so a copy written later still
// matches.
bool same_content(const Fingerprint& a, const Fingerprint& b) {
    return a.size == b.size && a.hash == b.hash;
}

std::expected<Fingerprint, IoError> fingerprint_file(const std::filesystem::path& path) {
    const fs_util::UniqueFd file = VANTRO_TRY(fs_util::open_regular_file(path));
    struct stat facts{};
    if (::fstat(file.get(), &facts) != 0) {
        return std::unexpected(IoError::last());
    }
    Fingerprint fingerprint;
    fingerprint.size = static_cast<std::uint64_t>(facts.st_size);
    fingerprint.modified_ns = nanoseconds_since_1970(facts.st_mtim);

    hash::Hasher hasher;
    std::uint64_t head = std::min(fingerprint.size, FINGERPRINT_SAMPLE_BYTES);
    std::vector<std::byte> buffer(head);
    if (auto failed = read_exactly(file.get(), buffer, 0)) {
        return std::unexpected(*failed);
    }
    hasher.update(buffer);
    // The buffer can be used again: its bytes are already hashed, and it holds a full sample here.
    // At 1.5 MiB the tail is the 512 KiB from offset 1 MiB, so no byte is hashed twice; at 5 MiB
    // it is the last MiB, from offset 4 MiB.
    if (fingerprint.size > FINGERPRINT_SAMPLE_BYTES) {
        std::uint64_t tail =
            std::min(fingerprint.size - FINGERPRINT_SAMPLE_BYTES, FINGERPRINT_SAMPLE_BYTES);
        std::span<std::byte> tail_bytes(buffer.data(), tail);
        if (auto failed =
                read_exactly(file.get(), tail_bytes, static_cast<off_t>(fingerprint.size - tail))) {
            return std::unexpected(*failed);
        }
        hasher.update(tail_bytes);
    }
    hasher.update(little_endian(fingerprint.size));
    fingerprint.hash = hasher.finalize();
    return fingerprint;
}

json::Result<Fingerprint> read_fingerprint(const json::Value& value) {
    const json::Fields fields = VANTRO_TRY(json::Fields::take(value, FINGERPRINT_FORM));
    return Fingerprint{
        .size = VANTRO_TRY(fields.required(FINGERPRINT_KEYS[0], json::read_u64)),
        .modified_ns = VANTRO_TRY(fields.required(FINGERPRINT_KEYS[1], json::read_i64)),
        .hash = VANTRO_TRY(fields.required(FINGERPRINT_KEYS[2], read_stored_hash)),
    };
}

json::Value write_fingerprint(const Fingerprint& fingerprint) {
    json::Value object = json::Value::object();
    object[FINGERPRINT_KEYS[0]] = fingerprint.size;
    object[FINGERPRINT_KEYS[1]] = fingerprint.modified_ns;
    object[FINGERPRINT_KEYS[2]] = hash::hash_to_hex(fingerprint.hash);
    return object;
}

}  // namespace base
