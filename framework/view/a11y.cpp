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
        case Role::MenuItem:
            return "menu item";
        case Role::Group:
            return "group";
        case Role::Dialog:
            return "dialog";
        case Role::TextInput:
            return "text input";
        case Role::Image:
            return "image";
    }
    return "unknown";
}

}  // namespace fw
