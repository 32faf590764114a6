/*
 * Checks the zip layer in memory, from two kinds of archive. Those made by the project's Writer go
 * through writer_into and Archive::add and prove that writing and reading agree; those made by
 * RawZip can carry wrong or unusual fields and prove what the reader accepts and how it words a
 * refusal. Both are opened as a MemorySource, listed by entries_of and unpacked by read_all, so an
 * error can surface when the directory is opened, when an entry is opened or while its data is
 * read.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "sound/project/tests/raw_zip.hpp"
#include "sound/project/zip/reader.hpp"
#include "sound/project/zip/writer.hpp"

namespace project::zip {
namespace {

using testing::bytes_of;
using testing::RawEntry;
using testing::RawZip;

// The values run from 0 to 6, so a byte carries under 3 bits of information: it packs to less than
// half but not to almost nothing. A fixed seed gives the same bytes on each run, and std::mt19937
// gives the same sequence on every platform.
std::vector<std::byte> noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::byte> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::byte>(random() % 7);  // compressible, not trivially
    }
    return bytes;
}

struct Archive {
    std::vector<std::byte> bytes;

    // Level 3 goes to Zstandard and 6 to the other methods. The writer gets the packed form and
    // the original data together. A failed ASSERT leaves this method but not the calling test,
    // which then notices the missing entry in its count.
    void add(Writer& writer, std::string_view name, Method method,
             const std::vector<std::byte>& data, LargeFile large = LargeFile::WhenNeeded) {
        auto packed = pack(method, method == Method::Zstd ? 3 : 6, data);
        ASSERT_TRUE(packed);
        ASSERT_TRUE(writer.add(name, *packed, data, large));
    }
};

// The writer's sink keeps a reference to the vector, so the vector must outlive the writer and
// stay where it is.
Writer writer_into(std::vector<std::byte>& out) {
    return Writer([&out](std::span<const std::byte> bytes) -> std::expected<void, base::IoError> {
        out.insert(out.end(), bytes.begin(), bytes.end());
        return {};
    });
}

// Errors from opening and from reading come back the same way, so a damage test need not know
// which stage finds the fault. Reading goes on until a read gives 0, since a wrong checksum can be
// known only once all the data has been unpacked. The 1000-byte piece forces large entries through
// many reads.
Result<std::vector<std::byte>> read_all(const Source& source, const Entry& entry) {
    auto reader = EntryReader::open(source, entry);
    if (!reader) {
        return std::unexpected(reader.error());
    }
    std::vector<std::byte> out;
    std::vector<std::byte> piece(1000);
    while (true) {
        auto got = reader->read(piece);
        if (!got) {
            return std::unexpected(got.error());
        }
        if (*got == 0) {
            return out;
        }
        out.insert(out.end(), piece.begin(), piece.begin() + static_cast<long>(*got));
    }
}

std::vector<Entry> entries_of(const Source& source) {
    auto directory = Directory::open(source);
    EXPECT_TRUE(directory) << directory.error().text;
    std::vector<Entry> entries;
    while (directory) {
        auto next = directory->next();
        EXPECT_TRUE(next);
        // The two levels mean different things: a failed result is a damaged directory, and a good
        // result holding nothing is its end.
        if (!next || !*next) {
            break;
        }
        entries.push_back(**next);
    }
    return entries;
}

TEST(Zip, EveryMethodRoundTrips) {
    // Both settings must give archives that read the same. The large form is forced here on small
    // data, so its records are tested without a file of several gigabytes.
    for (LargeFile large : {LargeFile::WhenNeeded, LargeFile::Always}) {
        std::vector<std::byte> bytes;
        Writer writer = writer_into(bytes);
        Archive archive;
        const auto data = noise(300000, 1);
        archive.add(writer, "stored", Method::Stored, data, large);
        archive.add(writer, "deflated", Method::Deflate, data, large);
        archive.add(writer, "zstd", Method::Zstd, data, large);
        // Empty input is a case of its own: a packed stream of nothing still has bytes, and the
        // reader must get from them to the end without returning any data.
        archive.add(writer, "empty", Method::Deflate, {}, large);
        archive.add(writer, "empty-zstd", Method::Zstd, {}, large);
        ASSERT_TRUE(writer.finish());

        // Growing the vector can move its storage, and the central directory is written last, so
        // the source is made after finish().
        MemorySource source(bytes);
        const auto entries = entries_of(source);
        ASSERT_EQ(entries.size(), 5u);
        for (const Entry& entry : entries) {
            auto read = read_all(source, entry);
            ASSERT_TRUE(read) << entry.name << ": " << read.error().text;
            EXPECT_EQ(*read, entry.name.starts_with("empty") ? std::vector<std::byte>{} : data)
                << entry.name;
            EXPECT_EQ(entry.unpacked_size, read->size());
        }
        EXPECT_EQ(entries[1].method, 8);
        EXPECT_EQ(entries[2].method, 93);
        // Seven equally likely values need about 2.8 of 8 bits, so 300000 bytes could shrink to
        // roughly 105000. The bound of 150000 leaves room and still fails if the data was not
        // really packed.
        EXPECT_LT(entries[2].packed_size, data.size() / 2);
    }
}

TEST(Zip, ReadsZip64RecordsOfAnotherWriter) {
    RawZip zip({RawEntry::stored("a", "hello"), RawEntry::deflated("b", "world world world")});
    zip.zip64 = true;
    const auto bytes = zip.build();
    MemorySource source(bytes);
    const auto entries = entries_of(source);
    ASSERT_EQ(entries.size(), 2u);
    // The second entry is the one read because its local header does not start at offset 0, so an
    // offset that was lost or misread would show.
    EXPECT_EQ(*read_all(source, entries[1]), bytes_of("world world world"));
}

// 65535 is 0xFFFF, the value that in a 16-bit count field can also mean "look in the Zip64
// record". This archive has no such record, so the number must be taken as the count it is.
TEST(Zip, SixteenBitCountsThatLookLikeZip64MarksAreCounts) {
    RawZip zip;
    for (int i = 0; i < 65535; ++i) {
        zip.entries.push_back(RawEntry::stored(std::to_string(i), ""));
    }
    const auto bytes = zip.build();
    MemorySource source(bytes);
    auto directory = Directory::open(source);
    ASSERT_TRUE(directory) << directory.error().text;
    EXPECT_EQ(directory->entry_count(), 65535u);
}

TEST(Zip, DuplicateNamesAndBadLevelsAreRefused) {
    std::vector<std::byte> bytes;
    Writer writer = writer_into(bytes);
    auto packed = pack(Method::Stored, 0, bytes_of("x"));
    ASSERT_TRUE(writer.add("a", *packed, bytes_of("x")));
    // The first add must have succeeded for this to mean anything: the writer remembers the names
    // it has written and refuses the second one.
    EXPECT_EQ(writer.add("a", *packed, bytes_of("x")).error().message(), "Duplicate filename: a");
    EXPECT_EQ(pack(Method::Zstd, 99, bytes_of("x")).error().message(),
              "Unsupported compression level");
}

TEST(Zip, NamesThatAreNotUtf8AreCodePage437) {
    EXPECT_EQ(decode_name("caf\x82"), "caf\xc3\xa9");
    EXPECT_EQ(decode_name("\xe1\xfe"), "\xc3\x9f\xe2\x96\xa0");
    EXPECT_EQ(decode_name("caf\xc3\xa9"), "caf\xc3\xa9");
}

// Each case starts from a sound entry and spoils one thing, so the expected message belongs to
// that fault alone.
TEST(Zip, DamageIsTold) {
    const auto content = bytes_of("some content that is long enough");
    struct Case {
        std::string what;
        RawEntry entry;
        std::string error;
    };
    RawEntry bad_crc = RawEntry::deflated("e", content);
    bad_crc.crc ^= 1;
    RawEntry encrypted = RawEntry::stored("e", content);
    // Bit 0 of the flags marks an entry as encrypted.
    encrypted.flags = 1;
    RawEntry unknown = RawEntry::stored("e", content);
    unknown.method = 12;
    RawEntry renamed = RawEntry::stored("e", content);
    // The name stands both in the central directory and in the local header. When the two differ,
    // the directory may point at another entry's data, so the entry is refused.
    renamed.local_name = "f";
    RawEntry cut = RawEntry::deflated("e", content);
    cut.data.resize(cut.data.size() / 2);
    RawEntry cut_zstd = RawEntry::zstd("e", content);
    cut_zstd.data.resize(cut_zstd.data.size() - 3);
    RawEntry garbage = RawEntry::zstd("e", content);
    // A Zstandard frame starts with a fixed four-byte mark. Changing its first byte makes the
    // frame unrecognisable, which is a different error from a stream that stops early.
    garbage.data[0] = std::byte{0};
    RawEntry outside = RawEntry::stored("e", content);
    // The stated size reaches far beyond the few bytes of this archive, so it has to be compared
    // with the source before anything is read.
    outside.packed_size = 100000;
    const Case cases[] = {
        {"crc", bad_crc, "Invalid checksum"},
        {"encrypted", encrypted, "Password required to decrypt file"},
        {"method", unknown, "Compression method not supported: 12"},
        {"local name", renamed, "Invalid local file header"},
        {"cut deflate", cut, "Invalid deflate stream: the data ends early"},
        {"cut zstd", cut_zstd, "Invalid Zstandard data: the data ends early"},
        {"zstd garbage", garbage, "Invalid Zstandard data: Unknown frame descriptor"},
        {"outside", outside, "Invalid local file header: the data lies outside the file"},
    };
    for (const auto& [what, entry, error] : cases) {
        const auto bytes = RawZip({entry}).build();
        MemorySource source(bytes);
        const auto entries = entries_of(source);
        // The directory itself must still open and list the entry: damage to one entry is reported
        // when that entry is read and does not hide the rest of the archive.
        ASSERT_EQ(entries.size(), 1u) << what;
        auto read = read_all(source, entries[0]);
        ASSERT_FALSE(read) << what;
        EXPECT_EQ(read.error().text, error) << what;
    }
}

TEST(Zip, ArchivesThatAreNotReadable) {
    auto open = [](const std::vector<std::byte>& bytes) {
        MemorySource source(bytes);
        auto directory = Directory::open(source);
        return directory ? std::string("opened") : directory.error().text;
    };
    EXPECT_EQ(open(bytes_of("not a zip file at all, not at all")),
              "Invalid Zip archive: no end record");
    EXPECT_EQ(open({}), "Invalid Zip archive: no end record");
    // An archive without entries still has its end record and is valid; the cases above have no
    // such record.
    EXPECT_EQ(open(RawZip().build()), "opened");

    RawZip lying({RawEntry::stored("a", "x")});
    lying.stated_count = 5;
    EXPECT_EQ(open(lying.build()),
              "Invalid Zip archive: more entries than the central directory holds");

    auto multi_disk = RawZip({RawEntry::stored("a", "x")}).build();
    // The end record is 22 bytes long when there is no archive comment, so size - 22 is its start.
    // Offset 4 holds the number of this disk, and any value but 0 speaks of a split archive.
    multi_disk[multi_disk.size() - 22 + 4] = std::byte{1};
    EXPECT_EQ(open(multi_disk), "Multi-disk archives are not supported");

    auto far = RawZip({RawEntry::stored("a", "x")}).build();
    // Offset 16 of the end record holds the start of the central directory. 0x7f makes it 127,
    // while a one-byte entry with a one-letter name gives an archive of about 100 bytes.
    far[far.size() - 22 + 16] = std::byte{0x7f};
    EXPECT_EQ(open(far), "Invalid Zip archive: the central directory lies outside the file");
}

TEST(Zip, ReaderNeverReturnsMoreThanAskedAndStopsAtTheEnd) {
    const auto data = noise(70000, 2);
    const auto bytes = RawZip({RawEntry::zstd("z", data)}).build();
    MemorySource source(bytes);
    const auto entries = entries_of(source);
    auto reader = EntryReader::open(source, entries[0]);
    ASSERT_TRUE(reader);
    std::vector<std::byte> out(data.size());
    std::size_t filled = 0;
    while (filled < out.size()) {
        // Asks for 333 bytes, or for what is left when that is less, so the reads do not line up
        // with the blocks inside the stream. The last request must not run past the buffer.
        auto got = reader->read(
            std::span(out).subspan(filled, std::min<std::size_t>(333, out.size() - filled)));
        ASSERT_TRUE(got);
        // A read of 0 before the buffer is full would keep this loop going forever, so it ends the
        // test.
        ASSERT_GT(*got, 0u);
        filled += *got;
    }
    EXPECT_EQ(out, data);
    std::byte extra{};
    // There is room for one more byte, but reading at the end must give 0 and not an error,
    // however often it is asked.
    EXPECT_EQ(*reader->read(std::span(&extra, 1)), 0u);
}

}  // namespace
}  // namespace project::zip
