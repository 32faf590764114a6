#pragma once
// The side bar's navigation items and the headers of the start screen's
// pages and sections.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/start/look.hpp"

namespace shell::home {

enum class Tab : std::uint8_t { Home, Templates, Samples, Learn };

// What every navigation item of one frame shares.
struct NavContext {
    Tab current;
    bool searching;
    // The start screen's tab switch.
    std::function<void(Tab, fw::Window&, fw::App&)> switch_to;
    Look look;
};

// The item of `tab`: selected while it is the current tab and nothing is
// searched; its badge shows `count` when there is one.
fw::AnyElement nav_item(const NavContext& context, Tab tab, std::string_view icon,
                        std::string label, std::optional<std::size_t> count, fw::Window& window);

// A side-bar item's name in the room the row leaves it, fitted to it, in
// 13 px type of `weight`.
fw::Div side_label(const std::string& label, std::uint16_t weight, const Look& look);

// A tab page's title and subtitle, with an optional element at the end that
// wraps below the texts when the page is narrow.
fw::AnyElement page_header(const Look& look, std::string title, std::string subtitle,
                           std::optional<fw::AnyElement> trailing);

// A section's title row with its trailing elements at the far end.
fw::Div section_header(std::string title, std::vector<fw::AnyElement> trailing, const Look& look);

}  // namespace shell::home
