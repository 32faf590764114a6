#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fw {

enum class Role : std::uint8_t {
    Button,
    Slider,
    Tab,
    TabList,
    Radio,
    Checkbox,
    Switch,
    MenuItem,
    Group,
    Dialog,
    TextInput,
    Image,
};

struct NumericValue {
    double value = 0;
    double min = 0;
    double max = 0;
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

    friend bool operator==(const A11y&, const A11y&) = default;
};

std::string_view role_name(Role role);

}  // namespace fw
