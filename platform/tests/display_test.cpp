// Whether the environment names a display the window can open on.

#include "platform/display.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/testing/environment/environment.hpp"

namespace platform {
namespace {

TEST(Display, TheEnvironmentNamesADisplayOrAPlatformThatNeedsNone) {
    // std::nullopt leaves a variable unset and "" sets it to nothing; both count as no display. In
    // the platform list, separated by ";", one usable name is enough: "wayland;xcb" passes with
    // ":1" through xcb. Text after ":" is an argument, so "offscreen:fontengine=freetype" counts
    // as offscreen.
    const struct {
        std::optional<std::string> display;
        std::optional<std::string> wayland;
        std::optional<std::string> platform;
        bool available;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, false},
        {":0", std::nullopt, std::nullopt, true},
        {std::nullopt, "wayland-0", std::nullopt, true},
        {"", "", std::nullopt, false},
        {std::nullopt, std::nullopt, "offscreen", true},
        {std::nullopt, std::nullopt, "offscreen:fontengine=freetype", true},
        {std::nullopt, std::nullopt, "", false},
        // Platforms that talk to a display server need theirs.
        {std::nullopt, std::nullopt, "xcb", false},
        {":1", std::nullopt, "xcb", true},
        {":1", std::nullopt, "wayland", false},
        {std::nullopt, "wayland-0", "wayland-egl", true},
        {std::nullopt, std::nullopt, "wayland;xcb", false},
        {":1", std::nullopt, "wayland;xcb", true},
        {std::nullopt, std::nullopt, "xcb;offscreen", true},
    };
    // Each row sets or unsets all three variables, so neither the row before nor the environment
    // of the test run can decide its result.
    for (const auto& c : cases) {
        base::testing_support::EnvironmentChanges environment;
        const auto put = [&](const char* name, const std::optional<std::string>& value) {
            if (value) {
                environment.set(name, *value);
            } else {
                environment.unset(name);
            }
        };
        put("DISPLAY", c.display);
        put("WAYLAND_DISPLAY", c.wayland);
        put("QT_QPA_PLATFORM", c.platform);
        // The message spells out the row's values, as the rows share this one line, and EXPECT
        // lets the remaining rows run after a failure.
        EXPECT_EQ(display_available(), c.available)
            << c.display.value_or("(unset)") << " " << c.wayland.value_or("(unset)") << " "
            << c.platform.value_or("(unset)");
    }
}

}  // namespace
}  // namespace platform
