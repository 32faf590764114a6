#pragma once
// What identifies the content of a media file: its size, its last-write time
// and a BLAKE3 hash of its first and last MiB followed by its size.

#include <cstdint>
#include <expected>
#include <filesystem>

#include "base/hash.hpp"
#include "base/io_error.hpp"
#include "base/json.hpp"

namespace base {

struct Fingerprint {
    std::uint64_t size = 0;
    // Last-write time in nanoseconds since 1970-01-01 UTC; 0 for earlier times.
    // Recorded and stored, but never compared.
    std::int64_t modified_ns = 0;
    hash::Hash hash{};

    bool operator==(const Fingerprint&) const = default;
};

// Whether two fingerprints denote the same file content.
bool same_content(const Fingerprint& a, const Fingerprint& b);

// How much of the start and of the end of a file its fingerprint hashes.
inline constexpr std::uint64_t FINGERPRINT_SAMPLE_BYTES = 1048576;

// Reads at most 2 MiB whatever the file's size. Only regular files (after
// following links) are read: a folder, a FIFO or a device gives an error.
std::expected<Fingerprint, IoError> fingerprint_file(const std::filesystem::path& path);

// The JSON form: {"size", "modified_ns", "hash"}; also read from an array of
// the three values.
json::Result<Fingerprint> read_fingerprint(const json::Value& value);
json::Value write_fingerprint(const Fingerprint& fingerprint);

}  // namespace base
