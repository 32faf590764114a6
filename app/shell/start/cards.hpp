#pragma once
// The start screen's cards and tiles: the coloured icon square, the tile of
// the "New" row and the Templates tab, and the task cards of the Home tab.

#include <string>
#include <string_view>
#include <vector>

#include "app/shell/start/look.hpp"
#include "app/shell/start/product_content.hpp"

namespace shell::home {

// A coloured square with an icon glyph in the accent's text colour: 8 px
// corners below 40 px, else 12 px.
fw::Div icon_tile(fw::Hsla fill, std::string_view icon, float size, float glyph, const Look& look);

// One tile of the "New" row or the Templates tab.
struct NewPreset {
    std::string id;
    std::string title;
    std::string detail;
    EntryAction action;
    std::string_view icon;
};
fw::AnyElement preset_tile(const NewPreset& preset, fw::Window& window, fw::App& app);

// The first `count` task entries as cards (fewer when there are fewer),
// their icon tiles filled with `fill`.
std::vector<fw::AnyElement> task_cards(std::vector<TaskEntry> entries, std::size_t count,
                                       fw::Hsla fill, fw::Window& window, fw::App& app);

}  // namespace shell::home
