// Our BLAKE3 against the b3sum tool, on the lengths around the chunk (1024
// bytes) and block boundaries where tree hashing changes shape.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "base/fingerprint.hpp"
#include "base/hash.hpp"
#include "base/testing/tool_output/tool_output.hpp"
#include "base/tests/scratch_folder.hpp"

namespace base::hash {
namespace {

using testing_support::b3sum_of;
using testing_support::patterned_bytes;
using testing_support::ScratchFolder;
using testing_support::write_bytes;

Hash hashed_in_pieces(std::span<const std::byte> bytes) {
    // Odd sizes that straddle every block and chunk boundary sooner or later.
    constexpr std::size_t pieces[] = {1, 3, 63, 65, 7, 1023, 1025, 127, 2049, 5};
    Hasher hasher;
    std::size_t next = 0;
    while (!bytes.empty()) {
        std::size_t size = std::min(pieces[next++ % std::size(pieces)], bytes.size());
        hasher.update(bytes.first(size));
        bytes = bytes.subspan(size);
    }
    return hasher.finalize();
}

TEST(B3sum, Blake3EqualsTheToolWholeAndInPieces) {
    ScratchFolder scratch;
    const std::size_t lengths[] = {0,    1,    1023, 1024,  1025,  2048,  2049, 3072,
                                   3073, 4096, 4097, 5120,  5121,  6144,  6145, 7168,
                                   7169, 8192, 8193, 16384, 31744, 102400};
    for (std::size_t length : lengths) {
        auto bytes = patterned_bytes(length);
        auto file = scratch / ("input-" + std::to_string(length));
        write_bytes(file, bytes);
        std::string expected = b3sum_of(file);
        EXPECT_EQ(hash_to_hex(blake3_bytes(bytes)), expected) << length << " bytes whole";
        EXPECT_EQ(hash_to_hex(hashed_in_pieces(bytes)), expected) << length << " bytes in pieces";
    }
}

// A file hashed as it is read, in pieces of 1 MiB, by a reader thread
// ahead of the hashing beyond four pieces: lengths on both sides of the
// piece size and of four pieces, and whole rings. Only regular files are
// read.
TEST(B3sum, FileHashEqualsTheToolAndOnlyRegularFilesAreRead) {
    ScratchFolder scratch;
    constexpr std::size_t piece = 1 << 20;
    for (std::size_t length :
         {std::size_t{0}, std::size_t{1}, piece - 1, piece, piece + 1, 3 * piece + 1029, 4 * piece,
          4 * piece + 1, 8 * piece, 13 * piece + 77}) {
        auto file = scratch / ("input-" + std::to_string(length));
        write_bytes(file, patterned_bytes(length));
        const auto hash = blake3_file(file);
        ASSERT_TRUE(hash) << length << ": " << hash.error().message();
        EXPECT_EQ(hash_to_hex(*hash), b3sum_of(file)) << length << " bytes";
    }
    const auto fifo = scratch / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(blake3_file(fifo));
    EXPECT_FALSE(blake3_file(scratch / "missing"));
}

// Whether this process reads `path` yet: it has mapped it, or moved the
// position of a descriptor it holds open on it.
bool reading(const std::filesystem::path& path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.ends_with(" " + path.string())) {
            return true;
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code failed;
        if (std::filesystem::read_symlink(entry.path(), failed) != path) {
            continue;
        }
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string field;
        std::uint64_t position = 0;
        if (info >> field >> position && field == "pos:" && position > 0) {
            return true;
        }
    }
    return false;
}

// A file cut short while it is hashed fails; nothing faults, though the
// pages of its mapping past the new end are gone.
TEST(B3sum, AFileThatShrinksWhileItIsHashedIsAnError) {
    ScratchFolder scratch;
    const auto file = scratch / "shrinking";
    {
        std::ofstream create(file);
    }
    constexpr off_t LENGTH = off_t{4} << 30;  // sparse: read as zeros, stored as nothing
    ASSERT_EQ(::truncate(file.c_str(), LENGTH), 0);
    auto hashed = std::async(std::launch::async, [&] { return blake3_file(file); });
    // Cut once the hashing has begun on the file.
    while (hashed.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           !reading(file)) {
        std::this_thread::yield();
    }
    ASSERT_EQ(::truncate(file.c_str(), 1 << 20), 0);
    const auto hash = hashed.get();
    ASSERT_FALSE(hash.has_value());
    EXPECT_EQ(hash.error().message(), "the file shrank while it was read");
}

// A fingerprint's hash is BLAKE3 of the sampled content followed by the size
// in 8 little-endian bytes: build that stream as a file and ask b3sum.
TEST(B3sum, FingerprintHashesTheSampledContentAndTheSize) {
    ScratchFolder scratch;
    constexpr std::size_t mib = 1048576;
    const std::size_t sizes[] = {0, 100, mib, mib + 1, 2 * mib, 3 * mib + 17};
    for (std::size_t size : sizes) {
        auto content = patterned_bytes(size);
        auto media = scratch / "media";
        write_bytes(media, content);

        std::vector<std::byte> sampled(content.begin(), content.begin() + std::min(size, mib));
        if (size > mib) {
            std::size_t tail = std::min(size - mib, mib);
            sampled.insert(sampled.end(), content.end() - static_cast<std::ptrdiff_t>(tail),
                           content.end());
        }
        for (int i = 0; i < 8; ++i) {
            sampled.push_back(static_cast<std::byte>(static_cast<std::uint64_t>(size) >> (8 * i)));
        }
        auto stream = scratch / "sampled";
        write_bytes(stream, sampled);

        auto fingerprint = fingerprint_file(media);
        ASSERT_TRUE(fingerprint.has_value()) << fingerprint.error().message();
        EXPECT_EQ(fingerprint->size, size);
        EXPECT_EQ(hash_to_hex(fingerprint->hash), b3sum_of(stream)) << size << " bytes";
    }
}

}  // namespace
}  // namespace base::hash
