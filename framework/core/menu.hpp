#pragma once

#include <string>
#include <variant>
#include <vector>

#include "framework/core/action.hpp"

namespace fw {

struct MenuItem;

// A named list of items: a top-level application menu or a submenu. The app
// holds the list of application menus; there is no native menu bar, the
// window's title-bar strip shows them.
struct Menu {
    std::string name;
    std::vector<MenuItem> items;

    friend bool operator==(const Menu&, const Menu&) = default;
};

struct MenuSeparator {
    friend bool operator==(const MenuSeparator&, const MenuSeparator&) = default;
};

struct MenuAction {
    std::string label;
    BoxedAction action;
    bool checked = false;

    friend bool operator==(const MenuAction&, const MenuAction&) = default;
};

// A menu the system fills (such as a services menu); shown only where the
// platform has one.
struct SystemMenu {
    std::string name;

    friend bool operator==(const SystemMenu&, const SystemMenu&) = default;
};

struct MenuItem {
    std::variant<MenuSeparator, Menu, MenuAction, SystemMenu> kind;

    static MenuItem separator() { return {MenuSeparator{}}; }
    static MenuItem submenu(Menu menu) { return {std::move(menu)}; }
    static MenuItem action(std::string label, BoxedAction action, bool checked = false) {
        return {MenuAction{std::move(label), std::move(action), checked}};
    }
    static MenuItem system_menu(std::string name) { return {SystemMenu{std::move(name)}}; }

    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

}  // namespace fw
