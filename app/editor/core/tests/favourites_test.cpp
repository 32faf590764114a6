/*
 * Checks how favourites are parsed from JSON, loaded from a data folder, listed behind the
 * built-in presets and saved back. The parsing tests pass text straight to the parser, while the
 * tests on files put it in a folder of their own that goes away with the test. Where log lines
 * matter, capturing starts before the call that may log. The save tests compare the bytes on disk
 * first and then load them again, so the written form and the round trip are both held.
 */
#include "app/editor/core/favourites.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/testing/captured_log/captured_log.hpp"

namespace sound_app::editor {
namespace {

using Kind = dsp::EffectKind;
namespace fs = std::filesystem;

// A data folder of its own for each test.
struct DataFolder {
    // Process id and test name together keep test processes that run at once out of each other's
    // folder. GoogleTest gives a current test only while one runs, so a DataFolder has to be made
    // inside a test body.
    DataFolder() {
        path = fs::temp_directory_path() /
               ("sound-favourites-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have left a folder behind; its file would be
        // read as this test's.
        fs::remove_all(path);
        // The name of a test with parameters holds a slash, as in "SomeTest/ReadWhole", so the
        // path can be two levels deep and its parent has to be made as well.
        fs::create_directories(path);
    }
    // Runs on an early return from a failed ASSERT too, and removes whatever a test put in the
    // file's place, be it a folder or a fifo.
    ~DataFolder() { fs::remove_all(path); }
    // Replaces the whole file. The stream is a temporary, so it is flushed and closed when the
    // statement ends and the next load sees all bytes. Binary mode keeps the sizes exact.
    void write(const std::string& text) const {
        std::ofstream(path / favourites::FILE_NAME, std::ios::binary) << text;
    }
    fs::path path;
};

// Keeps the order of the list, so one comparison shows both which entries survived and that they
// did not change places.
std::vector<std::string> names(const std::vector<Favourite>& list) {
    std::vector<std::string> read;
    for (const Favourite& entry : list) {
        read.push_back(entry.name);
    }
    return read;
}

// One entry without a list around it; callers add the brackets or the "favourites" object
// themselves.
const std::string GOOD = R"({"name": "Voice", "items": [{"fx": "amplify", "values": [3]}]})";

struct FileCase {
    const char* name;
    std::string text;
    // Names expected in file order; empty when nothing is to be read.
    std::vector<std::string> read;
};

// A bad entry costs only itself, but text that is not exactly one JSON value costs everything:
// "not JSON" lacks just the closing bracket and still loses its good entry.
TEST(FavouritesFile, EachMalformedEntryIsSkippedAlone) {
    // Entries and items may also be arrays in field order: ["Pair", items] and ["amplify", [1],
    // false], where the last part may be left out. An entry array with a part too many, as in
    // "Three", is skipped. Both lists under "repeated key" are empty, so that case does not settle
    // which of them would count.
    const std::vector<FileCase> cases = {
        {"bare list", "[" + GOOD + "]", {"Voice"}},
        {"under favourites", R"({"other": 1, "favourites": [)" + GOOD + "]}", {"Voice"}},
        {"white space around", " \t\r\n[" + GOOD + "]\n", {"Voice"}},
        {"empty list", "[]", {}},
        {"empty object", "{}", {}},
        {"repeated key", R"({"favourites": [], "favourites": []})", {}},
        {"not JSON", "[" + GOOD, {}},
        {"text after the value", "[" + GOOD + "] x", {}},
        {"a number", "3", {}},
        {"favourites not a list", R"({"favourites": {}})", {}},
        {"array forms", R"([["Pair", [["invert", []], ["amplify", [1], false]]]])", {"Pair"}},
        {"fx as an object",
         R"([{"name": "Obj", "items": [{"fx": {"reverse": null}, "values": []}]}])",
         {"Obj"}},
        {"bad entries beside good ones",
         "[" + GOOD + R"(,
           {"name": "Null value", "items": [{"fx": "amplify", "values": [null]}]},
           {"name": "Unknown fx", "items": [{"fx": "warp", "values": []}]},
           {"name": "Bool value", "items": [{"fx": "amplify", "values": [true]}]},
           {"name": "On as text", "items": [{"fx": "amplify", "values": [1], "on": "yes"}]},
           {"name": "No items"},
           {"name": 7, "items": []},
           ["Three", [], 1],
           {"name": "   ", "items": []},
           "text",
           {"name": "Last", "items": []}])",
         {"Voice", "Last"}},
    };
    for (const FileCase& c : cases) {
        // All cases share one test, so a failure would not tell which text caused it without this
        // name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names(favourites::parse(c.text)), c.read);
    }
}

// Values are fitted to the effect instead of the entry being dropped. Amplify's 99 is cut to 24.
// Filter's 2.6 is rounded to 3 and its two missing values are filled in with 0.71 and 0. Reverse
// takes no values, so both go. Echo keeps four of six, with 0.7 rounded to 1. A missing "on" reads
// as true.
TEST(FavouritesFile, ItemsAreBroughtInLineWithTheirKind) {
    const auto read = favourites::parse(R"([{"name": "Fix", "items": [
        {"fx": "amplify", "values": [99]},
        {"fx": "filter", "values": [2.6, 50]},
        {"fx": "reverse", "values": [1, 2]},
        {"fx": "echo", "values": [350, 0.4, 0.35, 0.7, 5, 6], "on": false}]}])");
    // ASSERT ends the test here, since read[0] below would reach past an empty list.
    ASSERT_EQ(read.size(), 1u);
    const auto& items = read[0].items;
    EXPECT_EQ(items[0], (RackItem{Kind::Amplify, {24}, true}));
    EXPECT_EQ(items[1], (RackItem{Kind::Filter, {3, 50, 0.71f, 0}, true}));
    EXPECT_EQ(items[2], (RackItem{Kind::Reverse, {}, true}));
    EXPECT_EQ(items[3], (RackItem{Kind::Echo, {350, 0.4f, 0.35f, 1}, false}));
    EXPECT_FALSE(read[0].preset_id);
}

