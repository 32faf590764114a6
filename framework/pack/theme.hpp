#pragma once

#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/app.hpp"
#include "framework/view/color.hpp"

namespace fw::pack {

enum class ThemeMode : std::uint8_t { Light, Dark };

// A ("key", "#hex") pair that changes one colour of a theme.
using ThemeOverride = std::pair<std::string, std::string>;

// One theme: its name and a colour for every key the pack knows.
class ThemeConfig {
public:
    // The pack's own light or dark theme.
    static ThemeConfig default_for(ThemeMode mode);

    const std::string& name() const { return name_; }
    ThemeMode mode() const { return mode_; }
    // A key the pack does not know is a programming error.
    Hsla color(std::string_view key) const;
    // The theme with the overrides applied in order. An unknown key or a
    // colour that is not "#rgb", "#rrggbb" or "#rrggbbaa" fails with a text
    // naming it, and nothing is applied.
    std::expected<ThemeConfig, std::string> extended(std::span<const ThemeOverride> overrides,
                                                     std::string name) const;

private:
    ThemeConfig(std::string name, ThemeMode mode) : name_(std::move(name)), mode_(mode) {}

    std::string name_;
    ThemeMode mode_;
    std::map<std::string, Hsla, std::less<>> colors_;
};

// Every key a theme has, in the order of the pack's table.
std::vector<std::string_view> theme_keys();

// The app's themes: a light and a dark one, and which is in force. An App
// global; `Theme::of(app)` makes it with the pack's defaults on first use.
class Theme {
public:
    static Theme& of(App& app);

    const ThemeConfig& current() const { return mode_ == ThemeMode::Dark ? dark_ : light_; }
    bool is_dark() const { return mode_ == ThemeMode::Dark; }
    ThemeMode mode() const { return mode_; }
    Hsla color(std::string_view key) const { return current().color(key); }

    // Installs the two themes (start-up merges its overrides first); every
    // window draws again.
    static void set_themes(App& app, ThemeConfig light, ThemeConfig dark);
    // Switches between the light and dark theme; every window draws again.
    static void set_mode(App& app, ThemeMode mode);

private:
    ThemeConfig light_ = ThemeConfig::default_for(ThemeMode::Light);
    ThemeConfig dark_ = ThemeConfig::default_for(ThemeMode::Dark);
    ThemeMode mode_ = ThemeMode::Light;
};

// A colour of the theme in force.
inline Hsla theme_color(App& app, std::string_view key) {
    return Theme::of(app).color(key);
}

}  // namespace fw::pack
