// Our archives checked by other programs (unzip, zipinfo, Python's zipfile,
// the zstd tool), and archives of other programs read by ours.

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/testing/tool_output/tool_output.hpp"
#include "sound/project/reader.hpp"
#include "sound/project/tests/raw_zip.hpp"
#include "sound/project/tests/test_files.hpp"
#include "sound/project/writer.hpp"
#include "sound/project/zip/writer.hpp"

namespace project {
namespace {

namespace fs = std::filesystem;
using base::testing_support::command_output;
using testing::bytes_of;
using testing::TempFolder;

// The quotes keep spaces and other shell characters in the path literal when it is put into a
// command line.
std::string shell_path(const fs::path& path) {
    return "'" + path.string() + "'";
}

// A final newline adds no empty line and empty text gives an empty list, so the tests can compare
// the number of lines with the number of entries.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A saved document with every kind of entry: zstd and stored chunks, a
// part, a thumbnail and a foreign entry.
fs::path full_project(const TempFolder& folder, bool with_audio) {
    // The tone becomes .f32 chunks, which are packed with Zstandard. The session has no samples,
    // so its archive holds only entries that every unzip can unpack.
    session::package::Package package =
        with_audio ? testing::tone_document(300000).to_json(session::package::Manifest{})
                   : session::document::Document(session::Session(48000))
                         .to_json(session::package::Manifest{});
    package.parts["mix"] = base::json::Value{{"gain", 1}};
    package.thumbnail = bytes_of("\x89PNG\r\n\x1a\n fake");
    package.foreign["notes/readme.txt"] = bytes_of(std::string(5000, 'n'));
    // Nine bytes that end up as a stored chunk, next to the compressed ones.
    session::document::store_chunk(
        package.chunks, "png",
        std::make_shared<const std::vector<std::byte>>(bytes_of("png bytes")));
    const fs::path path = folder / (with_audio ? "audio.zsound" : "session.zsound");
    // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
    // function that returns a path.
    EXPECT_TRUE(write_package(path, std::move(package), Backup::No));
    return path;
}

TEST(ZipTools, UnzipAndZipinfoAcceptOurArchives) {
    TempFolder folder("vantro-zip-tools");
    const fs::path path = full_project(folder, false);
    const std::string tested = command_output("unzip -t " + shell_path(path));
    EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;
    const std::string info = command_output("zipinfo " + shell_path(path));
    EXPECT_NE(info.find("-rw-r--r--"), std::string::npos) << info;
    // 1 January 1980 is the earliest date a ZIP entry can carry; a real time of writing here would
    // fail the test.
    EXPECT_NE(info.find("80-Jan-01 00:00 mimetype"), std::string::npos) << info;
    // The seven are mimetype, manifest, document, the part, the png chunk, the thumbnail and the
    // foreign entry.
    EXPECT_NE(info.find("7 files"), std::string::npos) << info;
}

TEST(ZipTools, UnzipTestsAllButTheZstandardEntriesThatItCannotUnpack) {
    TempFolder folder("vantro-zip-unzip-zstd");
    const fs::path path = full_project(folder, true);
    // unzip 6.0 has no Zstandard: it skips those entries (as needing a
    // newer version), names them and exits with 81.
    const std::string tested = command_output("unzip -t " + shell_path(path) + "; test $? = 81");
    int ok = 0;
    int unsupported = 0;
    for (const std::string& line : lines_of(tested)) {
        if (line.find("testing:") != std::string::npos) {
            EXPECT_TRUE(line.ends_with("OK")) << line;
            ++ok;
        } else if (line.find("skipping:") != std::string::npos) {
            EXPECT_NE(line.find(".f32"), std::string::npos) << line;
            EXPECT_NE(line.find("need PK compat. v6.3"), std::string::npos) << line;
            ++unsupported;
        }
    }
    // All nine entries must be accounted for: the seven that the session archive has too, and the
    // two sample chunks of the tone.
    EXPECT_EQ(ok, 7);
    EXPECT_EQ(unsupported, 2);
    EXPECT_NE(command_output("zipinfo -v " + shell_path(path)).find("compression method:"),
              std::string::npos);
}

TEST(ZipTools, PythonReadsEveryEntry) {
    TempFolder folder("vantro-zip-python");
    const fs::path path = full_project(folder, true);
    // The script's path is relative, so the test has to run from the root of the source tree. Each
    // line it prints holds a name, the ZIP method number, the unpacked size and a verdict; 0 is
    // stored, 8 Deflate and 93 Zstandard.
    const auto lines =
        lines_of(command_output("python3 sound/project/tests/zip_check.py " + shell_path(path)));
    // ASSERT, since the lines are indexed up to 8 below.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "mimetype 0 29 ok");
    EXPECT_EQ(lines[3], "parts/mix.json 8 10 ok");
    // Chunks stand in the order of their hashes.
    const bool first_is_full = lines[4].ends_with(".f32 93 2097152 ok");
    EXPECT_TRUE(lines[first_is_full ? 4 : 5].ends_with(".f32 93 2097152 ok"));
    EXPECT_TRUE(lines[first_is_full ? 5 : 4].ends_with(".f32 93 302848 ok"));
    EXPECT_TRUE(lines[6].ends_with(".png 0 9 ok")) << lines[6];
    EXPECT_EQ(lines[8], "notes/readme.txt 8 5000 ok");
}

// A foreign entry read from a file is written back as it was packed there,
// without being unpacked in between.
TEST(ZipTools, ForeignEntriesAreCarriedAsTheyWerePacked) {
    TempFolder folder("vantro-zip-foreign");
    const fs::path first = full_project(folder, false);
    auto source = zip::FileSource::open(first);
    ASSERT_TRUE(source);
    auto package = read_container(*source, ReadLimits::STANDARD);
    ASSERT_TRUE(package) << package.error().text();
    // This has to be checked on the package itself: an entry unpacked and packed again would give
    // the same text in the checks below.
    ASSERT_TRUE(package->foreign.at("notes/readme.txt").packing);
    const fs::path second = folder / "again.zsound";
    ASSERT_TRUE(write_package(second, std::move(*package), Backup::No));
    EXPECT_EQ(command_output("unzip -p " + shell_path(second) + " notes/readme.txt"),
              std::string(5000, 'n'));
    const auto lines =
        lines_of(command_output("python3 sound/project/tests/zip_check.py " + shell_path(second)));
    ASSERT_FALSE(lines.empty());
    // The foreign entry stands last in the archive, after the thumbnail and chunks.
    EXPECT_EQ(lines.back(), "notes/readme.txt 8 5000 ok");
}

TEST(ZipTools, Zip64EntriesAreReadByEveryTool) {
    TempFolder folder("vantro-zip64");
    const fs::path path = folder / "large.zip";
    {
        auto file = base::fs_util::TempFile::create_at(path);
        ASSERT_TRUE(file);
        // The writer hands its output to this callback, which refers to the file, so the file is
        // declared first and outlives the writer.
        zip::Writer writer(
            [&file](std::span<const std::byte> bytes) { return file->write_all(bytes); });
        for (const auto& [name, method] : {std::pair{"stored.txt", zip::Method::Stored},
                                           {"deflated.txt", zip::Method::Deflate},
                                           {"zstd.bin", zip::Method::Zstd}}) {
            // The name is added to 70000 copies of its first letter, so each size is different:
            // 70000 + 10 for stored.txt, + 12 for deflated.txt and + 8 for zstd.bin.
            const auto data = bytes_of(std::string(70000, name[0]) + name);
            auto packed = zip::pack(method, method == zip::Method::Zstd ? 3 : 6, data);
            ASSERT_TRUE(packed);
            // LargeFile::Always forces the ZIP64 fields on entries far too small to need them, so
            // the tools' reading of those fields is tested with little data.
            ASSERT_TRUE(writer.add(name, *packed, data, zip::LargeFile::Always));
        }
        // A ZIP file's central directory comes at its end, so the archive has to be finished
        // before the file is put in place under its final name.
        ASSERT_TRUE(writer.finish());
        ASSERT_TRUE(file->replace(path, base::fs_util::TargetWas::Absent));
    }
    const auto lines =
        lines_of(command_output("python3 sound/project/tests/zip_check.py " + shell_path(path)));
    EXPECT_EQ(lines, (std::vector<std::string>{"stored.txt 0 70010 ok", "deflated.txt 8 70012 ok",
                                               "zstd.bin 93 70008 ok"}));
    const std::string info = command_output("zipinfo -v " + shell_path(path));
    EXPECT_NE(info.find("PKWARE 64-bit sizes"), std::string::npos) << info;
    // zipinfo prints this phrase when it finds unexpected bytes before an entry, so its absence
    // shows that offsets and sizes agree.
    EXPECT_EQ(info.find("bytes preceding"), std::string::npos) << info;
    const std::string tested = command_output("unzip -t " + shell_path(path) + "; test $? = 81");
    EXPECT_NE(tested.find("testing: stored.txt               OK"), std::string::npos) << tested;
    EXPECT_NE(tested.find("testing: deflated.txt             OK"), std::string::npos) << tested;
}

// An archive past 4 GiB without writing gigabytes: the large entry's data
// is a hole of a sparse file (zeros, as its source is), so the automatic
// ZIP64 sizes, the 64-bit offset of the entry after it and the ZIP64 end
// records are all real, and every tool reads them.
TEST(ZipTools, ArchivesPastFourGibibytesUseZip64WhereTheyMust) {
    TempFolder folder("vantro-zip64-sparse");
    const fs::path path = folder / "sparse.zip";
    // 100 bytes more than 32 bits can count, so neither the size of this entry nor the offset of
    // the next one fits the plain ZIP fields.
    constexpr std::size_t large = 4294967296 + 100;
    // This reserves address space without memory behind it; pages would be supplied only if
    // something read them.
    void* zeros =
        ::mmap(nullptr, large, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(zeros, MAP_FAILED);
    const std::span<const std::byte> zero_bytes(static_cast<const std::byte*>(zeros), large);
    {
        auto file = base::fs_util::TempFile::create_at(path);
        ASSERT_TRUE(file);
        zip::Writer writer(
            [&](std::span<const std::byte> bytes) -> std::expected<void, base::IoError> {
                // The large data is recognized by its address, not its content. This relies on the
                // writer passing the span on whole and uncopied. Seeking ahead leaves a hole that
                // reads as zeros, and the next write after it makes the hole part of the file.
                if (bytes.data() == zero_bytes.data()) {
                    if (::lseek(file->fd(), static_cast<off_t>(bytes.size()), SEEK_CUR) < 0) {
                        return std::unexpected(base::IoError::last());
                    }
                    return {};
                }
                return file->write_all(bytes);
            });
        // No LargeFile argument is given, so the writer itself decides where ZIP64 is needed. A
        // failed ASSERT in here leaves only the lambda, not the test.
        auto add = [&](std::string_view name, zip::Method method, std::span<const std::byte> data) {
            auto packed = zip::pack(method, 6, data);
            ASSERT_TRUE(packed);
            ASSERT_TRUE(writer.add(name, *packed, data));
        };
        add("first.txt", zip::Method::Deflate, bytes_of("before the large entry"));
        // The CRC-32 of the zeros, worked out from a small buffer: the mapping
        // itself is never touched.
        const std::vector<std::byte> block(1 << 20);
        // Filled in by hand, because zip::pack would have to read all 4 GiB of the mapping.
        zip::Packed packed{zip::Method::Stored, 0, large, {}};
        // Each call continues from the checksum so far. The loop makes 4096 rounds of 1 MiB and a
        // last one of 100 bytes.
        for (std::size_t done = 0; done < large; done += block.size()) {
            const std::size_t size = std::min(block.size(), large - done);
            packed.crc32 = static_cast<std::uint32_t>(
                crc32_z(packed.crc32, reinterpret_cast<const Bytef*>(block.data()), size));
        }
        // It must be this very span, or the callback above would not recognize it and would write
        // out the zeros.
        ASSERT_TRUE(writer.add("zeros.bin", packed, zero_bytes));
        add("last.txt", zip::Method::Stored, bytes_of("after 4 GiB"));
        ASSERT_TRUE(writer.finish());
        ASSERT_TRUE(file->replace(path, base::fs_util::TargetWas::Absent));
    }
    ::munmap(zeros, large);

    auto source = zip::FileSource::open(path);
    ASSERT_TRUE(source);
    auto directory = zip::Directory::open(*source);
    ASSERT_TRUE(directory) << directory.error().text;
    std::vector<zip::Entry> entries;
    // The loop ends on an error as well as at the end of the directory; the count of three below
    // tells the two apart.
    while (auto next = directory->next()) {
        if (!*next) {
            break;
        }
        entries.push_back(**next);
    }
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].unpacked_size, large);
    // The last entry's header lies behind the large data, so its offset is past 4 GiB and needs
    // the 64-bit field.
    EXPECT_GT(entries[2].local_offset, 4294967296u);
    auto reader = zip::EntryReader::open(*source, entries[2]);
    ASSERT_TRUE(reader);
    std::vector<std::byte> last(11);
    EXPECT_EQ(*reader->read(last), 11u);
    EXPECT_EQ(last, bytes_of("after 4 GiB"));

