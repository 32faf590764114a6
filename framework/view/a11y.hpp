#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fw {

// What an element is to assistive technology. Texts are StaticText by
// themselves; the others are given by the element.
enum class Role : std::uint8_t {
    Button,
    Slider,
    Tab,
    TabList,
    Radio,
    Checkbox,
    Switch,
    Menu,
    MenuItem,
    Group,
    Dialog,
    Alert,
    TextInput,
    Image,
    StaticText,
    List,
    ListItem,
    Toolbar,
    ProgressBar,
};

struct NumericValue {
    double value = 0;
    double min = 0;
    double max = 0;
    // What one step of the keyboard's arrows changes, for assistive
    // technology's Increase and Decrease; 0: a hundredth of the range.
    double step = 0;
    friend bool operator==(const NumericValue&, const NumericValue&) = default;
};

// What assistive technology learns of an element.
struct A11y {
    std::optional<Role> role;
    std::string name;
    std::string description;
    std::string value_text;
    std::optional<NumericValue> value;
    std::optional<bool> selected;
    std::optional<bool> checked;
    bool disabled = false;
    // The element and all inside it are left out of the tree: what a modal
    // view covers while it is open.
    bool hidden = false;

    friend bool operator==(const A11y&, const A11y&) = default;
};

std::string_view role_name(Role role);
// Roles whose name, when none is given, is the text inside them (a button's
// label, a menu item's text).
bool named_by_content(Role role);

}  // namespace fw
