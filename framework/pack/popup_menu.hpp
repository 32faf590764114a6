#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/action.hpp"
#include "framework/core/self_move_safe.hpp"
#include "framework/pack/icons.hpp"
#include "framework/pack/popover.hpp"

namespace fw::pack {

using MenuCallback = std::shared_ptr<Fn<void(Window&, App&)>>;

struct MenuItem;

namespace detail {

struct MenuItemFields {
    enum class Kind : std::uint8_t { Action, Callback, Separator, Submenu };

    Kind kind = Kind::Separator;
    std::string label;
    std::shared_ptr<const Action> action;
    MenuCallback callback;
    std::vector<MenuItem> items;  // a submenu's
    bool checked = false;
    std::optional<IconName> icon;
    bool disabled = false;
    // The key binding as users read it ("Ctrl+Z"), shown at the row's end;
    // empty: none.
    std::string shortcut;
};

}  // namespace detail

// One entry of a popup menu: an action (dispatched from the menu's action
// context), a callback, a separator or a submenu. Copies share the action
// and the callback.
struct MenuItem : SelfMoveSafe<detail::MenuItemFields> {
    template <class A>
    static MenuItem for_action(std::string label, A action) {
        MenuItem item;
        item.kind = Kind::Action;
        item.label = std::move(label);
        item.action = std::make_shared<A>(std::move(action));
        return item;
    }
    static MenuItem for_callback(std::string label, Fn<void(Window&, App&)> f);
    static MenuItem separator() { return {}; }
    static MenuItem submenu(std::string label, std::vector<MenuItem> items);

    MenuItem&& with_check(bool on) && {
        checked = on;
        return std::move(*this);
    }
    MenuItem&& with_icon(IconName name) && {
        icon = name;
        return std::move(*this);
    }
    MenuItem&& with_disabled(bool on) && {
        disabled = on;
        return std::move(*this);
    }
    MenuItem&& with_shortcut(std::string keys) && {
        shortcut = std::move(keys);
        return std::move(*this);
    }
};

// The items as shown: separators at either end or next to another dropped.
std::vector<MenuItem> collapse_separators(std::vector<MenuItem> items);

// A menu's state while open: its items, the highlighted row, the open
// submenu. The levels of one chain share its action context and its root
// popup, so that choosing closes them all.
struct MenuChain {
    PopupRef root;
    std::optional<FocusHandle> context;  // actions start here; none: the focus at choosing
    float min_width = 180;               // wider as its widest row asks, up to the window's width
    float max_height = 360;
};

struct MenuLevel {
    std::shared_ptr<MenuChain> chain;
    PopupRef popup;  // this level's
    std::vector<MenuItem> items;
    // What assistive technology calls it: the row or trigger that opened it.
    std::string name;
    std::optional<std::size_t> highlighted;
    std::optional<std::size_t> submenu_row;  // whose submenu is open
    std::shared_ptr<MenuLevel> submenu;
    std::vector<Bounds> rows;  // as the last frame laid them out
    ScrollHandle scroll;       // of the card, when it is taller than its maximum
};
using MenuRef = std::shared_ptr<MenuLevel>;

// Makes the first level of a chain: it closes with `popup`.
MenuRef new_menu(PopupRef popup, std::vector<MenuItem> items, std::optional<FocusHandle> context);

// The card of an open menu level and, when one is open, its submenu's.
// Rows are ids ("menu-item", i) inside "menu" (a submenu's inside
// "submenu"); arrows move the
// highlight, Enter and Right open or choose, Left and Escape close a level.
AnyElement menu_card(Window& window, App& app, const MenuRef& menu);

// For a menu opened by a key: highlights its checked row, else its first
// row that can be chosen, so that Enter and the arrows go on from there.
void highlight_initial(MenuLevel& menu);

// Chooses an item of a level: closes the whole chain, gives the focus back,
// then dispatches the action from the context (or runs the callback).
void choose(Window& window, App& app, const MenuRef& menu, std::size_t index);

// A popup and the menu it shows, kept as element state.
struct MenuPopup {
    PopupRef popup = std::make_shared<PopupState>();
    MenuRef menu;
};
using MenuPopupRef = std::shared_ptr<MenuPopup>;
MenuPopupRef menu_popup_state(Window& window, const ElementId& id);

// Opens `items` against `anchor` (a trigger, or the pointer as an empty
// rectangle). The action context is the focus at opening unless given.
void open_menu(Window& window, const MenuPopupRef& state, Bounds anchor,
               std::vector<MenuItem> items, std::optional<FocusHandle> context = std::nullopt);
// The open menu's layer (nothing while closed).
std::vector<AnyElement> menu_layer(Window& window, App& app, const MenuPopupRef& state);

}  // namespace fw::pack
