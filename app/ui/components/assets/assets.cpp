/*
 * Serves assets from two sources, the program's own icon table and the pack. Loading tries the
 * table first, so its icon wins where both know a path, while listing merges the two and names
 * such a path once.
 */
#include "app/ui/components/assets/assets.hpp"

#include <algorithm>

namespace ui::assets {

namespace {

std::span<const std::pair<std::string_view, std::string_view>> icons() {
    return {detail::OWN_ICONS, detail::OWN_ICON_COUNT};
}

}  // namespace

std::optional<std::string_view> Assets::own_icon(std::string_view path) {
    for (const auto& [icon_path, svg] : icons()) {
        if (icon_path == path) {
            return svg;
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> Assets::own_icon_paths() {
    std::vector<std::string_view> paths;
    for (const auto& icon : icons()) {
        paths.push_back(icon.first);
    }
    return paths;
}

// The table's view is copied into a string of its own; only a path the table lacks reaches the
// pack.
std::optional<std::string> Assets::load(std::string_view path) const {
    if (const std::optional<std::string_view> svg = own_icon(path)) {
        return std::string(*svg);
    }
    return pack_.load(path);
}

std::vector<std::string> Assets::list(std::string_view prefix) const {
    std::vector<std::string> paths = pack_.list(prefix);
    for (const auto& icon : icons()) {
        if (icon.first.starts_with(prefix)) {
            paths.emplace_back(icon.first);
        }
    }
    // unique drops only neighbouring duplicates, so the sort has to come first.
    std::ranges::sort(paths);
    const auto [first, last] = std::ranges::unique(paths);
    paths.erase(first, last);
    return paths;
}

}  // namespace ui::assets
