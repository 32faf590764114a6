/*
 * Checks the asset source that answers for the program's own icons and, behind them, the pack's,
 * by loading paths, listing prefixes and inspecting the set of own icons. The static own_icon
 * functions give the program's part alone, which lets a test tell which of the two sets an icon
 * came from.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/ui/components/assets/assets.hpp"

namespace ui::assets {
namespace {

TEST(Assets, ServesOwnIconsThenThePacks) {
    const Assets source;
    const auto play = source.load("icons/play.svg");
    ASSERT_TRUE(play.has_value());
    // The same text from both calls shows that load() took the program's own icon.
    EXPECT_EQ(*play, *Assets::own_icon("icons/play.svg"));
    EXPECT_NE(play->find("stroke=\"currentColor\""), std::string::npos);
    EXPECT_NE(play->find("viewBox=\"0 0 24 24\""), std::string::npos);
    EXPECT_EQ(play->find("<!--"), std::string::npos);
    // The pack's own icon, not one of the program's.
    EXPECT_FALSE(Assets::own_icon("icons/chevron-left.svg").has_value());
    EXPECT_TRUE(source.load("icons/chevron-left.svg").has_value());
    EXPECT_FALSE(source.load("icons/no-such-icon.svg").has_value());
    // Paths match exactly: a capital letter or a trailing space finds nothing.
    EXPECT_FALSE(source.load("icons/Play.svg").has_value());
    EXPECT_FALSE(source.load("icons/play.svg ").has_value());
    EXPECT_FALSE(source.load("").has_value());
}

TEST(Assets, ListsByPrefix) {
    const Assets source;
    EXPECT_EQ(source.list("icons/zoom"),
              (std::vector<std::string>{"icons/zoom-in.svg", "icons/zoom-out.svg"}));
    // The empty prefix lists all paths, own and pack alike.
    const std::vector<std::string> all = source.list("");
    const std::set<std::string> unique(all.begin(), all.end());
    // A set drops repeats, so equal sizes mean that no path is listed twice.
    EXPECT_EQ(unique.size(), all.size());
    for (const std::string_view path : Assets::own_icon_paths()) {
        EXPECT_TRUE(unique.contains(std::string(path))) << path;
    }
    EXPECT_TRUE(unique.contains("icons/window-close.svg"));
}

TEST(Assets, HoldBothSetsOnce) {
    const std::vector<std::string_view> paths = Assets::own_icon_paths();
    const std::set<std::string_view> unique(paths.begin(), paths.end());
    EXPECT_EQ(unique.size(), paths.size());
    // 52 editor icons and 24 shell icons, three of them shared, the learn
    // panel's book and check, and the start screen's three.
    EXPECT_EQ(paths.size(), 79u);
    for (const char* shared : {"icons/house.svg", "icons/sliders-horizontal.svg", "icons/x.svg"}) {
        EXPECT_TRUE(unique.contains(shared)) << shared;
    }
}

}  // namespace
}  // namespace ui::assets