// The name goes in as it is, without JSON escaping, so it must hold no quote or backslash. Zero
// items give an empty list, which is still a valid favourite.
std::string favourite_json(const std::string& name, std::size_t items) {
    std::string text = R"({"name": ")" + name + R"(", "items": [)";
    for (std::size_t i = 0; i < items; ++i) {
        text += std::string(i == 0 ? "" : ",") + R"({"fx": "invert", "values": []})";
    }
    return text + "]}";
}

// Too long a name or too many items shortens the entry but does not drop it: 203 characters become
// 200, and 65 items become 64.
TEST(FavouritesFile, TheLimitsHoldJustInsideAndCutJustOutside) {
    const std::string at_200(200, 'n');
    // Tells a limit in characters from one in bytes: a cut after 200 bytes would split the
    // two-byte letter and leave broken UTF-8.
    const std::string accented = std::string(199, 'n') + "é";  // 200 characters, 201 bytes
    auto read = favourites::parse("[" + favourite_json(at_200 + "xyz", 64) + "," +
                                  favourite_json(accented + "z", 65) + "]");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, at_200);
    EXPECT_EQ(read[0].items.size(), 64u);
    EXPECT_EQ(read[1].name, accented);
    EXPECT_EQ(read[1].items.size(), 64u);

    // 500 entries are read, bad ones counted; the 501st is not.
    std::string list = "[7";
    // The 7 holds the first place, so f1 to f499 fill the list up to 500 entries and 499
    // favourites come out. If only good entries counted towards the limit, "extra" would be read
    // as well and make 500.
    for (int i = 1; i < 500; ++i) {
        list += "," + favourite_json("f" + std::to_string(i), 0);
    }
    EXPECT_EQ(favourites::parse(list + "]").size(), 499u);
    EXPECT_EQ(favourites::parse(list + "," + favourite_json("extra", 0) + "]").size(), 499u);
    EXPECT_EQ(favourites::parse(list + "]").back().name, "f499");
}

