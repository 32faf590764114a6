#pragma once
// The application menus offered from the title bar of a frameless window:
// one "Menu" icon button whose popup lists every top-level menu as a
// submenu (compact), or a text button for each top-level menu (full). It
// shows whatever list the menu bar installed last, read on every render.

#include <vector>

#include "app/ui/chrome/title_bar/title_bar.hpp"
#include "framework/core/menu.hpp"
#include "framework/pack/menu.hpp"

namespace ui::chrome {

// How far a popup keeps from the window's height, in px.
inline constexpr float MENU_POPUP_MARGIN = 56;
// The least width of a full-mode menu's popup, in px.
inline constexpr float FULL_MENU_MIN_WIDTH = 220;

// The popup entries of an application menu's items: separators collapsed
// (none leading, none doubled), submenus nested, system menus left out.
std::vector<fw::pack::MenuItem> popup_items(const std::vector<fw::MenuItem>& items);

// The entries with the key binding of each action where the focus is, as
// its caps read ("Ctrl+Shift+Z"), at the rows' ends; submenus too.
std::vector<fw::pack::MenuItem> with_shortcuts(std::vector<fw::pack::MenuItem> items,
                                               fw::Window& window);

struct MenuStrip {
    MenuMode mode = MenuMode::Compact;

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

}  // namespace ui::chrome
