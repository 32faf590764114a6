/*
 * Runs the autosave journal against real folders. A document becomes a package, write_state puts
 * its chunk files and state.json into a folder named after the document id, and read_state turns
 * that folder back into a document, tags and carried chunks. The StateFolder object lists the
 * chunk files it knows of, and a write both relies on that list and updates it, so whether a test
 * keeps the object or opens the folder again matters. The later tests lay down state.json by hand
 * to reach states the writer would not produce.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "base/hash.hpp"
#include "base/json.hpp"
#include "base/testing/captured_log/captured_log.hpp"
#include "sound/project/journal/state_folder.hpp"
#include "sound/project/tests/test_files.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = base::json;
using project::OpenError;
using project::testing::blocks_document;
using project::testing::TempFolder;

session::package::Package package_of(const session::document::Document& doc) {
    return doc.to_json(session::package::Manifest{});
}

// What is really on disk, strangers included; names_of gives what the folder object believes is
// there. Comparing the two shows that a write kept its list in step with the disk.
std::set<std::string> chunk_files(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(dir / "chunks")) {
        names.insert(item.path().filename().native());
    }
    return names;
}

std::set<std::string> names_of(const project::journal::StateFolder& folder) {
    std::set<std::string> names;
    for (const auto& [hash, kind] : folder.chunks) {
        names.insert(base::hash::hash_to_hex(hash) + "." + kind);
    }
    return names;
}

void write_text(const fs::path& path, std::string_view text) {
    // The temporary stream closes at the end of the statement, so the text has left its buffer
    // before the next step looks at the file.
    std::ofstream(path, std::ios::binary) << text;
}

// The test framework builds a new fixture for each test, so no test sees the folders of another.
struct JournalTest : ::testing::Test {
    TempFolder root{"journal-test"};

    project::journal::StateFolder open_folder(std::uint32_t id = 7) {
        auto folder = project::journal::open_in(root.path(), id);
        EXPECT_TRUE(folder.has_value());
        // An EXPECT does not stop the test, and an ASSERT cannot be used in a function that
        // returns a value; a failed opening therefore yields an empty folder object and is still
        // reported.
        return folder.value_or(project::journal::StateFolder{});
    }
};

TEST_F(JournalTest, NamesFollowTheDocumentId) {
    EXPECT_EQ(project::journal::state_folder_name(0), "0.journal");
    // The largest 32-bit id must come out as an unsigned number, not as -1.
    EXPECT_EQ(project::journal::state_folder_name(4294967295u), "4294967295.journal");
    EXPECT_EQ(project::journal::info_file_name(12), "12.json");
    auto folder = open_folder(12);
    EXPECT_EQ(folder.dir, root / "12.journal");
    // Opening also makes the chunks folder, before anything is written.
    EXPECT_TRUE(fs::is_directory(root / "12.journal" / "chunks"));
}

TEST_F(JournalTest, WithoutASessionFolderNothingOpens) {
    base::testing_support::start_capturing_log();
    // Unlike open_in, open is given no root. Having no session folder is an ordinary case, so
    // nothing is logged, in contrast to the next test.
    EXPECT_FALSE(project::journal::open(1).has_value());
    EXPECT_TRUE(base::testing_support::take_captured_log().empty());
}

TEST_F(JournalTest, AFolderThatCannotBeMadeIsWarnedAbout) {
    // A plain file already has the name the folder needs, so the folder cannot be made. The caller
    // gets no folder and the log exactly one entry.
    write_text(root / "3.journal", "a file in the way");
    base::testing_support::start_capturing_log();
    EXPECT_FALSE(project::journal::open_in(root.path(), 3).has_value());
    auto log = base::testing_support::take_captured_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].target, "sound_app::editor");
    EXPECT_TRUE(log[0].message.starts_with("no autosave journal: ")) << log[0].message;
}

TEST_F(JournalTest, AStateReadsBackAsTheSameDocument) {
    const auto doc = project::testing::tone_document(300000);
    auto folder = open_folder();
    auto stats = project::journal::write_state(folder, package_of(doc));
    ASSERT_TRUE(stats) << stats.error().text();
    EXPECT_EQ(stats->files, 2u);  // two blocks of audio
    // After a write the list in memory and the files on disk must agree, since the next write
    // decides from the list.
    EXPECT_EQ(chunk_files(folder.dir), names_of(folder));
    auto read = project::journal::read_state(folder.dir);
    ASSERT_TRUE(read) << read.error().debug_text();
    EXPECT_EQ(read->document, doc);
    EXPECT_TRUE(read->carried.empty());
}

TEST_F(JournalTest, AnUnchangedDocumentWritesOnlyItsStateFile) {
    const auto package = package_of(blocks_document({1, 2}));
    auto folder = open_folder();
    ASSERT_TRUE(project::journal::write_state(folder, package));
    auto second = project::journal::write_state(folder, package);
    ASSERT_TRUE(second);
    // Only chunk files are counted here. The state file is written again each time, so the bytes
    // equal its size and nothing more.
    EXPECT_EQ(second->files, 0u);
    EXPECT_EQ(second->bytes, fs::file_size(folder.dir / "state.json"));
    const auto bytes = project::testing::file_bytes(folder.dir / "state.json");
    EXPECT_EQ(bytes.size(), second->bytes);
    auto state = json::parse({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    ASSERT_TRUE(state);
    std::vector<std::string> keys;
    for (const auto& [key, value] : state->items()) {
        keys.push_back(key);
    }
    // Compared as a list, so the order of the members counts as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"manifest", "document", "parts"}));
}

TEST_F(JournalTest, AnEditWritesTheNewBlockAndDeletesTheReplacedOne) {
    auto folder = open_folder();
    ASSERT_TRUE(project::journal::write_state(folder, package_of(blocks_document({1, 2, 3}))));
    const auto before = chunk_files(folder.dir);
    // Only the third block differs: its new chunk is the one file written, and the chunk it
    // replaces is deleted, which leaves three.
    auto stats = project::journal::write_state(folder, package_of(blocks_document({1, 2, 9})));
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->files, 1u);
    const auto after = chunk_files(folder.dir);
    EXPECT_EQ(after, names_of(folder));
    std::vector<std::string> gone;
    // Needs both ranges sorted, which std::set provides.
    std::ranges::set_difference(before, after, std::back_inserter(gone));
    EXPECT_EQ(gone.size(), 1u);
    EXPECT_EQ(after.size(), 3u);
    auto read = project::journal::read_state(folder.dir);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->document, blocks_document({1, 2, 9}));
}

TEST_F(JournalTest, ChunkFilesFoundOnOpeningCountAndStrangersStay) {
    const auto package = package_of(blocks_document({4}));
    {
        auto folder = open_folder();
        ASSERT_TRUE(project::journal::write_state(folder, package));
    }
    write_text(root / "7.journal" / "chunks" / "notes.txt", "mine");
    write_text(root / "7.journal" / "chunks" / ".Ab3xY9.tmp", "left by a killed write");
    auto reopened = open_folder();
    // Neither stranger has a name made of a hash and a kind, so neither is listed. Deleting goes
    // by the list, which is why both survive the write below, while the chunk found on opening is
    // replaced.
    EXPECT_EQ(reopened.chunks.size(), 1u);
    auto stats = project::journal::write_state(reopened, package_of(blocks_document({5})));
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->files, 1u);
    const auto files = chunk_files(reopened.dir);
    EXPECT_TRUE(files.contains("notes.txt"));
    EXPECT_TRUE(files.contains(".Ab3xY9.tmp"));
    EXPECT_EQ(files.size(), 3u);  // the new chunk and the two strangers
}

TEST_F(JournalTest, AChunkRemovedBehindTheFolderIsNotWrittenAgain) {
    const auto package = package_of(blocks_document({1}));
    auto folder = open_folder();
    ASSERT_TRUE(project::journal::write_state(folder, package));
    // The set is a temporary that lives until the end of the statement, so the name taken from it
    // is still valid while the path is built.
    fs::remove(folder.dir / "chunks" / *names_of(folder).begin());
    auto stats = project::journal::write_state(folder, package);
    ASSERT_TRUE(stats);
    // A write trusts its list and does not look at the disk again. The missing chunk therefore
    // goes unnoticed here and shows only on reading, as Unreadable. Code that removes chunk files
    // must go through the folder object or open the folder anew.
    EXPECT_EQ(stats->files, 0u);
    auto read = project::journal::read_state(folder.dir);
    ASSERT_FALSE(read);
    EXPECT_TRUE(std::holds_alternative<OpenError::Unreadable>(read.error().value));
}

TEST_F(JournalTest, ABadPartNameKeepsThePreviousState) {
    auto folder = open_folder();
    const auto doc = blocks_document({1});
    ASSERT_TRUE(project::journal::write_state(folder, package_of(doc)));
    auto bad = package_of(blocks_document({2}));
    // Part names must be lower case, so the capital letter makes the write fail.
    bad.parts["Mix"] = json::Value::object();
    auto written = project::journal::write_state(folder, bad);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "damaged: bad part name \"Mix\"");
    auto read = project::journal::read_state(folder.dir);
    ASSERT_TRUE(read);
    // The state that reads back still needs the old chunk, so a write that fails must not have
    // deleted it or replaced the state file.
    EXPECT_EQ(read->document, doc);
}

TEST_F(JournalTest, AFolderInPlaceOfTheStateFileFailsTheWrite) {
    auto folder = open_folder();
    // A file cannot be renamed over a folder, and the write must report this as an error instead
    // of clearing the folder away.
    fs::create_directory(folder.dir / "state.json");
    auto written = project::journal::write_state(folder, package_of(blocks_document({1})));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "the target is a folder") << written.error().text();
}

TEST_F(JournalTest, CarriedTagsAndChunksComeBackWithinTheirLimits) {
    const auto doc = project::testing::tone_document(1000);
    auto package = package_of(doc);
    // The title is longer than the 16384 bytes that come back, so it must return cut; the shorter
    // tags return whole.
    session::document::Tags tags{std::string(20000, 'a'), "Artist", "", "note"};
    std::vector<project::journal::CarriedChunk> chunks;
    for (int i = 0; i < 10; ++i) {
        auto bytes = std::make_shared<const std::vector<std::byte>>(16, std::byte(i));
        // The bytes of each chunk are filled with its index, so the checks below can tell which
        // ones came back and in what order.
        chunks.push_back({i == 0 ? "LIST" : "bext", bytes});
    }
    project::journal::add_carried_part(package, tags, chunks);
    auto folder = open_folder();
    ASSERT_TRUE(project::journal::write_state(folder, package));
    auto read = project::journal::read_state(folder.dir);
    ASSERT_TRUE(read) << read.error().debug_text();
    EXPECT_EQ(read->tags.title, std::string(16384, 'a'));
    EXPECT_EQ(read->tags.artist, "Artist");
    EXPECT_EQ(read->tags.comment, "note");
    ASSERT_EQ(read->carried.size(), 8u);  // "LIST" skipped, then eight of nine
    // Index 0 is the skipped "LIST", so the eight kept are 1 to 8, in order, and 9 is dropped.
    EXPECT_EQ(read->carried[0], chunks[1]);
    EXPECT_EQ(read->carried[7], chunks[8]);
    // What is carried along must leave the document itself unchanged.
    EXPECT_EQ(read->document, doc);
}

TEST_F(JournalTest, NothingToCarryAddsNoPart) {
    auto package = package_of(project::testing::tone_document(10));
    project::journal::add_carried_part(package, {}, {});
    // Empty tags and no chunks must not leave an empty part behind in the state file.
    EXPECT_TRUE(package.parts.empty());
}

TEST_F(JournalTest, ASessionIgnoresACarriedPart) {
    auto package = package_of(session::document::Document(session::Session(48000)));
    project::journal::add_carried_part(package, {"Title", "", "", ""}, {});
    auto folder = open_folder();
    // The part is accepted on writing; it is on reading that a session leaves it aside, so the
    // title comes back empty without an error.
    ASSERT_TRUE(project::journal::write_state(folder, package));
    auto read = project::journal::read_state(folder.dir);
    ASSERT_TRUE(read) << read.error().debug_text();
    EXPECT_TRUE(read->tags.title.empty());
    EXPECT_TRUE(std::holds_alternative<session::Session>(read->document.content));
}

// A state file as the journal writes it for an empty session, with its
// members replaced by the test.
std::string session_state(std::string_view manifest_chunks = "{}") {
    // Doubled braces stand for single ones in a format string; the one plain {} takes the chunks
    // object. The default "{}" is an argument, not a format, and so goes in as it is.
    return fmt::format(
        R"({{"manifest":{{"format":"sound","version":2,"min_reader":2,"app_version":"1.2.1","created":1,"modified":1,"parts":{{}},"chunks":{}}},"document":{{"kind":"session","session":{{"sample_rate":48000}}}},"parts":{{}}}})",
        manifest_chunks);
}

// The name serves both as the folder of the case and as the label of a failure.
struct BadState {
    std::string name;
    std::string state;  // empty: no state file at all
    OpenError expected;
};

TEST_F(JournalTest, StateFilesThatDoNotReadAreRefused) {
    const std::string upper(64, 'A');
    const std::string lower(64, 'a');
    // The chunks folders stay empty, so the expected error shows which check comes first. A bad id
    // or kind is Damaged, not Unreadable: it is refused before a file name made from it is looked
    // for. The same goes for the total: 8589934593 declared bytes are one over the limit and give
    // TooLarge although no such file exists.
    const std::vector<BadState> cases = {
        {"missing", "", {OpenError::Unreadable{"No such file or directory"}}},
        {"not json", "{", {OpenError::Damaged{}}},
        {"no document", R"({"manifest":{}})", {OpenError::Damaged{}}},
        {"trailing text", session_state() + "x", {OpenError::Damaged{}}},
        {"capital chunk id",
         session_state(fmt::format(R"({{"{}":{{"kind":"f32","size":1}}}})", upper)),
         {OpenError::Damaged{}}},
        {"chunk kind leaving the folder",
         session_state(fmt::format(R"({{"{}":{{"kind":"/../../x","size":1}}}})", lower)),
         {OpenError::Damaged{}}},
        {"missing chunk file",
         session_state(fmt::format(R"({{"{}":{{"kind":"f32","size":1}}}})", lower)),
         {OpenError::Unreadable{"No such file or directory"}}},
        {"chunks over the total",
         session_state(fmt::format(R"({{"{}":{{"kind":"f32","size":8589934593}}}})", lower)),
         {OpenError::TooLarge{}}},
    };
    for (const auto& test : cases) {
        const fs::path dir = root / test.name;
        fs::create_directories(dir / "chunks");
        if (!test.state.empty()) {
            write_text(dir / "state.json", test.state);
        }
        auto read = project::journal::read_state(dir);
        ASSERT_FALSE(read) << test.name;
        EXPECT_EQ(read.error(), test.expected) << test.name << ": " << read.error().debug_text();
    }
}

TEST_F(JournalTest, TheArrayFormOfAStateReads) {
    fs::create_directories(root / "a" / "chunks");
    auto object = json::parse(session_state());
    ASSERT_TRUE(object);
    // The members are told by position here, manifest first and then document. The parts are left
    // out, and the state still reads.
    json::Value array = json::Value::array({(*object)["manifest"], (*object)["document"]});
    write_text(root / "a" / "state.json", json::to_text(array));
    auto read = project::journal::read_state(root / "a");
    ASSERT_TRUE(read) << read.error().debug_text();
}

TEST_F(JournalTest, AStateFileOverItsLimitIsTooLargeBeforeItIsRead) {
    fs::create_directories(root / "big" / "chunks");
    const fs::path state = root / "big" / "state.json";
    write_text(state, "");
    // The file holds nothing but zero bytes, which are not JSON. Getting TooLarge and not Damaged
    // shows that the size is judged before the text is parsed.
    fs::resize_file(state, 553648128 + 1);  // sparse: no disk and no memory
    auto read = project::journal::read_state(root / "big");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), OpenError{OpenError::TooLarge{}});
}

TEST_F(JournalTest, MoreChunksThanAProjectHoldsAreTooLarge) {
    // The last count allowed and the first one refused. Each chunk declares a single byte, so the
    // total stays far below its own limit and only the count can decide.
    for (const int count : {200000, 200001}) {
        std::string chunks = "{";
        for (int i = 0; i < count; ++i) {
            // The index in hex, padded to 64 digits, gives each chunk a valid id of its own: 10
            // becomes 63 zeros and an "a". The comma goes before every entry but the first.
            chunks += fmt::format(R"({}"{:064x}":{{"kind":"f32","size":1}})", i == 0 ? "" : ",", i);
        }
        chunks += "}";
        const fs::path dir = root / std::to_string(count);
        fs::create_directories(dir / "chunks");
        write_text(dir / "state.json", session_state(chunks));
        auto read = project::journal::read_state(dir);
        ASSERT_FALSE(read);
        // 200000 are listed and looked for; one more is refused unread.
        const OpenError expected =
            count == 200000 ? OpenError{OpenError::Unreadable{"No such file or directory"}}
                            : OpenError{OpenError::TooLarge{}};
        EXPECT_EQ(read.error(), expected) << count << ": " << read.error().debug_text();
    }
}

}  // namespace
