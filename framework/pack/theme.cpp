/*
 * Holds the pack's built-in colours in one table and builds the themes from it. A default theme
 * starts with a colour for each table key, and overriding works on a copy and may change existing
 * keys but not add any, so themes derived this way keep the same key set. The app-wide pair of
 * themes is a global made on first use, and colour lookups go through the theme of the mode in
 * force. Changing the pair or the mode also refreshes the windows, since what they have drawn used
 * the old colours.
 */
#include "framework/pack/theme.hpp"

#include "framework/core/error.hpp"

namespace fw::pack {
namespace {

// The pack's colours: key, light, dark. Readers, the override check and the
// tests all take the keys from here.
struct ThemeEntry {
    std::string_view key;
    std::string_view light;
    std::string_view dark;
};

// A colour looked up anywhere must have a row here, since a missing key is fatal in
// ThemeConfig::color. Both columns must be filled, as each feeds one default theme.
constexpr ThemeEntry THEME_TABLE[] = {
    {"background", "#ffffff", "#09090b"},
    {"foreground", "#09090b", "#fafafa"},
    {"border", "#e4e4e7", "#27272a"},
    {"muted.background", "#f4f4f5", "#27272a"},
    {"muted.foreground", "#71717a", "#a1a1aa"},
    {"accent.background", "#f4f4f5", "#27272a"},
    {"accent.foreground", "#18181b", "#fafafa"},
    {"secondary.background", "#f4f4f5", "#27272a"},
    {"secondary.foreground", "#18181b", "#fafafa"},
    {"secondary.hover.background", "#e4e4e7", "#3f3f46"},
    {"secondary.active.background", "#d4d4d8", "#52525b"},
    {"popover.background", "#ffffff", "#18181b"},
    {"popover.foreground", "#09090b", "#fafafa"},
    {"overlay", "#00000066", "#000000a6"},
    {"ring", "#3b82f6", "#60a5fa"},
    {"caret", "#09090b", "#fafafa"},
    {"selection.background", "#3b82f64d", "#60a5fa59"},
    {"input.border", "#d4d4d8", "#3f3f46"},
    {"input.background", "#ffffff", "#09090b"},
    {"primary.background", "#18181b", "#fafafa"},
    {"primary.hover.background", "#27272a", "#e4e4e7"},
    {"primary.active.background", "#3f3f46", "#d4d4d8"},
    {"primary.foreground", "#fafafa", "#18181b"},
    {"success.background", "#16a34a", "#22c55e"},
    {"success.foreground", "#ffffff", "#052e16"},
    {"danger.background", "#dc2626", "#dc2626"},
    {"danger.foreground", "#ffffff", "#ffffff"},
    {"danger.hover.background", "#b91c1c", "#ef4444"},
    {"danger.active.background", "#991b1b", "#b91c1c"},
    {"button.danger.background", "#dc2626", "#dc2626"},
    {"button.danger.foreground", "#ffffff", "#ffffff"},
    {"button.danger.hover.background", "#b91c1c", "#ef4444"},
    {"button.danger.active.background", "#991b1b", "#b91c1c"},
    {"switch.background", "#d4d4d8", "#3f3f46"},
    {"title_bar.background", "#f4f4f5", "#18181b"},
    {"title_bar.border", "#e4e4e7", "#27272a"},
    {"sidebar.background", "#fafafa", "#18181b"},
    {"sidebar.border", "#e4e4e7", "#27272a"},
    {"sidebar.foreground", "#09090b", "#fafafa"},
    {"sidebar.accent.background", "#f4f4f5", "#27272a"},
};

}  // namespace

// The views point at string literals, so they stay valid after the vector is gone.
std::vector<std::string_view> theme_keys() {
    std::vector<std::string_view> keys;
    for (const ThemeEntry& entry : THEME_TABLE) {
        keys.push_back(entry.key);
    }
    return keys;
}

ThemeConfig ThemeConfig::default_for(ThemeMode mode) {
    ThemeConfig config(mode == ThemeMode::Dark ? "Default Dark" : "Default Light", mode);
    for (const ThemeEntry& entry : THEME_TABLE) {
        // emplace keeps the first entry, so a key listed twice in the table would take its colour
        // from the earlier row.
        config.colors_.emplace(std::string(entry.key),
                               hex(mode == ThemeMode::Dark ? entry.dark : entry.light));
    }
    return config;
}

Hsla ThemeConfig::color(std::string_view key) const {
    auto found = colors_.find(key);
    if (found == colors_.end()) {
        FW_FATAL("the theme has no colour \"" + std::string(key) + "\"");
    }
    return found->second;
}

std::expected<ThemeConfig, std::string> ThemeConfig::extended(
    std::span<const ThemeOverride> overrides, std::string name) const {
    // Work happens on a copy that keeps this theme's mode. A failure part way returns an error and
    // drops the copy, so this theme is untouched.
    ThemeConfig out = *this;
    out.name_ = std::move(name);
    for (const auto& [key, text] : overrides) {
        auto found = out.colors_.find(key);
        if (found == out.colors_.end()) {
            // The key comes from the caller and may be of any length, so the message quotes at
            // most 64 characters of it.
            return std::unexpected("unknown theme key \"" + key.substr(0, 64) + "\"");
        }
        // The lengths count the "#": "#fff" is 4, "#dc2626" is 7 and "#00000066" is 9. Other
        // lengths are refused before parse_hex sees them.
        std::optional<Hsla> color = text.size() == 4 || text.size() == 7 || text.size() == 9
                                        ? parse_hex(text)
                                        : std::nullopt;
        if (!color) {
            return std::unexpected("theme key \"" + key + "\" has no colour \"" +
                                   text.substr(0, 16) + "\"");
        }
        // A key given twice ends with its last colour, as the overrides run in order.
        found->second = *color;
    }
    return out;
}

Theme& Theme::of(App& app) {
    if (Theme* theme = app.try_global<Theme>()) {
        return *theme;
    }
    app.set_global(Theme{});
    return app.global<Theme>();
}

void Theme::set_themes(App& app, ThemeConfig light, ThemeConfig dark) {
    // current() picks a slot by the global's mode and does not look at the theme's own, so a
    // swapped pair would show dark colours in light mode.
    if (light.mode() != ThemeMode::Light || dark.mode() != ThemeMode::Dark) {
        FW_FATAL("set_themes takes a light theme, then a dark one");
    }
    Theme& theme = of(app);
    theme.light_ = std::move(light);
    theme.dark_ = std::move(dark);
    app.refresh_windows();
}

void Theme::set_mode(App& app, ThemeMode mode) {
    of(app).mode_ = mode;
    app.refresh_windows();
}

}  // namespace fw::pack
