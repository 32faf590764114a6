/*
 * Fixed lookups over Role: one gives the English wording of a role, the other tells whether an
 * element of that role, left without a name, is named by the text inside it.
 */
#include "framework/view/a11y.hpp"

namespace fw {

std::string_view role_name(Role role) {
    switch (role) {
        case Role::Button:
            return "button";
        case Role::Slider:
            return "slider";
        case Role::Tab:
            return "tab";
        case Role::TabList:
            return "tab list";
        case Role::Radio:
            return "radio";
        case Role::Checkbox:
            return "checkbox";
        case Role::Switch:
            return "switch";
        case Role::Menu:
            return "menu";
        case Role::MenuItem:
            return "menu item";
        case Role::Group:
            return "group";
        case Role::Dialog:
            return "dialog";
        case Role::Alert:
            return "alert";
        case Role::TextInput:
            return "text input";
        case Role::Image:
            return "image";
        case Role::StaticText:
            return "static text";
        case Role::List:
            return "list";
        case Role::ListItem:
            return "list item";
        case Role::Toolbar:
            return "toolbar";
        case Role::ProgressBar:
            return "progress bar";
    }
    // Reached only by a value that is no enumerator, such as a cast integer. The switch has no
    // default, so compilers can warn when a new role lacks a case.
    return "unknown";
}

// A role not listed gets false, containers such as Menu and List among them, so a new role takes
// no name from its content until added here.
bool named_by_content(Role role) {
    switch (role) {
        case Role::Button:
        case Role::Tab:
        case Role::Radio:
        case Role::Checkbox:
        case Role::Switch:
        case Role::MenuItem:
        case Role::ListItem:
            return true;
        default:
            return false;
    }
}

}  // namespace fw
