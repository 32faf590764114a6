/*
 * Follows the set of read guides from JSON text to its file on disk and back. The parsing tests
 * work on Learned alone. The file tests go through learned and mark_read, where an app loads its
 * marks from the file and saves the whole set when a new id is added. A new TestApp therefore
 * stands for a restart of the program. A file that is damaged, cannot be written or is no regular
 * file must not stop a mark from counting in the running app.
 */
#include "app/shell/learn/learned.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/services/app_info.hpp"
#include "base/testing/captured_log/captured_log.hpp"
#include "base/testing/environment/environment.hpp"
#include "base/testing/tool_output/tool_output.hpp"
#include "framework/testing/test_app.hpp"

namespace shell::learn {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, std::string_view text) {
    // The app's folder does not exist in a fresh data home, and opening a stream would not create
    // it.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(LearnedParse, OnlyAnArrayOfStringsCounts) {
    struct Row {
        const char* name;
        std::string text;
        std::size_t size;
    };
    // Size 0 covers both a valid empty array and text that is refused. Refusal takes the whole
    // text: ["open", 1] gives 0 and not 1, so a good id next to a wrong element is dropped as
    // well.
    const Row rows[] = {
        {"empty array", "[]", 0},
        {"white space around", " \t\r\n[]\n\t ", 0},
        {"ids", R"(["open", "play"])", 2},
        {"a repeated id counts once", R"(["open","open"])", 1},
        {"escapes decoded", R"(["\u0070lay"])", 1},
        {"unknown ids kept", R"(["no-such-guide"])", 1},
        {"object", R"({"open": true})", 0},
        {"number", "3", 0},
        {"null", "null", 0},
        {"array with a number", R"(["open", 1])", 0},
        {"trailing character", R"(["open"]x)", 0},
        {"second array", R"(["open"] [])", 0},
        {"byte-order mark", "\xEF\xBB\xBF[\"open\"]", 0},
        {"invalid UTF-8", "[\"op\xFF\"]", 0},
        {"nothing", "", 0},
        {"white space only", "  \n", 0},
        {"unclosed", R"(["open")", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Learned::parse(row.text).size(), row.size) << row.name;
    }
    EXPECT_TRUE(Learned::parse(R"(["\u0070lay"])").contains("play"));
    EXPECT_FALSE(Learned::parse(R"(["Play"])").contains("play"));
}

TEST(LearnedText, SortedByByteOneIdALine) {
    Learned set;
    EXPECT_TRUE(set.insert("play"));
    EXPECT_TRUE(set.insert("open"));
    // insert returns false for an id that is already in the set.
    EXPECT_FALSE(set.insert("play"));
    EXPECT_TRUE(set.insert("Zed \"q\""));
    // By byte value "Z" (0x5A) sorts before "o" (0x6F), so the capital comes first. The quotes
    // inside the id are escaped, and no newline follows the closing bracket.
    EXPECT_EQ(set.to_json(), "[\n  \"Zed \\\"q\\\"\",\n  \"open\",\n  \"play\"\n]");
}

// A fresh data folder under XDG_DATA_HOME for each test.
class LearnedFile : public ::testing::Test {
protected:
    void SetUp() override {
        services::set_app(services::APP_INFO);
        home = fs::temp_directory_path() / ("learned-test-" + std::to_string(::getpid()));
        // Process ids are used again, so a folder left by an earlier run could be in the way.
        fs::remove_all(home);
        environment.set("XDG_DATA_HOME", home);
        // Asked for only after the variable is set, because the path is derived from it.
        path = *learned_path();
    }
    // AFailedSaveIsLoggedAndTheMarkStays can leave the folder at mode 0500, in which nothing can
    // be deleted, so the mode is put back before the removal.
    void TearDown() override {
        ::chmod(home.c_str(), 0700);
        fs::remove_all(home);
    }

    base::testing_support::EnvironmentChanges environment;
    fs::path home;
    fs::path path;
};

