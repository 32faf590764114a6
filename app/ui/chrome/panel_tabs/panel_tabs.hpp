#pragma once
// The tab bar at the top of the editor's side panels: one tab per label in
// a single row; when the row is wider than the room the panel gives it, the
// tabs that do not fit move, in order, into a "More" button at the end
// whose popup lists them. The selected tab always stays in the row. Arrow
// keys, Home and End move the selection; to assistive technology it is a
// tab list. The caller owns the selection: it passes the selected index and
// a callback that decides what choosing means.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/view/elements.hpp"

namespace ui::chrome::panel_tabs {

using SelectFn = std::shared_ptr<fw::Fn<void(std::size_t, fw::Window&, fw::App&)>>;

// What the bar learns of its room after layout, kept under its id: the
// width the tabs may take, unknown until the first layout.
struct PanelTabsRoom {
    bool measured = false;
    float room = 0;
};

// The gap between tabs, in px.
inline constexpr float PANEL_TAB_GAP = 4;

// Which tabs the row shows, from each label's measured width, the "More"
// text's and the room: all while they fit (or before the room is known);
// otherwise those from the first that fit beside the More button (stopping
// at the first that does not), the selected one always among them.
std::vector<bool> visible_tabs(std::span<const float> widths, float more_width,
                               std::size_t selected, const PanelTabsRoom& room);

struct PanelTabs {
    std::vector<std::string> labels;
    // A tab's optional hint, by index; may be shorter than the labels.
    std::vector<std::optional<std::string>> hints = {};
    fw::ElementId id;
    // At or past the number of labels: nothing is selected.
    std::size_t selected = 0;
    // Called with the chosen index (below the number of labels); none:
    // choosing does nothing.
    SelectFn on_select = {};
    // What the tabs switch, for assistive technology.
    std::string a11y_name = {};

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

}  // namespace ui::chrome::panel_tabs