    // Lists every entry from the directory but unpacks just the two small ones. Only last.txt has
    // its header past 4 GiB; that of zeros.bin comes before its data, near the start.
    const std::string python = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for info in z.infolist():
        print(info.filename, info.file_size, info.header_offset > 2**32)
    print(z.read("first.txt").decode(), "|", z.read("last.txt").decode())
)";
    testing::write_bytes(folder / "check.py", bytes_of(python));
    EXPECT_EQ(
        lines_of(
            command_output("python3 " + shell_path(folder / "check.py") + " " + shell_path(path))),
        (std::vector<std::string>{"first.txt 22 False", "zeros.bin 4294967396 False",
                                  "last.txt 11 True", "before the large entry | after 4 GiB"}));
    // The entries around the large one; testing the zeros would read 4 GiB.
    const std::string tested =
        command_output("unzip -t " + shell_path(path) + " first.txt last.txt");
    EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;
    EXPECT_NE(command_output("zipinfo " + shell_path(path)).find("4294967396"), std::string::npos);
}

// mimetype, manifest and document as files of a folder, for other programs
// to pack.
fs::path project_files(const TempFolder& folder) {
    const fs::path files = folder / "files";
    fs::create_directories(files);
    testing::write_bytes(files / "mimetype", bytes_of("application/x-suite-sound+zip"));
    // The size of 2 given for the part matches the two bytes "{}" written to mix.json below.
    testing::write_bytes(
        files / "manifest.json",
        bytes_of(R"({"format":"sound","version":2,"min_reader":2,"app_version":"other",)"
                 R"("created":1,"modified":2,"parts":{"mix":{"size":2}}})"));
    testing::write_bytes(files / "document.json",
                         bytes_of(R"({"kind":"session","session":{"sample_rate":44100}})"));
    fs::create_directories(files / "parts");
    testing::write_bytes(files / "parts" / "mix.json", bytes_of("{}"));
    return files;
}