// A file of exactly `size` bytes holding one favourite, padded with spaces.
std::string file_of(std::size_t size) {
    std::string text = "[" + GOOD + "]";
    // Spaces after the closing bracket leave the JSON valid, so size alone decides the outcome. A
    // size below the text's own length would cut the JSON short.
    text.resize(size, ' ');
    return text;
}

TEST(FavouritesFile, AFileOfOneMebibyteIsReadAndOneByteMoreIsNot) {
    DataFolder folder;
    base::testing_support::start_capturing_log();
    folder.write(file_of(favourites::FILE_LIMIT));
    EXPECT_EQ(names(favourites::load(folder.path)), std::vector<std::string>{"Voice"});
    EXPECT_TRUE(base::testing_support::take_captured_log().empty());

    folder.write(file_of(favourites::FILE_LIMIT + 1));
    // Nothing is read from a file over the limit, not even the favourite that stands complete at
    // its start.
    EXPECT_TRUE(favourites::load(folder.path).empty());
    // Relies on the capture going on after the first take; that one found nothing, so the single
    // line here comes from the second load.
    const auto logged = base::testing_support::take_captured_log();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, base::log::Level::Warn);
    EXPECT_EQ(logged[0].target, "sound_app::effects");
    EXPECT_EQ(logged[0].message, "the favourites file is too large; it was not read");
}

// Each of the three things in the file's place reads as an empty list without a log line, unlike a
// file that is too large.
TEST(FavouritesFile, MissingFilesFoldersAndFifosGiveNoFavourites) {
    DataFolder folder;
    base::testing_support::start_capturing_log();
    EXPECT_TRUE(favourites::load(folder.path).empty());
    fs::create_directory(folder.path / favourites::FILE_NAME);
    EXPECT_TRUE(favourites::load(folder.path).empty());
    // mkfifo fails when the path exists, so the folder has to go first.
    fs::remove(folder.path / favourites::FILE_NAME);
    // An ordinary open of a fifo for reading waits until a writer comes, so a load that opened it
    // would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((folder.path / favourites::FILE_NAME).c_str(), 0600), 0);
    EXPECT_TRUE(favourites::load(folder.path).empty());  // refused, never opened for reading
    EXPECT_TRUE(base::testing_support::take_captured_log().empty());
}

TEST(Favourites, TheStartupListIsThePresetsThenTheUsersInFileOrder) {
    DataFolder folder;
    folder.write("[" + favourite_json("Mine", 1) + "," + favourite_json("Also mine", 0) + "]");
    const auto list = favourites::startup_list(folder.path);
    // Six presets and two favourites from the file; the size is asserted because fixed places are
    // read below.
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(names(list),
              (std::vector<std::string>{"Podcast voice", "Clean up speech",
                                        "Loudness for podcasts (-16 LUFS)",
                                        "Loudness for radio and TV (-23 LUFS)", "Telephone voice",
                                        "Big room", "Mine", "Also mine"}));
    EXPECT_EQ(list[0].preset_id, "podcast_voice");
    EXPECT_EQ(list[5].preset_id, "big_room");
    EXPECT_FALSE(list[6].preset_id);
    // Without a data folder there is no file to read, and the presets alone make up the list.
    EXPECT_EQ(favourites::startup_list(std::nullopt).size(), 6u);
}

