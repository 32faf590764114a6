/*
 * Runs the container reader and read_package on archives made with RawZip, many of them wrong in
 * one chosen way, and compares the exact error text. container() gives a minimal good file; tests
 * alter its manifest string, its entries or their fields, and read() or error_of() builds the
 * archive and reads it from memory. The tables depend on the order of the reader's checks, since
 * some archives break several rules and the first one met is told. The last test goes through
 * files on disk and also checks the OpenError and the log lines.
 */
#include "sound/project/reader.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "base/testing/captured_log/captured_log.hpp"
#include "sound/project/tests/raw_zip.hpp"

namespace project {
namespace {

using testing::bytes_of;
using testing::RawEntry;
using testing::RawZip;

// The closing brace is left to manifest_with, which puts further members in front of it. Those
// members must be empty or start with a comma, or the JSON does not parse.
const std::string MANIFEST_HEAD =
    R"({"format":"sound","version":2,"min_reader":2,"app_version":"1.2.1","created":5,"modified":6)";
const std::string EMPTY_SESSION = R"({"kind":"session","session":{"sample_rate":48000}})";

std::string manifest_with(std::string members = "") {
    return MANIFEST_HEAD + members + "}";
}

// mimetype, manifest and document, then `more`.
RawZip container(std::string manifest = manifest_with(), std::vector<RawEntry> more = {},
                 std::string document = EMPTY_SESSION) {
    // Tests rely on these places: entries[0] is the mimetype, entries[1] the manifest and, without
    // more, the last entry is the document.
    RawZip zip({RawEntry::stored("mimetype", "application/x-suite-sound+zip"),
                RawEntry::deflated("manifest.json", manifest),
                RawEntry::deflated("document.json", document)});
    for (RawEntry& entry : more) {
        zip.entries.push_back(std::move(entry));
    }
    return zip;
}

std::expected<session::package::Package, ProjectError> read(
    const RawZip& zip, const ReadLimits& limits = ReadLimits::STANDARD) {
    // The bytes die when this function returns, so a Package that is looked at later, as with
    // chunk.bytes.load() in the first test, must not depend on them.
    const auto bytes = zip.build();
    return read_container(zip::MemorySource(bytes), limits);
}

std::string error_of(const RawZip& zip, const ReadLimits& limits = ReadLimits::STANDARD) {
    auto package = read(zip, limits);
    // Success yields the word read, so one string comparison covers good and bad files alike.
    return package ? std::string("read") : package.error().text();
}

// Gives one member of the manifest's chunks object, keyed by the hash of the unpacked content;
// doubled braces are fmt's escape for single ones. For 1000 bytes of kind f32 and the extra ,"c":2
// the value is {"kind":"f32","size":1000,"c":2}. A non-empty extra needs its leading comma.
std::string chunk_member(const std::vector<std::byte>& bytes, std::string_view kind,
                         std::string_view extra = "") {
    return fmt::format(R"("{}":{{"kind":"{}","size":{}{}}})",
                       base::hash::hash_to_hex(base::hash::blake3_bytes(bytes)), kind, bytes.size(),
                       extra);
}

std::string chunk_name(const std::vector<std::byte>& bytes, std::string_view kind) {
    return chunk_entry_name(base::hash::blake3_bytes(bytes), kind);
}

TEST(ReadContainer, GivesEverythingTheFileHolds) {
    const auto audio = bytes_of(std::string(1000, 'x'));
    // The part states a size of 2 while its text, {"a":1}, has 7 bytes, and the read still
    // succeeds; a chunk's size is checked, as PartAndChunkChecks shows. The keys p, c and extra
    // must come back as extra values. The thumbnail key must not, and the picture comes from the
    // entry thumbnail.png.
    const auto manifest = manifest_with(R"(,"parts":{"mix":{"size":2,"p":1}},"chunks":{)" +
                                        chunk_member(audio, "f32", R"(,"c":2)") +
                                        R"(},"thumbnail":"elsewhere.png","extra":[1])");
    auto package = read(container(
        manifest,
        {RawEntry::deflated("parts/mix.json", R"({"a":1})"),
         RawEntry::zstd(chunk_name(audio, "f32"), audio), RawEntry::stored("thumbnail.png", "PNG"),
         RawEntry::stored("extras/", ""), RawEntry::deflated("notes.txt", "hello"),
         RawEntry::deflated("parts/unlisted.json", "{}")}));
    ASSERT_TRUE(package) << package.error().text();
    EXPECT_EQ(package->created, 5);
    EXPECT_EQ(package->extra, (base::json::Value{{"extra", {1}}}));
    // parts/unlisted.json is not in the manifest, so it is neither a part nor, by the foreign
    // count below, a foreign entry; the folder extras/ leaves no trace there either.
    EXPECT_EQ(package->parts.size(), 1u);
    EXPECT_EQ(package->parts.at("mix"), (base::json::Value{{"a", 1}}));
    EXPECT_EQ(package->part_extra.at("mix"), (base::json::Value{{"p", 1}}));
    ASSERT_EQ(package->chunks.size(), 1u);
    const auto& [hash, chunk] = *package->chunks.begin();
    EXPECT_EQ(chunk.kind, "f32");
    EXPECT_EQ(*chunk.bytes.load(), audio);
    EXPECT_EQ(package->chunk_extra.at(hash), (base::json::Value{{"c", 2}}));
    EXPECT_EQ(package->thumbnail, bytes_of("PNG"));
    EXPECT_EQ(package->foreign.size(), 1u);
    // Carried as it was packed, which is how the next save writes it.
    const session::package::ForeignEntry& notes = package->foreign.at("notes.txt");
    EXPECT_EQ(notes.size(), 5u);
    ASSERT_TRUE(notes.packing);
    EXPECT_EQ(notes.packing->method, 8);
    EXPECT_EQ(notes.data, testing::deflate_raw(bytes_of("hello")));
    EXPECT_FALSE(package->carry.newer);
    EXPECT_EQ(package->manifest.version, 2u);
    EXPECT_EQ(package->document["kind"], "session");
}

TEST(ReadContainer, MimetypeRules) {
    struct Case {
        std::string what;
        RawZip zip;
        std::string error;
    };
    auto with_mimetype = [](RawEntry mimetype) {
        RawZip zip = container();
        zip.entries[0] = std::move(mimetype);
        return zip;
    };
    RawZip manifest_first = container();
    std::swap(manifest_first.entries[0], manifest_first.entries[1]);
    // The content must match to the byte, so one line end is enough to refuse the file. Another
    // name between x-suite- and +zip is reported as that app's file; without such a name the text
    // counts as no project file at all.
    const Case cases[] = {
        {"manifest first", manifest_first, "not a project file"},
        {"deflated mimetype",
         with_mimetype(RawEntry::deflated("mimetype", "application/x-suite-sound+zip")),
         "not a project file"},
        {"line end", with_mimetype(RawEntry::stored("mimetype", "application/x-suite-sound+zip\n")),
         "not a project file"},
        {"other app", with_mimetype(RawEntry::stored("mimetype", "application/x-suite-other+zip")),
         R"(a project file of "other", not "sound")"},
        {"too short", with_mimetype(RawEntry::stored("mimetype", "application/x-suite+zip")),
         "not a project file"},
        {"no entries", RawZip(), "not a project file"},
    };
    for (const auto& [what, zip, error] : cases) {
        EXPECT_EQ(error_of(zip), error) << what;
    }
    EXPECT_EQ(error_of(RawZip({RawEntry::stored("x", "y")})), "not a project file");
}

TEST(ReadContainer, ManifestAndDocumentChecks) {
    const std::string head = R"({"format":"sound","app_version":"x","created":1,"modified":2,)";
    struct Case {
        std::string what;
        RawZip zip;
        std::string error;
    };
    RawZip no_manifest = container();
    no_manifest.entries.erase(no_manifest.entries.begin() + 1);
    RawZip no_document = container();
    no_document.entries.pop_back();
    // A min_reader of 3 would be too new, but with version 2 the pair contradicts itself and is
    // told as damage, so that check comes first. The manifest's format is checked as well, even
    // though the mimetype was right.
    const Case cases[] = {
        {"no manifest", no_manifest, "damaged: no manifest"},
        {"no document", no_document, "damaged: no document"},
        {"other format",
         container(
             R"({"format":"other","version":2,"min_reader":2,"app_version":"x","created":1,"modified":2})"),
         R"(a project file of "other", not "sound")"},
        {"too new", container(head + R"("version":3,"min_reader":3})"),
         "needs a newer version (format 3)"},
        {"inconsistent", container(head + R"("version":2,"min_reader":3})"),
         "damaged: version 2 readable from 3"},
        {"version 0", container(head + R"("version":0,"min_reader":0})"),
         "damaged: version 0 readable from 0"},
        {"missing key", container(R"({"format":"sound"})"),
         "damaged: manifest: missing field `version`"},
        {"document text", container(manifest_with(), {}, "{"),
         "damaged: document: parse error at line 1, column 2: syntax error while parsing object "
         "key - unexpected end of input; expected string literal"},
        {"version 1 array", container(head + R"("version":1,"min_reader":1})", {}, "[]"),
         "could not upgrade from format 1: the document is not an object"},
    };
    for (const auto& [what, zip, error] : cases) {
        EXPECT_EQ(error_of(zip), error) << what;
    }
}

TEST(ReadContainer, NewerFilesAreReadAndTheirVersionCarried) {
    // Version 3 alone does not refuse the file: its min_reader of 2 lets this reader in, and both
    // numbers are carried with the package.
    auto package = read(container(
        R"({"format":"sound","version":3,"min_reader":2,"app_version":"9","created":1,"modified":2})"));
    ASSERT_TRUE(package);
    EXPECT_TRUE(package->carry.newer);
    EXPECT_EQ(package->carry.version, 3u);
    EXPECT_EQ(package->carry.min_reader, 2u);
}

TEST(ReadContainer, VersionOneSessionsAreWrapped) {
    auto package = read(container(
        R"({"format":"sound","version":1,"min_reader":1,"app_version":"1","created":1,"modified":2})",
        {}, R"({"sample_rate":44100})"));
    ASSERT_TRUE(package) << package.error().text();
    EXPECT_EQ(package->upgraded, 1u);
    EXPECT_EQ(package->document["kind"], "session");
}

TEST(ReadContainer, PartAndChunkChecks) {
    const auto audio = bytes_of(std::string(300, 'y'));
    const std::string hex = base::hash::hash_to_hex(base::hash::blake3_bytes(audio));
    auto altered = audio;
    altered[0] = std::byte{'z'};
    // The name has the hash of the unaltered audio, while stored() takes CRC and size from the
    // altered bytes. Both of those checks pass, and only the content hash can tell the change.
    RawEntry altered_entry = RawEntry::stored(chunk_name(audio, "f32"), altered);
    struct Case {
        std::string what;
        RawZip zip;
        std::string error;
    };
    // Kind and size are compared between manifest and entry: f64 against f32 in one row, 300 bytes
    // against a stated 3 in another. The bad part fails at column 4, where a second object follows
    // the first one.
    const Case cases[] = {
        {"missing part", container(manifest_with(R"(,"parts":{"mix":{"size":1}})")),
         R"(damaged: part "mix" is missing)"},
        {"bad part json",
         container(manifest_with(R"(,"parts":{"mix":{"size":1}})"),
                   {RawEntry::deflated("parts/mix.json", "{} {}")}),
         R"(damaged: part "mix": parse error at line 1, column 4: syntax error while parsing value - unexpected '{'; expected end of input)"},
        {"chunk id", container(manifest_with(R"(,"chunks":{"ABC":{"kind":"f32","size":1}})")),
         R"(damaged: chunk id "ABC")"},
        {"missing chunk",
         container(manifest_with(",\"chunks\":{" + chunk_member(audio, "f32") + "}")),
         "damaged: chunk " + hex + " is missing"},
        {"other kind",
         container(manifest_with(",\"chunks\":{" + chunk_member(audio, "f32") + "}"),
                   {RawEntry::stored(chunk_name(audio, "f64"), audio)}),
         "damaged: chunk " + hex + " is not what the manifest says"},
        {"other size",
         container(manifest_with(",\"chunks\":{\"" + hex + R"(":{"kind":"f32","size":3}})"),
                   {RawEntry::stored(chunk_name(audio, "f32"), audio)}),
         "damaged: chunk " + hex + " is not what the manifest says"},
        {"altered",
         container(manifest_with(",\"chunks\":{" + chunk_member(audio, "f32") + "}"),
                   {altered_entry}),
         "damaged: chunk " + hex + " does not match its content"},
        {"twice", container(manifest_with(), {RawEntry::deflated("document.json", "{}")}),
         R"(damaged: "document.json" twice)"},
        {"bad name", container(manifest_with(), {RawEntry::stored("a b", "")}),
         R"(damaged: entry name "a b")"},
    };
    for (const auto& [what, zip, error] : cases) {
        EXPECT_EQ(error_of(zip), error) << what;
    }
}

TEST(ReadContainer, MismatchesOfTheDataAreDamage) {
    RawEntry short_data = RawEntry::stored("notes.txt", "hello");
    // The CRC is right in both size cases, so only the length can give them away: 5 bytes come out
    // where 6 are claimed here, and 4 in the next entry.
    short_data.unpacked_size = 6;
    RawEntry long_data = RawEntry::deflated("notes.txt", "hello");
    long_data.unpacked_size = 4;
    RawEntry bad_crc = RawEntry::deflated("notes.txt", "hello");
    bad_crc.crc = 1;
    EXPECT_EQ(error_of(container(manifest_with(), {short_data})),
              R"(damaged: "notes.txt" is not the size it claims)");
    EXPECT_EQ(error_of(container(manifest_with(), {long_data})),
              R"(damaged: "notes.txt" is not the size it claims)");
    EXPECT_EQ(error_of(container(manifest_with(), {bad_crc})),
              R"(damaged: "notes.txt": Invalid checksum)");
    RawEntry wrong_header = RawEntry::stored("notes.txt", "hello");
    wrong_header.local_name = "other.txt";
    EXPECT_EQ(error_of(container(manifest_with(), {wrong_header})),
              "damaged: Invalid local file header");
}

// Chunks are read a few at a time on the pool; failures of their data are
// still told in the order of the entries, after those of every directory
// record.
TEST(ReadContainer, FailuresKeepTheOrderOfTheEntries) {
    const auto first = bytes_of(std::string(5000, 'a'));
    const auto second = bytes_of(std::string(5000, 'b'));
    const std::string both = manifest_with(",\"chunks\":{" + chunk_member(first, "f32") + "," +
                                           chunk_member(second, "f32") + "}");
    RawEntry damaged_first = RawEntry::zstd(chunk_name(first, "f32"), first);
    // Flipping one bit gives a CRC that is certainly not the right one, whatever the data; a fixed
    // number could happen to match.
    damaged_first.crc ^= 1;
    RawEntry damaged_second = RawEntry::zstd(chunk_name(second, "f32"), second);
    damaged_second.crc ^= 1;
    EXPECT_EQ(error_of(container(both, {damaged_first, damaged_second})),
              "damaged: \"" + chunk_name(first, "f32") + "\": Invalid checksum");
    EXPECT_EQ(error_of(container(
                  both, {RawEntry::zstd(chunk_name(first, "f32"), first), damaged_second})),
              "damaged: \"" + chunk_name(second, "f32") + "\": Invalid checksum");
    // The badly named entry stands after the damaged chunk but is told first, as names are judged
    // from the directory before chunk data is unpacked.
    EXPECT_EQ(error_of(container(both, {damaged_first, RawEntry::stored("bad name", "")})),
              R"(damaged: entry name "bad name")");
}

// A few bytes of file may not stand for many entries: each entry's local
// header and data are its own.
TEST(ReadContainer, EntriesThatShareBytesAreDamage) {
    // Deflate data ends where its stream ends, so data that runs on into
    // the next record still unpacks.
    RawEntry runs_on = RawEntry::deflated("a.txt", "hello");
    // One byte too many is the smallest overlap: here it takes in the first byte of b.txt's local
    // header, and for the last entry the first byte of the central directory.
    runs_on.packed_size = runs_on.data.size() + 1;
    RawEntry into_directory = RawEntry::deflated("b.txt", "hello");
    into_directory.packed_size = into_directory.data.size() + 1;
    struct Case {
        std::string what;
        RawZip zip;
        std::string error;
    };
    const Case cases[] = {
        {"one entry in another",
         container(manifest_with(), {runs_on, RawEntry::stored("b.txt", "x")}),
         R"(damaged: "a.txt" overlaps "b.txt")"},
        {"an entry in the directory", container(manifest_with(), {into_directory}),
         R"(damaged: "b.txt" overlaps the central directory)"},
    };
    for (const auto& [what, zip, error] : cases) {
        EXPECT_EQ(error_of(zip), error) << what;
    }
}

// Only the parts and chunks the manifest names are unpacked; memory for an
// entry is taken as its data arrives, not from the size its record claims.
TEST(ReadContainer, OnlyWhatThePackageKeepsIsUnpacked) {
    const auto audio = bytes_of(std::string(5000, 'a'));
    // Unpacking this chunk or the part below would fail on its CRC, so a successful read shows
    // that neither was unpacked.
    RawEntry damaged_chunk = RawEntry::zstd(chunk_name(audio, "f32"), audio);
    damaged_chunk.crc ^= 1;
    RawEntry damaged_part = RawEntry::deflated("parts/mix.json", "{}");
    damaged_part.crc ^= 1;
    auto unnamed = read(container(manifest_with(), {damaged_chunk, damaged_part}));
    ASSERT_TRUE(unnamed) << unnamed.error().text();
    EXPECT_TRUE(unnamed->chunks.empty());
    EXPECT_TRUE(unnamed->parts.empty());

    // A record that claims far more than memory holds, for a few bytes of
    // data: with every limit lifted, only the data tells.
    ReadLimits unlimited = ReadLimits::STANDARD;
    // All three limits must exceed the claim of 2^61, or a limit would be told instead of the
    // mismatch. The ratio is 2^61 / 5000 and passes as well.
    unlimited.chunk = unlimited.total = unlimited.ratio = std::uint64_t{1} << 62;
    RawEntry claims = RawEntry::stored(chunk_name(audio, "f32"), audio);
    claims.unpacked_size = std::uint64_t{1} << 61;
    const std::string claimed = base::hash::hash_to_hex(base::hash::blake3_bytes(audio));
    // The manifest repeats the false size, so manifest and record agree and the read goes on to
    // the data. Such a size does not fit the 32-bit fields, hence zip64.
    RawZip huge =
        container(manifest_with(fmt::format(R"(,"chunks":{{"{}":{{"kind":"f32","size":{}}}}})",
                                            claimed, claims.unpacked_size)),
                  {claims});
    huge.zip64 = true;
    EXPECT_EQ(error_of(huge, unlimited),
              "damaged: \"" + chunk_name(audio, "f32") + "\" is not the size it claims");
}

// Entries whose central record claims sizes that their data never had:
// every size limit is met before any of it is allocated.
TEST(ReadLimits, LyingDirectoriesMeetEveryLimit) {
    // The packed data is there (the local header must fit the file); only
    // the unpacked size is a lie.
    auto lying = [](std::string name, std::uint64_t unpacked, std::size_t packed = 4) {
        // The CRC is already taken from the four bytes of tiny; the resize below adds zero bytes
        // or cuts without touching it, and the directory states the resized length.
        RawEntry entry = RawEntry::stored(std::move(name), "tiny");
        entry.unpacked_size = unpacked;
        entry.data.resize(packed);
        return entry;
    };
    const std::string hex(64, 'c');
    struct Case {
        std::string what;
        RawEntry entry;
        std::string error;
    };
    // The sizes are one above a power of two, as in 16777217 = 16 * 1024 * 1024 + 1. With 4 packed
    // bytes such an entry also breaks the ratio rule, yet the size is told, so size limits come
    // first. In the ratio rows 1048577 / 1000 rounds down to 1048, and no packed bytes at all
    // count as one. The part and the chunk are held to their limits although the manifest does not
    // name them.
    const Case cases[] = {
        {"manifest", lying("manifest.json", 16777217),
         R"(over a limit: "manifest.json" unpacks to 16777217 bytes)"},
        {"document", lying("document.json", 268435457),
         R"(over a limit: "document.json" unpacks to 268435457 bytes)"},
        {"thumbnail", lying("thumbnail.png", 16777217),
         R"(over a limit: "thumbnail.png" unpacks to 16777217 bytes)"},
        {"part", lying("parts/big.json", 268435457),
         R"(over a limit: "parts/big.json" unpacks to 268435457 bytes)"},
        {"chunk", lying("chunks/" + hex + ".f32", 2147483649),
         "over a limit: \"chunks/" + hex + ".f32\" unpacks to 2147483649 bytes"},
        {"foreign", lying("big.bin", 67108865),
         R"(over a limit: "big.bin" unpacks to 67108865 bytes)"},
        {"ratio", lying("big.bin", 1048577, 1000),
         R"(over a limit: "big.bin" is packed 1048 to 1)"},
        {"ratio of nothing", lying("big.bin", 1048577, 0),
         R"(over a limit: "big.bin" is packed 1048577 to 1)"},
    };
    for (const auto& [what, entry, error] : cases) {
        RawZip zip = container(manifest_with(), {entry});
        // The lie is read first, before the manifest that would refuse the
        // file for other reasons.
        std::rotate(zip.entries.begin() + 1, zip.entries.end() - 1, zip.entries.end());
        EXPECT_EQ(error_of(zip), error) << what;
    }

    RawZip mimetype = container();
    mimetype.entries[0].unpacked_size = 129;
    EXPECT_EQ(error_of(mimetype), R"(over a limit: "mimetype" unpacks to 129 bytes)");

    // A ratio of exactly 1000 passes the ratio rule and fails only later, on
    // the data that is not there.
    RawZip exact = container(manifest_with(), {lying("big.bin", 2000000, 2000)});
    EXPECT_EQ(error_of(exact), R"(damaged: "big.bin": Invalid checksum)");
}

TEST(ReadLimits, TheTotalCountsEveryEntryButFolders) {
    ReadLimits limits = ReadLimits::STANDARD;
    const std::string manifest = manifest_with();
    // The total counts unpacked sizes, so the plain lengths of the three fixed entries are added
    // up although two of them are deflated. The 10 bytes left are filled exactly by a.txt and
    // still pass; the one byte of b.txt makes it fixed + 11.
    const std::uint64_t fixed = std::string("application/x-suite-sound+zip").size() +
                                manifest.size() + EMPTY_SESSION.size();
    limits.total = fixed + 10;
    EXPECT_EQ(error_of(container(manifest, {RawEntry::stored("a.txt", "0123456789"),
                                            RawEntry::stored("extras/", "")}),
                       limits),
              "read");
    EXPECT_EQ(error_of(container(manifest, {RawEntry::stored("a.txt", "0123456789"),
                                            RawEntry::stored("b.txt", "x")}),
                       limits),
              fmt::format("over a limit: {} bytes unpacked", fixed + 11));
}

TEST(ReadLimits, EntryCountIsTestedBeforeAnyEntryIsRead) {
    RawZip zip = container();
    zip.zip64 = true;
    // With the three entries of container() this makes 200000, which still reads but needs zip64
    // for its count. Each folder has its own number because a repeated name would be damage.
    for (int i = 0; i < 199997; ++i) {
        zip.entries.push_back(RawEntry::stored(fmt::format("d{}/", i), ""));
    }
    EXPECT_EQ(error_of(zip), "read");
    zip.entries.push_back(RawEntry::stored("last/", ""));
    // The damage of the first entry is never seen: the count comes first.
    zip.entries[0].crc = 0;
    EXPECT_EQ(error_of(zip), "over a limit: 200001 entries");
}

using base::testing_support::CapturedLog;

TEST(ReadPackage, ErrorsBecomeOpenErrorsWithTheirLogLines) {
    const auto folder = std::filesystem::temp_directory_path() / "vantro-read-package";
    // Accepts a folder that is already there. One can be left over, since a failed ASSERT returns
    // before the removal at the end; write() then replaces the files in it.
    std::filesystem::create_directories(folder);
    auto write = [&](std::string_view name, const RawZip& zip) {
        const auto path = folder / name;
        const auto bytes = zip.build();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed on for reading.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    RawZip other = container();
    other.entries[0] = RawEntry::stored("mimetype", "application/x-suite-other+zip");
    RawZip damaged = container();
    damaged.entries.erase(damaged.entries.begin() + 1);
    // A real session turned into JSON, so that the document is well formed and its 513 tracks are
    // what gets it refused. Each track draws its own id.
    const std::string too_many_tracks = [] {
        session::Session session(48000);
        for (std::uint64_t i = 0; i < 513; ++i) {
            session::Track track;
            track.id = session.draw_id();
            session.tracks_mut().emplace_back(std::move(track));
        }
        return base::json::to_text(
            session::document::Document(session).to_json(session::package::Manifest{}).document);
    }();
    struct Case {
        std::string what;
        std::filesystem::path path;
        OpenError error;
        std::vector<std::string> log;
    };
    // The files are written while the table is built, except for missing.zsound. The last two are
    // good containers whose document is refused, and their log lines are worded differently from
    // that of damaged.zsound.
    const Case cases[] = {
        {"other app", write("other.zsound", other), {OpenError::OtherApp{}}, {}},
        {"damaged",
         write("damaged.zsound", damaged),
         {OpenError::Damaged{}},
         {"INFO sound_app::document a sound file was refused: damaged: no manifest"}},
        {"missing",
         folder / "missing.zsound",
         {OpenError::Unreadable{"No such file or directory"}},
         {}},
        {"session",
         write("session.zsound", container(manifest_with(), {}, R"({"kind":"nothing"})")),
         {OpenError::Damaged{}},
         {"INFO sound_app::document a session does not hold together: damaged: unknown kind"}},
        {"limits",
         write("limits.zsound", container(manifest_with(), {}, too_many_tracks)),
         {OpenError::TooLarge{}},
         {"INFO sound_app::document a session does not hold together: over a limit: too many "
          "tracks"}},
    };
    for (const auto& [what, path, error, log] : cases) {
        CapturedLog captured;
        auto opened = read_package(path);
        // This has to be an ASSERT: error() must not be called on a result that holds a value, so
        // the test stops here if the file was read.
        ASSERT_FALSE(opened) << what;
        EXPECT_EQ(opened.error(), error) << what << ": " << opened.error().debug_text();
        EXPECT_EQ(captured.lines(), log) << what;
    }
    auto opened = read_package(write("good.zsound", container()));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(std::holds_alternative<session::Session>(opened->document.content));
    EXPECT_TRUE(opened->package.chunks.empty());
    EXPECT_EQ(opened->package.manifest.created, 5);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace project
