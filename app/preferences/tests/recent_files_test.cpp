#include "app/preferences/recent_files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/preferences/tests/folder.hpp"
#include "base/testing/tool_output/tool_output.hpp"

namespace settings::recent {
namespace {

namespace fs = std::filesystem;
using settings::testing::Folder;

std::vector<fs::path> named(std::initializer_list<const char*> names) {
    return {names.begin(), names.end()};
}

TEST(RecentFiles, AddingPutsThePathFirstOnceAndKeepsTheLimit) {
    RecentFiles list;
    for (const char* name : {"/a", "/b", "/c", "/d", "/e", "/f", "/g", "/h"}) {
        list.add(name, 20);
    }
    list.add("/c", 20);  // already there: moves up, the list does not grow
    EXPECT_EQ(list.paths, named({"/c", "/h", "/g", "/f", "/e", "/d", "/b", "/a"}));
    list.add("/new", 5);
    EXPECT_EQ(list.paths, named({"/new", "/c", "/h", "/g", "/f"}));
    list.add("/x", 0);
    EXPECT_TRUE(list.paths.empty());
    for (int i = 0; i < 30; ++i) {
        list.add("/" + std::to_string(i), 1000);
    }
    EXPECT_EQ(list.paths.size(), MAX_ENTRIES);
}

TEST(RecentFiles, AnExistingFileIsStoredCanonicalAndAMissingOneAsGiven) {
    Folder folder;
    folder.write("song.wav", "x");
    fs::create_symlink(folder.path() / "song.wav", folder.path() / "link.wav");
    RecentFiles list;
    list.add(folder.path() / "." / "song.wav", 10);
    list.add(folder.path() / "link.wav", 10);  // the same file
    ASSERT_EQ(list.paths.size(), 1u);
    EXPECT_EQ(list.paths[0], fs::canonical(folder.path() / "song.wav"));
    list.add("/gone//away.wav", 10);
    list.add("/gone/./away.wav/", 10);  // equal as paths
    list.add("/gone/Away.wav", 10);     // letter case counts
    EXPECT_EQ(list.paths[0], fs::path("/gone/Away.wav"));
    EXPECT_EQ(list.paths[1], fs::path("/gone/./away.wav/"));
    EXPECT_EQ(list.paths.size(), 3u);
    list.remove("/gone/away.wav");
    EXPECT_EQ(list.paths.size(), 2u);
}

TEST(RecentFiles, TheFileIsReadOnlyInItsRecordForm) {
    const std::pair<const char*, std::vector<fs::path>> cases[] = {
        {R"({"paths": ["/a", "/b", "/a"]})", named({"/a", "/b"})},
        {R"([["/a", "/b"]])", named({"/a", "/b"})},
        {R"({"paths": [], "other": 1})", {}},
        {R"([[]])", {}},
        {R"([])", {}},
        {R"({})", {}},
        {R"({"paths": ["/a"], "paths": ["/b"]})", {}},
        {R"({"paths": ["/a", 3]})", {}},
        {R"({"paths": ["/a"]} [])", {}},
        {"not json", {}},
    };
    for (const auto& [text, paths] : cases) {
        EXPECT_EQ(RecentFiles::parse(text).paths, paths) << text;
    }
    std::string thirty = R"({"paths": [)";
    for (int i = 0; i < 30; ++i) {
        thirty += (i ? ", \"/" : "\"/") + std::to_string(i) + "\"";
    }
    const auto loaded = RecentFiles::parse(thirty + "]}");
    ASSERT_EQ(loaded.paths.size(), 20u);
    EXPECT_EQ(loaded.paths.front(), fs::path("/0"));
    EXPECT_EQ(loaded.paths.back(), fs::path("/19"));
}

TEST(RecentFiles, SavingWritesTheRecordThatAnotherProgramReads) {
    Folder folder;
    RecentFiles list;
    list.add("/music/take \"one\".wav", 10);
    list.add("/music/b.zsound", 10);
    ASSERT_TRUE(list.save(folder.path()));
    EXPECT_EQ(folder.read("recent.json"), R"({
  "paths": [
    "/music/b.zsound",
    "/music/take \"one\".wav"
  ]
})");
    EXPECT_EQ(
        base::testing_support::command_output(
            "python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[\"paths\"][1])' '" +
            (folder.path() / "recent.json").string() + "'"),
        "/music/take \"one\".wav\n");
    EXPECT_EQ(RecentFiles::load(folder.path()), list);
    ASSERT_TRUE(RecentFiles{}.save(folder.path()));
    EXPECT_EQ(folder.read("recent.json"), "{\n  \"paths\": []\n}");
    RecentFiles not_text;
    not_text.paths.push_back("/music/\xff.wav");
    EXPECT_FALSE(not_text.save(folder.path()));
    EXPECT_EQ(folder.read("recent.json"), "{\n  \"paths\": []\n}");
}

}  // namespace
}  // namespace settings::recent