// Presets are picked by their place in the list, so a change of their order has to be followed
// here and in the test of the startup list. The second preset is compared by its first item only.
TEST(Favourites, ThePresetsHoldTheirTablesItems) {
    const auto presets = favourites::builtin_presets();
    const std::vector<float> speech_eq = {1, 80,   120, 0, 250,  -2, 1, 1500, 0,
                                          1, 4000, 2,   1, 8000, 0,  0, 16000};
    EXPECT_EQ(presets[0].items,
              (std::vector<RackItem>{{Kind::Hum, {0, 6, 30}, true},
                                     {Kind::Clicks, {5}, true},
                                     {Kind::Equalizer, speech_eq, true},
                                     {Kind::Compressor, {-24, 3, 10, 150, 6, 0}, true},
                                     {Kind::DeEsser, {6000, -30, 10}, true},
                                     {Kind::MatchLoudness, {-16, -1}, true}}));
    EXPECT_EQ(presets[1].items.front(), (RackItem{Kind::AdaptiveNoise, {15, 1.5f, 0.5f}, true}));
    EXPECT_EQ(presets[3].items, (std::vector<RackItem>{{Kind::MatchLoudness, {-23, -1}, true}}));
    EXPECT_EQ(presets[4].items, (std::vector<RackItem>{{Kind::Equalizer,
                                                        {1, 400, 120, 0, 300, 0, 1, 1500, 6, 1,
                                                         5000, 0, 1, 8000, 0, 1, 3200},
                                                        true},
                                                       {Kind::Distortion, {8, 3000, 0.6f}, true}}));
    EXPECT_EQ(presets[5].items,
              (std::vector<RackItem>{{Kind::Reverb, {0.9f, 0.3f, 20, 1, 0.35f, 1}, true}}));
}

}  // namespace
}  // namespace sound_app::editor

