/*
 * Checks how a stored choice and the system's reported appearance together decide the pack's theme
 * and the palette, and how the simple or advanced mode tells its observers about changes. Each
 * test builds its own TestApp, so the globals start fresh and no choice leaks into the next test.
 * The order of calls inside a test matters, since set_appearance and follow_system both act on the
 * state the earlier calls left behind.
 */
#include <gtest/gtest.h>

#include "app/ui/components/palette/appearance.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/pack/theme.hpp"
#include "framework/testing/test_app.hpp"

namespace ui::appearance {
namespace {

using fw::testing::TestApp;

TEST(Appearance, ChoosesThePacksThemeAndThePalette) {
    TestApp app;
    app.set_system_appearance(fw::Appearance::Dark);
    set_appearance(settings::Appearance::System, app);
    EXPECT_TRUE(fw::pack::Theme::of(app).is_dark());
    // Addresses are compared, not colours: current() has to hand out the shared dark palette
    // object itself.
    EXPECT_EQ(&ui::palette::current(app), &ui::palette::dark());
    set_appearance(settings::Appearance::Light, app);
    EXPECT_FALSE(fw::pack::Theme::of(app).is_dark());
    EXPECT_EQ(&ui::palette::current(app), &ui::palette::light());
    // A fixed choice ignores the system.
    follow_system(fw::Appearance::Dark, app);
    EXPECT_FALSE(fw::pack::Theme::of(app).is_dark());
    set_appearance(settings::Appearance::System, app);
    follow_system(fw::Appearance::Light, app);
    EXPECT_FALSE(fw::pack::Theme::of(app).is_dark());
    follow_system(fw::Appearance::Dark, app);
    EXPECT_TRUE(fw::pack::Theme::of(app).is_dark());
}

TEST(Appearance, WithoutAChoiceFollowsTheSystem) {
    TestApp app;
    follow_system(fw::Appearance::Dark, app);
    EXPECT_TRUE(fw::pack::Theme::of(app).is_dark());
}

TEST(Mode, SettingTheSameModeNotifiesNobody) {
    TestApp app;
    EXPECT_EQ(appearance::current_mode(app), settings::Mode::Simple);
    int notified = 0;
    appearance::set_mode(settings::Mode::Advanced, app);
    // Subscribed after the first switch to Advanced, so the count covers only the two calls below.
    auto subscription = app.observe_global<settings::Mode>([&](fw::App&) { ++notified; });
    appearance::set_mode(settings::Mode::Advanced, app);
    EXPECT_EQ(notified, 0);
    appearance::set_mode(settings::Mode::Simple, app);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(appearance::current_mode(app), settings::Mode::Simple);
}

}  // namespace
}  // namespace ui::appearance
