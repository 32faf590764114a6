#include "app/preferences/startup_state.hpp"

#include <gtest/gtest.h>

#include "app/preferences/tests/folder.hpp"

namespace settings {
namespace {

using settings::testing::Folder;

TEST(StartupState, WithoutADataFolderEverythingIsDefault) {
    const StartupState state = load_state(std::nullopt);
    EXPECT_EQ(state.preferences, Preferences{});
    EXPECT_TRUE(state.recent.paths.empty());
    EXPECT_FALSE(state.window);
}

TEST(StartupState, WindowBoundsAreKeptOnlyWholeAndOfAUsableSize) {
    const std::pair<const char*, bool> cases[] = {
        {R"({"x": 10, "y": 20, "width": 600, "height": 440, "maximized": false})", true},
        {R"({"x": -1500, "y": 0.5, "width": 20000, "height": 20000, "maximized": true})", true},
        {R"([1, 2, 800, 600, true])", true},
        {R"({"x": 10, "y": 20, "width": 599, "height": 440, "maximized": false})", false},
        {R"({"x": 10, "y": 20, "width": 600, "height": 439, "maximized": false})", false},
        {R"({"x": 10, "y": 20, "width": 20001, "height": 500, "maximized": false})", false},
        {R"({"x": 10, "y": 20, "width": 800, "height": 600})", false},
        {R"({"x": 10, "y": 20, "width": 800, "height": 600, "maximized": 1})", false},
        {R"({"x": 1e39, "y": 20, "width": 800, "height": 600, "maximized": false})", false},
        {R"({"x": 1, "x": 1, "y": 2, "width": 800, "height": 600, "maximized": false})", false},
        {R"([1, 2, 800, 600])", false},
        {R"({"x": 1, "y": 2, "width": 800, "height": 600, "maximized": false} 0)", false},
    };
    for (const auto& [text, kept] : cases) {
        EXPECT_EQ(parse_window_state(text).has_value(), kept) << text;
    }
    EXPECT_EQ(
        parse_window_state(R"({"maximized": true, "height": 600, "width": 800, "y": 2, "x": 1})"),
        (WindowState{1, 2, 800, 600, true}));
}

TEST(StartupState, EachFileFallsBackOnItsOwn) {
    Folder folder;
    folder.write("recent.json", "{ not json");
    folder.write("window.json",
                 R"({"x": 1, "y": 2, "width": 800, "height": 600, "maximized": false})");
    folder.write("preferences.json", R"({"recent_limit": 50, "tempo": 90})");
    const StartupState state = load_state(folder.path());
    EXPECT_TRUE(state.recent.paths.empty());
    ASSERT_TRUE(state.window);
    EXPECT_EQ(state.preferences.shell.recent_limit, 20u);
    EXPECT_EQ(state.preferences.tempo, 90);
    folder.write("preferences.json", R"({"recent_limit": 0})");
    folder.write("recent.json", R"({"paths": ["/b", "/a", "/b"]})");
    const StartupState next = load_state(folder.path());
    EXPECT_EQ(next.preferences.shell.recent_limit, 0u);
    EXPECT_EQ(next.recent.paths, (std::vector<std::filesystem::path>{"/b", "/a"}));
    folder.write("preferences.json", R"({"tempo": 90} extra)");
    EXPECT_EQ(load_state(folder.path()).preferences, Preferences{});
}

}  // namespace
}  // namespace settings
