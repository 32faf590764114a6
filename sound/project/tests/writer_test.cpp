/*
 * Saves small packages into temporary folders with write_package and checks what ends up on disk,
 * both the new file and everything beside it. Results are read back in two depths: entries_of and
 * names_of list the raw zip entries with their order and methods, while read_back and read_package
 * run the project readers over the same file. Refusals are compared as text through error_of,
 * followed by a look at the old target or the folder to show that nothing changed. The last test
 * calls build_manifest directly with a fixed time, since version rules need no file.
 */
#include "sound/project/writer.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/project/reader.hpp"
#include "sound/project/tests/raw_zip.hpp"
#include "sound/project/tests/test_files.hpp"
#include "sound/project/zip/reader.hpp"

namespace project {
namespace {

namespace fs = std::filesystem;
using testing::bytes_of;
using testing::TempFolder;

// The package has no parts, chunks or thumbnail, so saving it gives just the three fixed entries.
// Tests that add one thing to it can therefore expect exactly one entry more.
session::package::Package empty_session() {
    return session::document::Document(session::Session(48000))
        .to_json(session::package::Manifest{});
}

// The loop ends on a directory error just as it does at the real end, so a damaged file gives a
// shorter list. Callers compare the count or the names, which makes such a loss show up.
std::vector<zip::Entry> entries_of(const fs::path& path) {
    auto source = zip::FileSource::open(path);
    EXPECT_TRUE(source);
    auto directory = zip::Directory::open(*source);
    EXPECT_TRUE(directory);
    std::vector<zip::Entry> entries;
    while (directory) {
        auto next = directory->next();
        if (!next || !*next) {
            break;
        }
        entries.push_back(**next);
    }
    return entries;
}

std::vector<std::string> names_of(const fs::path& path) {
    std::vector<std::string> names;
    for (const auto& entry : entries_of(path)) {
        names.push_back(entry.name);
    }
    return names;
}

// Stops at the container level, so tests can look at manifest and extra fields that a Document
// does not show. When reading fails, the expectation is recorded and an empty package lets the
// test carry on to its own comparisons.
session::package::Package read_back(const fs::path& path) {
    auto source = zip::FileSource::open(path);
    auto package = read_container(*source, ReadLimits::STANDARD);
    EXPECT_TRUE(package) << package.error().text();
    return package ? std::move(*package) : session::package::Package{};
}

// Success becomes the word "written", so a save that should have been refused fails the comparison
// with a readable text instead of reaching for an error that is not there.
std::string error_of(const std::expected<void, ProjectError>& result) {
    return result ? std::string("written") : result.error().text();
}

TEST(WritePackage, EmptySessionMakesThreeEntries) {
    TempFolder folder("vantro-write-empty");
    ASSERT_TRUE(write_package(folder / "a.zsound", empty_session(), Backup::No));
    EXPECT_EQ(names_of(folder / "a.zsound"),
              (std::vector<std::string>{"mimetype", "manifest.json", "document.json"}));
    const auto entries = entries_of(folder / "a.zsound");
    // Zip method 0 is stored and 8 is deflate. The type entry has to be stored because
    // read_thumbnail refuses a container whose first entry is packed; the manifest is JSON text
    // and is deflated.
    EXPECT_EQ(entries[0].method, 0);
    EXPECT_EQ(entries[1].method, 8);
    const session::package::Package package = read_back(folder / "a.zsound");
    // The package names no creation time and its manifest was not read from a file, so
    // build_manifest uses the one save time for both fields.
    EXPECT_EQ(package.manifest.created, package.manifest.modified);
    EXPECT_EQ(package.manifest.version, 2u);
    EXPECT_EQ(package.manifest.app_version, "1.2.1");
    EXPECT_TRUE(package.manifest.parts.empty());
    EXPECT_FALSE(package.manifest.thumbnail);
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(WritePackage, DocumentRoundTripsWithEveryKindOfEntry) {
    TempFolder folder("vantro-write-full");
    const session::document::Document original = testing::tone_document(300000);
    // One part, one thumbnail and four foreign entries are added below. Three of the foreign names
    // must be dropped by plan_entries: two belong to the container's own layout and one is not an
    // acceptable entry name. Only "notes/readme.txt" is classified as foreign.
    session::package::Package package = original.to_json(session::package::Manifest{});
    package.parts["mix"] = base::json::Value{{"gain", 1.5}};
    package.thumbnail = bytes_of("\x89PNG fake");
    package.foreign["notes/readme.txt"] = bytes_of("kept");
    package.foreign["manifest.json"] = bytes_of("never written");
    package.foreign["parts/x.json"] = bytes_of("never written");
    package.foreign["bad name"] = bytes_of("never written");
    // store_chunk puts the five bytes into the package's chunks and returns their hash. The
    // manifest lists chunks by the hash in hex, so the hex form is kept for the lookup after
    // reading.
    const std::string small_hex = base::hash::hash_to_hex(session::document::store_chunk(
        package.chunks, "bext", std::make_shared<const std::vector<std::byte>>(bytes_of("small"))));
    ASSERT_TRUE(write_package(folder / "song.zsound", package, Backup::No));

    const auto names = names_of(folder / "song.zsound");
    // Three fixed entries, one part, three chunks, one thumbnail and one foreign entry make nine.
    // Two of the chunks come from the tone document and the third is the "bext" one. The chunks
    // take indexes 4 to 6, which is why the thumbnail is expected at 7 and the foreign entry at 8.
    ASSERT_EQ(names.size(), 3u + 1 + 3 + 1 + 1);
    EXPECT_EQ(names[3], "parts/mix.json");
    EXPECT_EQ(names[7], "thumbnail.png");
    EXPECT_EQ(names[8], "notes/readme.txt");
    for (const auto& entry : entries_of(folder / "song.zsound")) {
        // Method 93 is Zstandard. The samples of a tone pack well enough to keep it, without
        // reaching the ratio at which pack_entry goes back to storing.
        if (entry.name.ends_with(".f32")) {
            EXPECT_EQ(entry.method, 93) << entry.name;
        }
        if (entry.name.ends_with(".bext") || entry.name == "thumbnail.png") {
            EXPECT_EQ(entry.method, 0) << entry.name;
        }
    }
    auto opened = read_package(folder / "song.zsound");
    ASSERT_TRUE(opened) << opened.error().debug_text();
    EXPECT_EQ(opened->document, original);
    EXPECT_EQ(opened->package.parts.at("mix"), (base::json::Value{{"gain", 1.5}}));
    EXPECT_EQ(opened->package.thumbnail, bytes_of("\x89PNG fake"));
    // Four foreign entries went in and one comes out, which shows that the dropped names were not
    // written under another class either.
    EXPECT_EQ(opened->package.foreign.size(), 1u);
    EXPECT_EQ(opened->package.manifest.chunks.at(small_hex).size, 5u);
    // The size is that of the compact JSON text: {"gain":1.5} has 12 characters. Pretty printing
    // the part, or a space after the colon, would change this number.
    EXPECT_EQ(opened->package.manifest.parts.at("mix").size, 12u);
}

// A run of zeros packs so tightly that the reader's ratio test would refuse it. pack_entry sees
// this after packing and switches the entry to stored, so the file grows but can be opened again.
TEST(WritePackage, SilenceIsStoredRatherThanPackedPastTheReadersRatio) {
    TempFolder folder("vantro-write-silence");
    const session::document::Document silent = testing::tone_document(262144, true);
    ASSERT_TRUE(write_package(folder / "s.zsound", silent.to_json(session::package::Manifest{}),
                              Backup::No));
    const auto entries = entries_of(folder / "s.zsound");
    // The three fixed entries and one chunk: 262144 frames still fit in a single chunk, while the
    // 300000 of the round trip test need two.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[3].method, 0);
    auto opened = read_package(folder / "s.zsound");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->document, silent);
}

TEST(WritePackage, RefusesTargetsItMustNotReplace) {
    TempFolder folder("vantro-write-refusals");
    testing::write_bytes(folder / "locked.zsound", bytes_of("old"));
    // Mode 0440 has no write bit for anyone, which is what look_at_target tests. It goes by the
    // bits and not by trying to open the file, so the result is the same for a user whom the
    // system would let write anyway.
    fs::permissions(folder / "locked.zsound", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(folder / "folder.zsound");
    ASSERT_EQ(::mkfifo((folder / "fifo.zsound").c_str(), 0644), 0);
    EXPECT_EQ(error_of(write_package(folder / "locked.zsound", empty_session(), Backup::Yes)),
              "the file is read-only");
    EXPECT_EQ(error_of(write_package(folder / "folder.zsound", empty_session(), Backup::No)),
              "the target is a folder");
    EXPECT_EQ(error_of(write_package(folder / "fifo.zsound", empty_session(), Backup::No)),
              "the target is not a regular file");
    EXPECT_EQ(testing::file_bytes(folder / "locked.zsound"), bytes_of("old"));
    // The three are the locked file, the folder and the fifo. A fourth would be a temporary file,
    // or a backup made for the locked file, whose save asked for one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 3);
}

// build_manifest checks part names before a temporary file exists, so the capital letter in "Mix"
// stops the save while the old content is still in place and alone in its folder.
TEST(WritePackage, BadPartNameLeavesTheTargetAlone) {
    TempFolder folder("vantro-write-part");
    testing::write_bytes(folder / "a.zsound", bytes_of("old"));
    session::package::Package package = empty_session();
    package.parts["Mix"] = 1;
    EXPECT_EQ(error_of(write_package(folder / "a.zsound", package, Backup::No)),
              R"(damaged: bad part name "Mix")");
    EXPECT_EQ(testing::file_bytes(folder / "a.zsound"), bytes_of("old"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(WritePackage, SizesTheReadersRefuseAreRefusedBeforeAnythingIsWritten) {
    TempFolder folder("vantro-write-limits");
    // A chunk can state its size without its bytes being made. The limits must be tested on that
    // stated size, so this maker fails the test if anything loads the chunk, and no gigabytes are
    // needed to run it.
    auto never_made = [](std::span<std::byte>) { FAIL() << "a refused chunk was made"; };
    session::package::Package big = empty_session();
    // The size is 2^31 + 1 bytes. It is refused on its own by check_entry_size, and the message
    // names the entry.
    big.chunks.insert(base::hash::blake3_bytes("a"),
                      {"f32", session::package::ChunkBytes(2147483649, never_made)});
    const std::string hex = base::hash::hash_to_hex(base::hash::blake3_bytes("a"));
    EXPECT_EQ(error_of(write_package(folder / "a.zsound", big, Backup::No)),
              "over a limit: \"chunks/" + hex + ".f32\" unpacks to 2147483649 bytes");
    session::package::Package many = empty_session();
    // One letter per chunk gives five different hashes; equal keys would fall together into one
    // chunk. Each chunk is smaller than the one refused above, but together they ask for
    // 10000000000 bytes, so it is the running total that fails.
    for (char c : std::string("abcde")) {
        many.chunks.insert(base::hash::blake3_bytes(std::string(1, c)),
                           {"f32", session::package::ChunkBytes(2000000000, never_made)});
    }
    const std::string error = error_of(write_package(folder / "a.zsound", many, Backup::No));
    // The total also counts the type text, the manifest and the document, whose lengths may
    // change, so just the two ends of the message are compared.
    EXPECT_TRUE(error.starts_with("over a limit: ") && error.ends_with(" bytes unpacked")) << error;
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(WritePackage, LinksAreFollowedAndKept) {
    TempFolder folder("vantro-write-link");
    fs::create_directory(folder / "real");
    testing::write_bytes(folder / "real" / "song.zsound", bytes_of("old"));
    // The link text is relative and is resolved from the folder that holds the link, not from the
    // working directory of the test.
    fs::create_symlink("real/song.zsound", folder / "link.zsound");
    ASSERT_TRUE(write_package(folder / "link.zsound", empty_session(), Backup::No));
    // The new file has to take the place of the file the link leads to. Moving it onto the link's
    // own path would turn the link into a regular file and leave "real/song.zsound" with the old
    // bytes.
    EXPECT_TRUE(fs::is_symlink(folder / "link.zsound"));
    EXPECT_EQ(names_of(folder / "real" / "song.zsound").size(), 3u);
}

TEST(WritePackage, BackupsHoldThePreviousFile) {
    TempFolder folder("vantro-write-backup");
    const fs::path target = folder / "song.zsound";
    ASSERT_TRUE(write_package(target, empty_session(), Backup::Yes));
    // A backup was asked for, but there was no earlier file to keep, so none may appear.
    EXPECT_FALSE(fs::exists(folder / "song.bak.zsound"));
    // Owner-only permissions are set by hand so that the check at the end can tell a kept mode
    // from the one a new file would get by default.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    const auto first = testing::file_bytes(target);
    session::package::Package second = empty_session();
    second.parts["mix"] = 2;
    ASSERT_TRUE(write_package(target, second, Backup::Yes));
    // The backup is compared byte for byte, because copy_backup copies the file and does not write
    // the package anew. The added part gives the new target four entries, so the two files cannot
    // be mistaken for each other.
    EXPECT_EQ(testing::file_bytes(folder / "song.bak.zsound"), first);
    EXPECT_EQ(names_of(target).size(), 4u);
    // The replaced file keeps its permission bits.
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// Saves a package with foreign fields, opens it as the editor would and saves it again. What
// another program wrote must outlive both trips.
TEST(WritePackage, AReSaveKeepsWhatTheReadManifestCarried) {
    TempFolder folder("vantro-write-resave");
    const fs::path target = folder / "song.zsound";
    const session::document::Document tone = testing::tone_document(1000);
    session::package::Package first = tone.to_json(session::package::Manifest{});
    first.created = 1234;
    first.extra = base::json::Value{{"other_app", {{"x", 1}}}};
    const auto hash = first.chunks.begin()->first;
    first.chunk_extra[hash] = base::json::Value{{"note", "kept"}};
    first.parts["mix"] = 1;
    first.part_extra["mix"] = base::json::Value{{"p", 2}};
    // The fields are newer, version and min_reader. With version 5 the file claims a later format,
    // while a reader of version 2 is still enough.
    first.carry = session::package::Carry{true, 5, 2};
    ASSERT_TRUE(write_package(target, first, Backup::No));

    auto opened = read_package(target);
    ASSERT_TRUE(opened);
    // The editor saves the document with the manifest it was read with.
    session::package::Package again = opened->document.to_json(opened->package.manifest);
    // Parts are the one thing copied over by hand. Whatever else is found afterwards has to come
    // through the manifest given to to_json, from which build_manifest takes the creation time,
    // the version and the extra fields.
    again.parts = opened->package.parts;
    ASSERT_TRUE(write_package(target, again, Backup::No));
    const session::package::Package read = read_back(target);
    EXPECT_EQ(read.created, 1234);
    EXPECT_EQ(read.extra, first.extra);
    EXPECT_EQ(read.chunk_extra.at(hash), (base::json::Value{{"note", "kept"}}));
    EXPECT_EQ(read.part_extra.at("mix"), (base::json::Value{{"p", 2}}));
    EXPECT_EQ(read.manifest.version, 5u);
    EXPECT_EQ(read.manifest.min_reader, 2u);
}

TEST(BuildManifest, VersionsFollowTheCarriedFacts) {
    struct Case {
        session::package::Carry carry;
        std::uint32_t version;
        std::uint32_t min_reader;
    };
    // A version is carried when the facts say newer and it is at least 3: {true, 3, 2} gives 3 and
    // 2, and {true, 4, 3} gives 4 and 3. Both cases with false give this program's own 2 and 2.
    const Case cases[] = {
        {{false, 0, 0}, 2, 2},
        {{true, 3, 2}, 3, 2},
        {{true, 4, 3}, 4, 3},
        {{false, 2, 2}, 2, 2},
    };
    for (const auto& [carry, version, min_reader] : cases) {
        session::package::Package package = empty_session();
        package.carry = carry;
        // The save time is a parameter, so 99 can be expected in both time fields without asking
        // the clock.
        auto manifest = build_manifest(package, 99);
        ASSERT_TRUE(manifest);
        EXPECT_EQ(manifest->version, version);
        EXPECT_EQ(manifest->min_reader, min_reader);
        EXPECT_EQ(manifest->created, 99);
        EXPECT_EQ(manifest->modified, 99);
    }
}

}  // namespace
}  // namespace project