TEST_F(LearnedFile, TheFirstOpenWritesTheFileAndARepeatWritesNothing) {
    EXPECT_EQ(path, home / services::app().id / "learned.json");
    {
        fw::testing::TestApp app;
        EXPECT_EQ(learned(app).size(), 0u);
        mark_read(app, "play");
        mark_read(app, "open");
        EXPECT_EQ(read_file(path), "[\n  \"open\",\n  \"play\"\n]");
        // A second, independent JSON reader confirms that the file is valid. Python prints the
        // list with single quotes and ends it with a newline.
        EXPECT_EQ(base::testing_support::command_output(
                      "python3 -c 'import json, sys; print(json.load(open(sys.argv[1])))' '" +
                      path.string() + "'"),
                  "['open', 'play']\n");
        // Opening a read guide again leaves the file alone.
        write_file(path, "[\"changed on disk\"]");
        mark_read(app, "open");
        EXPECT_EQ(read_file(path), "[\"changed on disk\"]");
        fs::remove(path);
        // A new id writes the whole set from memory, which also brings back "open" and "play"
        // after the file was removed.
        mark_read(app, "edit");
    }
    // The next start reads the marks.
    fw::testing::TestApp restarted;
    EXPECT_TRUE(learned(restarted).contains("edit"));
    EXPECT_TRUE(learned(restarted).contains("open"));
    // "open", "play" and "edit" make three. The text "changed on disk" was not taken into the set,
    // since this app had loaded its marks before.
    EXPECT_EQ(learned(restarted).size(), 3u);
}

TEST_F(LearnedFile, ADamagedFileIsEmptyAndTheNextSaveReplacesIt) {
    write_file(path, R"(["open", 7])");
    fw::testing::TestApp app;
    // The 7 spoils the whole array, so the valid "open" beside it does not count either.
    EXPECT_FALSE(learned(app).contains("open"));
    mark_read(app, "fix");
    EXPECT_EQ(read_file(path), "[\n  \"fix\"\n]");
}

TEST_F(LearnedFile, RepeatedAndUnknownIdsAreWrittenBackOnce) {
    write_file(path, R"(["zz-unknown", "open", "open"])");
    fw::testing::TestApp app;
    mark_read(app, "play");
    // The id no guide has is kept and sorted in with the others, while the repeated "open" is
    // written once.
    EXPECT_EQ(read_file(path), "[\n  \"open\",\n  \"play\",\n  \"zz-unknown\"\n]");
}

TEST_F(LearnedFile, AFailedSaveIsLoggedAndTheMarkStays) {
    if (::geteuid() == 0) {
        // Root writes through the folder's mode: a file in the folder's
        // place makes the save fail for everyone.
        fs::create_directories(home);
        // The app's folder cannot be created where a file of that name already stands.
        write_file(home / services::app().id, "not a folder");
    } else {
        fs::create_directories(home);
        ::chmod(home.c_str(), 0500);
    }
    // Capturing begins before the app exists, so a warning from loading would be counted below as
    // well.
    base::testing_support::start_capturing_log();
    fw::testing::TestApp app;
    mark_read(app, "record");
    EXPECT_TRUE(learned(app).contains("record"));
    const auto records = base::testing_support::take_captured_log();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, base::log::Level::Warn);
    EXPECT_EQ(records[0].target, "shell::learn");
    EXPECT_TRUE(records[0].message.starts_with("learned guides: ")) << records[0].message;
    // Longer than the prefix, so a reason has to follow it.
    EXPECT_GT(records[0].message.size(), std::string_view("learned guides: ").size());
}

TEST_F(LearnedFile, AFifoInThePlaceOfTheFileIsNeitherReadNorReplaced) {
    fs::create_directories(path.parent_path());
    // Opening a FIFO to read normally blocks until someone writes. A test that hangs here means
    // the file type was not checked before opening.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    base::testing_support::start_capturing_log();
    fw::testing::TestApp app;
    EXPECT_EQ(learned(app).size(), 0u);  // returns at once, never waits for a writer
    mark_read(app, "open");
    EXPECT_TRUE(learned(app).contains("open"));
    EXPECT_TRUE(fs::is_fifo(path));
    const auto records = base::testing_support::take_captured_log();
    // One record for the load and the save together, not one for each.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].message.starts_with("learned guides: ")) << records[0].message;
}

}  // namespace
}  // namespace shell::learn
