#include "app/preferences/preferences.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/preferences/tests/folder.hpp"

namespace settings {
namespace {

using settings::Appearance;

// Every field away from its default.
Preferences all_changed() {
    Preferences p;
    p.shell = {.appearance = Appearance::Dark,
               .language = 4,
               .on_launch = OnLaunch::LastDocument,
               .recent_limit = 3,
               .check_updates = false,
               .recent_colors = {Rgb{1, 2, 3}, std::nullopt, Rgb{255, 0, 128}, std::nullopt,
                                 std::nullopt, Rgb{0, 0, 0}},
               .mode = Mode::Advanced,
               .welcomed = true,
               .reduce_motion = true,
               .show_guides = false};
    p.output = 18446744073709551615u;
    p.input = 7;
    p.sample_rate = 96000;
    p.stereo = false;
    p.loudness = LoudnessPreset::Audiobook;
    p.snap = false;
    p.ripple = true;
    p.loop_playback = true;
    p.backup_on_save = true;
    p.spectrum = true;
    p.metronome = true;
    p.tempo = 65535;
    p.beats_per_bar = 7;
    p.count_in = 2;
    p.monitor = true;
    return p;
}

TEST(PreferencesFile, TheDefaultsAreWrittenAsTheseBytes) {
    EXPECT_EQ(file_text(Preferences{}), R"({
  "appearance": "system",
  "language": null,
  "on_launch": "start_screen",
  "recent_limit": 10,
  "check_updates": true,
  "recent_colors": [
    null,
    null,
    null,
    null,
    null,
    null
  ],
  "advanced": false,
  "welcomed": false,
  "reduce_motion": false,
  "show_guides": true,
  "output": null,
  "input": null,
  "sample_rate": 48000,
  "stereo": true,
  "loudness": "Podcast",
  "snap": true,
  "ripple": false,
  "loop_playback": false,
  "backup_on_save": false,
  "spectrum": false,
  "metronome": false,
  "tempo": 120,
  "beats_per_bar": 4,
  "count_in": 0,
  "monitor": false
})");
}

TEST(PreferencesFile, EveryFieldRoundTrips) {
    for (const Preferences& p : {Preferences{}, all_changed()}) {
        auto read = parse_preferences(file_text(p));
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(*read, p);
    }
}

TEST(PreferencesFile, TheShellFormWritesTheLastFourOnlyAwayFromTheirDefaults) {
    EXPECT_EQ(shell_file_text(ShellPreferences{}), R"({
  "appearance": "system",
  "language": null,
  "on_launch": "start_screen",
  "recent_limit": 10,
  "check_updates": true,
  "recent_colors": [
    null,
    null,
    null,
    null,
    null,
    null
  ]
})");
    ShellPreferences changed;
    changed.mode = Mode::Advanced;
    changed.welcomed = true;
    changed.reduce_motion = true;
    changed.show_guides = false;
    const std::string text = shell_file_text(changed);
    EXPECT_TRUE(text.ends_with(R"(
  "mode": "advanced",
  "welcomed": true,
  "reduce_motion": true,
  "show_guides": false
})")) << text;
}

struct ReadCase {
    const char* name;
    std::string text;
    // None: the whole read fails.
    std::optional<Preferences> read;
};

Preferences with(auto change) {
    Preferences p;
    change(p);
    return p;
}

// An array form of `count` values, each `true`: wrong for "appearance", and
// one too many at 26.
std::string array_of_values(int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        text += i == 0 ? "true" : ", true";
    }
    return text + "]";
}

TEST(PreferencesFile, TheReaderIsStrict) {
    const std::vector<ReadCase> cases = {
        {"one key", R"({"tempo": 90})", with([](Preferences& p) { p.tempo = 90; })},
        {"unknown keys skipped", R"({"mode": "advanced", "junk": [1, {"a": []}]})", Preferences{}},
        {"language null", R"({"language": null})", Preferences{}},
        {"language code", R"({"language": "ro"})",
         with([](Preferences& p) { p.shell.language = 6; })},
        {"language unknown", R"({"language": "xx"})", std::nullopt},
        {"enum as object", R"({"loudness": {"Broadcast": null}})",
         with([](Preferences& p) { p.loudness = LoudnessPreset::Broadcast; })},
        {"enum unknown", R"({"appearance": "blue"})", std::nullopt},
        {"five colours", R"({"recent_colors": [null, null, null, null, null]})", std::nullopt},
        {"two components", R"({"recent_colors": [[1, 2], null, null, null, null, null]})",
         std::nullopt},
        {"component over 255", R"({"recent_colors": [[1, 2, 256], null, null, null, null, null]})",
         std::nullopt},
        {"beats over 8 bits", R"({"beats_per_bar": 300})", std::nullopt},
        {"tempo over 16 bits", R"({"tempo": 65536})", std::nullopt},
        {"negative limit", R"({"recent_limit": -1})", std::nullopt},
        {"fraction", R"({"sample_rate": 44100.5})", std::nullopt},
        {"bool as number", R"({"snap": 1})", std::nullopt},
        {"repeated key", R"({"snap": true, "snap": false})", std::nullopt},
        {"trailing text", R"({"snap": true} x)", std::nullopt},
        {"truncated", R"({"snap": tr)", std::nullopt},
        {"empty", "", std::nullopt},
        // As an editor may save it: the mark says nothing about the values.
        {"byte order mark", "\xEF\xBB\xBF{\"snap\": false}",
         with([](Preferences& p) { p.snap = false; })},
        {"NUL", std::string("{\"snap\": true}\0", 15), std::nullopt},
        {"a string", R"("preferences")", std::nullopt},
        {"array form", R"(["dark", "de"])", with([](Preferences& p) {
             p.shell.appearance = Appearance::Dark;
             p.shell.language = 1;
         })},
        {"array of 26 values", array_of_values(26), std::nullopt},
        {"array of 25 values", array_of_values(25), std::nullopt},
    };
    for (const ReadCase& c : cases) {
        auto read = parse_preferences(c.text);
        if (c.read) {
            ASSERT_TRUE(read) << c.name << ": " << read.error().message;
            EXPECT_EQ(*read, *c.read) << c.name;
        } else {
            EXPECT_FALSE(read) << c.name;
        }
    }
}

TEST(PreferencesFile, AFileOverTheLimitOrNotARegularFileIsNotRead) {
    testing::Folder folder;
    const auto path = folder.path() / PREFERENCES_FILE_NAME;
    // A gigabyte that takes no disk: refused from its size alone.
    folder.write(PREFERENCES_FILE_NAME, "");
    ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 30), 0);
    auto huge = read_preferences(folder.path());
    ASSERT_FALSE(huge);
    EXPECT_NE(huge.error().find("over a limit"), std::string::npos) << huge.error();
    std::filesystem::remove(path);
    // A FIFO nobody writes would block a reader for ever.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(read_preferences(folder.path()));
}

}  // namespace
}  // namespace settings