TEST(ZipTools, ArchivesOfZipAndPythonAreRead) {
    TempFolder folder("vantro-zip-others");
    const fs::path files = project_files(folder);
    const fs::path by_zip = folder / "zip.zsound";
    // Two calls, so that mimetype is the first entry and is stored (-0); the second call adds the
    // rest, compressed, to the same archive. The cd keeps the folder's path out of the entry
    // names, and -X leaves out extra file attributes.
    command_output(
        fmt::format("cd {} && zip -q -X -0 {} mimetype && zip -q -X -r {} "
                    "manifest.json document.json parts",
                    shell_path(files), shell_path(by_zip), shell_path(by_zip)));
    // The same layout from Python: mimetype stored and first, the rest deflated, with ZIP64 fields
    // forced when the third argument is "1".
    const std::string python = R"(
import sys, zipfile
src, out, zip64 = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    z.write(src + "/mimetype", "mimetype", compress_type=zipfile.ZIP_STORED)
    for name in ["manifest.json", "document.json", "parts/mix.json"]:
        with open(src + "/" + name, "rb") as f, z.open(name, "w", force_zip64=zip64) as e:
            e.write(f.read())
)";
    testing::write_bytes(folder / "pack.py", bytes_of(python));
    for (const char* zip64 : {"0", "1"}) {
        const fs::path by_python = folder / fmt::format("python{}.zsound", zip64);
        // The output is not looked at: if packing fails, opening the archive below fails too.
        command_output(fmt::format("python3 {} {} {} {}", shell_path(folder / "pack.py"),
                                   shell_path(files), shell_path(by_python), zip64));
        auto opened = read_package(by_python);
        ASSERT_TRUE(opened) << zip64 << ": " << opened.error().debug_text();
        EXPECT_EQ(opened->package.parts.size(), 1u);
    }
    auto opened = read_package(by_zip);
    ASSERT_TRUE(opened) << opened.error().debug_text();
    // zip adds the "parts/" folder entry, which is skipped.
    EXPECT_EQ(opened->package.parts.size(), 1u);
    // The value comes from the handwritten manifest, which shows that it was read from the
    // archive.
    EXPECT_EQ(opened->package.manifest.app_version, "other");
}

}  // namespace
}  // namespace project
