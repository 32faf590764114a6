/*
 * Checks the fingerprint of a file, made of its size, modification time and a hash, and the JSON
 * form it is stored in. The hash covers the first MiB, at most one MiB from the end and the size,
 * so a change in the middle of a large file goes unseen. The file tests rebuild that hash by hand
 * and compare it, and same_content is shown to ignore the time. The JSON tests parse a text first
 * and hand the value to read_fingerprint, whose messages are compared word for word.
 */
#include "base/fingerprint.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/tests/scratch_folder.hpp"

namespace base {
namespace {

using testing_support::patterned_bytes;
using testing_support::ScratchFolder;
using testing_support::write_bytes;
using testing_support::write_text;

constexpr std::size_t MIB = 1048576;

Fingerprint fingerprint_of(const std::filesystem::path& path) {
    auto fingerprint = fingerprint_file(path);
    // The message after the check is evaluated only when the check fails, so error() is not called
    // on a fingerprint that has a value.
    EXPECT_TRUE(fingerprint.has_value()) << path << ": " << fingerprint.error().message();
    return fingerprint.value_or(Fingerprint{});
}

// Builds the expected hash apart from the tested code: the sampled bytes first, then the size as
// eight bytes.
hash::Hash hash_with_size(std::span<const std::byte> sampled, std::uint64_t size) {
    hash::Hasher hasher;
    hasher.update(sampled);
    std::array<std::byte, 8> le{};
    for (std::size_t i = 0; i < 8; ++i) {
        // Shifting puts the lowest byte first whatever the machine's own byte order. A size of
        // 1048577, or 0x100001, gives 01 00 10 and five zero bytes.
        le[i] = static_cast<std::byte>(size >> (8 * i));
    }
    hasher.update(le);
    return hasher.finalize();
}

TEST(Fingerprint, EmptyFileHashesEightZeroBytes) {
    ScratchFolder scratch;
    write_text(scratch / "empty", "");
    Fingerprint fingerprint = fingerprint_of(scratch / "empty");
    EXPECT_EQ(fingerprint.size, 0u);
    // The length has to be given, since a view made from the literal alone would end at its first
    // zero byte and be empty.
    EXPECT_EQ(fingerprint.hash, hash::blake3_bytes(std::string_view("\0\0\0\0\0\0\0\0", 8)));
}

TEST(Fingerprint, SamplesFirstAndLastMib) {
    ScratchFolder scratch;
    struct Case {
        std::size_t size;
        std::size_t tail;  // bytes taken from the end after the first MiB
    };
    // The tail is the rest after the first MiB, capped at one MiB, so no byte is hashed twice. One
    // byte over gives a tail of 1; at 3 MiB the middle MiB is left out.
    const Case cases[] = {{MIB, 0}, {MIB + 1, 1}, {2 * MIB, MIB}, {3 * MIB, MIB}};
    for (const auto& [size, tail] : cases) {
        auto content = patterned_bytes(size);
        write_bytes(scratch / "f", content);
        // Every size in the table is at least one MiB, which keeps this range inside the content.
        std::vector<std::byte> sampled(content.begin(), content.begin() + MIB);
        sampled.insert(sampled.end(), content.end() - static_cast<std::ptrdiff_t>(tail),
                       content.end());
        EXPECT_EQ(fingerprint_of(scratch / "f").hash, hash_with_size(sampled, size)) << size;
    }
}

TEST(Fingerprint, MiddleOfALargeFileDoesNotCount) {
    ScratchFolder scratch;
    auto content = patterned_bytes(3 * MIB);
    write_bytes(scratch / "a", content);
    // Offset 1.5 MiB lies between the two samples of a 3 MiB file, so neither of them sees the
    // change.
    content[MIB + MIB / 2] ^= std::byte{0xff};
    write_bytes(scratch / "b", content);
    Fingerprint a = fingerprint_of(scratch / "a");
    Fingerprint b = fingerprint_of(scratch / "b");
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_TRUE(same_content(a, b));
    // The last MiB does count.
    content.back() ^= std::byte{0xff};
    write_bytes(scratch / "c", content);
    EXPECT_FALSE(same_content(a, fingerprint_of(scratch / "c")));
}

TEST(Fingerprint, ModifiedTimeInNanosecondsAndZeroBefore1970) {
    ScratchFolder scratch;
    write_text(scratch / "f", "x");
    struct Case {
        timespec time;
        std::int64_t expected;
    };
    // Seconds are multiplied by 1,000,000,000 and the nanoseconds added. One day before 1970 would
    // be negative and is recorded as 0.
    const Case cases[] = {
        {{1'700'000'000, 123'456'789}, 1'700'000'000'123'456'789},
        {{0, 0}, 0},
        {{-86400, 5}, 0},
    };
    for (const auto& [time, expected] : cases) {
        // utimensat takes the access time first and the modification time second; both are set
        // alike.
        timespec times[2] = {time, time};
        ASSERT_EQ(::utimensat(AT_FDCWD, (scratch / "f").c_str(), times, 0), 0);
        EXPECT_EQ(fingerprint_of(scratch / "f").modified_ns, expected) << time.tv_sec;
    }
    // The time is recorded but decides nothing.
    Fingerprint earlier = fingerprint_of(scratch / "f");
    timespec later[2] = {{5, 0}, {5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (scratch / "f").c_str(), later, 0), 0);
    EXPECT_TRUE(same_content(earlier, fingerprint_of(scratch / "f")));
}

TEST(Fingerprint, OnlyRegularFilesAreRead) {
    ScratchFolder scratch;
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(scratch / "folder");
    write_text(scratch / "real", "content");
    std::filesystem::create_symlink(scratch / "real", scratch / "link");
    std::filesystem::create_symlink(scratch / "fifo", scratch / "link-to-fifo");

    // The link to the FIFO is refused like the FIFO itself, so the type is judged after links are
    // followed.
    for (const char* name : {"fifo", "folder", "link-to-fifo"}) {
        auto refused = fingerprint_file(scratch / name);
        ASSERT_FALSE(refused.has_value()) << name;
        EXPECT_EQ(refused.error().message(), "not a regular file") << name;
    }
    EXPECT_FALSE(fingerprint_file("/dev/null").has_value());
    EXPECT_EQ(fingerprint_file(scratch / "missing").error().code,
              std::errc::no_such_file_or_directory);
    EXPECT_TRUE(same_content(fingerprint_of(scratch / "link"), fingerprint_of(scratch / "real")));
}

// --- JSON form -------------------------------------------------------------

constexpr std::string_view DIGEST =
    "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262";

// A text that does not parse is recorded as a failure and a default value returned, so the calling
// test can go on.
json::Value parsed(const std::string& text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(json::Value());
}

TEST(FingerprintJson, WritesKeysInOrderAndReadsBack) {
    // The time is negative although a fingerprint taken from a file has 0 there: the JSON form
    // keeps the full signed range.
    Fingerprint fingerprint{12, -5, *hash::hex_to_hash(DIGEST)};
    json::Value written = write_fingerprint(fingerprint);
    EXPECT_EQ(json::to_text(written),
              fmt::format(R"({{"size":12,"modified_ns":-5,"hash":"{}"}})", DIGEST));
    EXPECT_EQ(read_fingerprint(written).value(), fingerprint);
}

TEST(FingerprintJson, AcceptedForms) {
    std::string upper(DIGEST);
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // Keys may come in any order, unknown ones are skipped, upper-case digits count, and a plain
    // array works if its values follow the order size, time, hash.
    const std::string accepted[] = {
        fmt::format(R"({{"size": 12, "modified_ns": -5, "hash": "{}"}})", DIGEST),
        fmt::format(R"({{"hash": "{}", "modified_ns": -5, "size": 12, "other": [1]}})", DIGEST),
        fmt::format(R"({{"size": 12, "modified_ns": -5, "hash": "{}"}})", upper),
        fmt::format(R"([12, -5, "{}"])", DIGEST),
    };
    Fingerprint expected{12, -5, *hash::hex_to_hash(DIGEST)};
    for (const std::string& text : accepted) {
        json::Value value = parsed(text);
        auto fingerprint = read_fingerprint(value);
        ASSERT_TRUE(fingerprint.has_value()) << text << ": " << fingerprint.error().message;
        EXPECT_EQ(*fingerprint, expected) << text;
    }
}

TEST(FingerprintJson, RefusedForms) {
    std::string plus(DIGEST);
    // Index 20 starts a pair of digits, the place where a number parser that allows a sign would
    // let the plus through.
    plus[20] = '+';
    // The last character takes two bytes, so the text is 64 bytes long but has only 63 characters.
    std::string accented = std::string(DIGEST.substr(0, 62)) + "\xc3\xa9";  // 64 bytes
    struct Case {
        std::string text;
        std::string_view message;
    };
    // Fields are checked in the order size, modified_ns, hash, and the first problem is the one
    // reported: with the time missing, the bad hash "x" is not mentioned. The number
    // 9223372036854775808 is one more than a signed 64-bit integer can hold.
    const Case cases[] = {
        {fmt::format(R"({{"size": 1, "modified_ns": 0, "hash": "{}"}})", plus),
         "invalid digit found in string"},
        {fmt::format(R"({{"size": 1, "modified_ns": 0, "hash": "{}"}})", accented),
         "hash must be 64 hex digits"},
        {fmt::format(R"({{"size": 1, "modified_ns": 0, "hash": "{}"}})", DIGEST.substr(1)),
         "hash must be 64 hex digits"},
        {R"({"size": 1, "modified_ns": 0, "hash": 5})",
         "invalid type: integer `5`, expected a string"},
        {R"({"modified_ns": 0})", "missing field `size`"},
        {R"({"size": 1, "hash": "x"})", "missing field `modified_ns`"},
        {R"({"size": 1, "modified_ns": 0})", "missing field `hash`"},
        {R"({"size": -1, "modified_ns": 0, "hash": ""})",
         "invalid value: integer `-1`, expected an unsigned 64-bit integer"},
        {R"({"size": 1, "modified_ns": 9223372036854775808, "hash": ""})",
         "invalid value: integer `9223372036854775808`, expected a signed 64-bit integer"},
        {R"({"size": 1, "modified_ns": 1.5, "hash": ""})",
         "invalid type: floating point `1.5`, expected a signed 64-bit integer"},
        {R"([1, 0])", "invalid length 2, expected 3 values"},
        {R"("abc")", "invalid type: string \"abc\", expected a Fingerprint object or array"},
    };
    for (const auto& [text, message] : cases) {
        json::Value value = parsed(text);
        auto fingerprint = read_fingerprint(value);
        ASSERT_FALSE(fingerprint.has_value()) << text;
        EXPECT_EQ(fingerprint.error().message, message) << text;
    }
}

}  // namespace
}  // namespace base
