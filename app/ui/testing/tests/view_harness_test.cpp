// The harness itself: a view over a fake state draws again when the state
// changes, the program's look is in force, and a harness can borrow the app
// a fixture already holds.
#include <gtest/gtest.h>

#include <string>

#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace ui::testing {
namespace {

TEST(ViewHarness, AViewOverAFakeStateDrawsAgainWhenTheStateChanges) {
    ViewHarness harness;
    const Fake<std::string> title = harness.fake<std::string>("Untitled");
    auto window = harness.open({200, 100}, [title](fw::Window& w, fw::App& a) {
        return fw::div().id("title").child(title.read(w, a));
    });
    EXPECT_EQ(window.find("title").text(), "Untitled");
    title.set(harness.app(), "Interview");
    EXPECT_EQ(window.find("title").text(), "Interview");
}

TEST(ViewHarness, ThemesSwitchTheProgramsPalette) {
    ViewHarness harness;
    EXPECT_FALSE(ui::palette::current(harness.app()).dark);
    harness.set_theme(Theme::Dark);
    EXPECT_TRUE(ui::palette::current(harness.app()).dark);
    EXPECT_EQ(theme_name(Theme::Dark), "dark");
}

TEST(ViewHarness, BorrowsAnAppAFixtureHolds) {
    TestApp app;
    ViewHarness harness(app);
    EXPECT_EQ(&harness.app(), &app);
    auto window = harness.open({200, 100}, [](fw::Window&, fw::App&) {
        return fw::div().id("box").size(20).role(fw::Role::Button).a11y_name("Box");
    });
    EXPECT_EQ(access_node(window, {"box"}).a11y.name, "Box");
}

}  // namespace
}  // namespace ui::testing