namespace sound_app::editor {
namespace {

// Reads byte by byte, so white space is kept; the empty braces stand for the end of the stream. A
// file that cannot be opened gives an empty string.
std::string file_text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(FavouritesSave, OnlyTheUsersFavouritesAreWrittenAndReadBack) {
    DataFolder folder;
    std::vector<Favourite> list = favourites::builtin_presets();
    // With presets alone there is nothing of the user's to write, yet the save succeeds and leaves
    // a file with an empty list.
    ASSERT_TRUE(favourites::save(folder.path, list));
    EXPECT_EQ(file_text_of(folder.path / favourites::FILE_NAME), "{\n  \"favourites\": []\n}");

    list.push_back({.name = "Warm \"voice\"",
                    .items = {{.fx = Kind::Amplify, .values = {-16.0f}, .on = false},
                              {.fx = Kind::Reverse, .values = {}, .on = true}},
                    .preset_id = std::nullopt});
    ASSERT_TRUE(favourites::save(folder.path, list));
    // The whole text is compared, so key order, indentation, "-16.0" with its decimal, "[]" on one
    // line and the missing final newline are all part of the expected form.
    EXPECT_EQ(file_text_of(folder.path / favourites::FILE_NAME), R"({
  "favourites": [
    {
      "name": "Warm \"voice\"",
      "items": [
        {
          "fx": "amplify",
          "values": [
            -16.0
          ],
          "on": false
        },
        {
          "fx": "reverse",
          "values": [],
          "on": true
        }
      ]
    }
  ]
})");
    // The last entry is the only one without a preset id, so the loaded list must equal just that
    // one.
    EXPECT_EQ(favourites::load(folder.path), std::vector<Favourite>(list.end() - 1, list.end()));
}

// JSON has no number for infinity, and an entry with a null value is skipped on reading, so saving
// such a value as null would lose the whole favourite.
TEST(FavouritesSave, AValueThatIsNotFiniteIsSavedAsItsDefaultSoTheEntryStays) {
    DataFolder folder;
    const std::vector<Favourite> list = {
        {.name = "Odd",
         .items = {{.fx = Kind::Amplify,
                    .values = {std::numeric_limits<float>::infinity()},
                    .on = true}},
         .preset_id = std::nullopt}};
    ASSERT_TRUE(favourites::save(folder.path, list));
    const auto loaded = favourites::load(folder.path);
    ASSERT_EQ(loaded.size(), 1u);
    // Normalizing an item without values fills in the defaults, so the expectation names no number
    // of its own.
    EXPECT_EQ(loaded[0].items[0],
              effects::normalized({.fx = Kind::Amplify, .values = {}, .on = true}));
}

TEST(FavouritesSave, AFolderOrAReadOnlyFileInThePlaceIsRefusedAndKept) {
    DataFolder folder;
    const std::vector<Favourite> list = {{.name = "Mine",
                                          .items = {{.fx = Kind::Invert, .values = {}, .on = true}},
                                          .preset_id = std::nullopt}};
    fs::create_directory(folder.path / favourites::FILE_NAME);
    auto refused = favourites::save(folder.path, list);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the target is a folder");
    // Removing a folder this way works only while it is empty, so this also shows that the refused
    // save put nothing into it.
    fs::remove(folder.path / favourites::FILE_NAME);
    folder.write(GOOD);
    // Replaces all permission bits, leaving only reading by the owner. The folder stays writable,
    // so DataFolder can still remove the file at the end.
    fs::permissions(folder.path / favourites::FILE_NAME, fs::perms::owner_read);
    refused = favourites::save(folder.path, list);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the file is read-only");
    EXPECT_EQ(file_text_of(folder.path / favourites::FILE_NAME), GOOD);
}

// A file the start did not read whole is kept as "favourites.json.bak"
// before the first save writes over it; one read whole is not.
struct UnreadCase {
    const char* name;
    std::string text;
    bool kept;
};

class FavouritesUnread : public ::testing::TestWithParam<UnreadCase> {};

// Loads, saves and looks for the copy, then does the same once more on the file the save wrote.
// That second round must make no copy in any case.
TEST_P(FavouritesUnread, AFileNotReadWholeIsKeptBesideBeforeItIsWrittenOver) {
    const UnreadCase& c = GetParam();
    DataFolder folder;
    folder.write(c.text);
    const fs::path kept = folder.path / "favourites.json.bak";
    // Has to exist before the load and both saves, since the count at the end covers all of them.
    base::testing_support::CapturedLog log;
    // What was read, written back as a deletion would.
    const std::vector<Favourite> list = favourites::load(folder.path);
    ASSERT_TRUE(favourites::save(folder.path, list));
    EXPECT_EQ(fs::exists(kept), c.kept);
    if (c.kept) {
        // Nothing is read in the cases NotJson and TooLarge, so the save writes an empty list and
        // this copy is then the only place that still holds the user's text.
        EXPECT_EQ(file_text_of(kept), c.text);
        // Takes the first copy away, so that one found after the second save could only come from
        // that save.
        fs::remove(kept);
    }
    EXPECT_TRUE(favourites::load(folder.path) == list);
    ASSERT_TRUE(favourites::save(folder.path, list));
    EXPECT_FALSE(fs::exists(kept)) << "a file written by the save is read whole";
    const auto lines = log.lines();
    // Counts this one line rather than all lines, because loading a file that is too large logs a
    // warning of its own.
    EXPECT_EQ(std::ranges::count(lines,
                                 "WARN sound_app::effects the favourites file was not "
                                 "read whole; it was kept as favourites.json.bak"),
              c.kept ? 1 : 0);
}

// Every entry is good, so only their number, one past the 500 that are read, makes the reading
// incomplete.
std::string too_many_entries() {
    std::string text = "[";
    for (int i = 0; i < 501; ++i) {
        text += (i == 0 ? "" : ",") + GOOD;
    }
    return text + "]";
}

// TooLarge adds a mebibyte of spaces to valid JSON, so it fails by size and not by its text. The
// case names become part of the test names and must be unique, made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    FavouritesSave, FavouritesUnread,
    ::testing::Values(UnreadCase{"ReadWhole", "{\"favourites\": [" + GOOD + "]}", false},
                      UnreadCase{"NotJson", "{\"favourites\": [" + GOOD, true},
                      UnreadCase{"AnEntryLeftOut", "[" + GOOD + R"(, {"name": 7}])", true},
                      UnreadCase{"PastFiveHundredEntries", too_many_entries(), true},
                      UnreadCase{"TooLarge", "[" + GOOD + "]" + std::string(1048576, ' '), true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sound_app::editor
