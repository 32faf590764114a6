/*
 * Turns icon enumerators into asset paths and SVG elements, and serves the embedded icon files by
 * path. PackAssets looks in the embedded table first and then in an optional fallback source.
 */
#include "framework/pack/icons.hpp"

#include <algorithm>
#include <span>

namespace fw::pack {
namespace {

// Indexed by the enumerator's value without a range check, so the entries must stay in the order
// of IconName.
constexpr std::string_view ICON_NAMES[] = {
#define FW_ICON(enumerator, name, lucide) name,
#include "framework/pack/icons/icons.def"
#undef FW_ICON
};

std::span<const std::pair<std::string_view, std::string_view>> files() {
    return {detail::LUCIDE_FILES, detail::LUCIDE_FILE_COUNT};
}

}  // namespace

std::string_view icon_name(IconName icon) {
    return ICON_NAMES[static_cast<std::size_t>(icon)];
}

std::string icon_path(IconName icon) {
    return "icons/" + std::string(icon_name(icon)) + ".svg";
}

Svg icon(IconName name, float size) {
    return svg(icon_path(name)).size(size).flex_shrink_0();
}

std::optional<std::string> PackAssets::load(std::string_view path) const {
    // An embedded file hides a fallback asset with the same path. Nothing found in either gives
    // nullopt.
    for (const auto& [asset, text] : files()) {
        if (asset == path) {
            return std::string(text);
        }
    }
    return fallback_ != nullptr ? fallback_->load(path) : std::nullopt;
}

std::vector<std::string> PackAssets::list(std::string_view prefix) const {
    std::vector<std::string> paths =
        fallback_ != nullptr ? fallback_->list(prefix) : std::vector<std::string>{};
    for (const auto& [asset, text] : files()) {
        if (asset.starts_with(prefix)) {
            paths.emplace_back(asset);
        }
    }
    std::sort(paths.begin(), paths.end());
    // unique drops only neighbouring duplicates, hence the sort first; a path present in both
    // sources is listed once.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

}  // namespace fw::pack
