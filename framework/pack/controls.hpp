#pragma once

#include <memory>
#include <optional>
#include <string>

#include "framework/core/action.hpp"
#include "framework/core/self_move_safe.hpp"
#include "framework/pack/icons.hpp"
#include "framework/view/elements.hpp"

namespace fw::pack {

using ClickHandler = Fn<void(const ClickEvent&, Window&, App&)>;

// The pack's tooltip: a title, an optional line of text, and the
// keystrokes bound to an action where the focus is.
struct Tooltip {
    std::string title;
    std::string text;
    std::shared_ptr<const Action> action;

    AnyElement render(Window& window, App& app) &&;
};

enum class ButtonVariant : std::uint8_t { Primary, Secondary, Ghost, Danger };
enum class ButtonSize : std::uint8_t { Small, Medium };

namespace detail {

struct ButtonFields {
    ElementId id_;
    std::string label_{};
    std::string a11y_name_{};
    std::optional<IconName> icon_{};
    ButtonVariant variant_ = ButtonVariant::Secondary;
    ButtonSize size_ = ButtonSize::Medium;
    bool disabled_ = false;
    std::optional<Tooltip> tooltip_{};
    ClickHandler on_click_{};
};

}  // namespace detail

// A push button: label, icon or both; a disabled one takes no input.
class Button : private SelfMoveSafe<detail::ButtonFields> {
public:
    explicit Button(ElementId id) : SelfMoveSafe({.id_ = std::move(id)}) {}

    Button&& label(std::string text) && {
        label_ = std::move(text);
        return std::move(*this);
    }
    Button&& icon(IconName name) && {
        icon_ = name;
        return std::move(*this);
    }
    Button&& variant(ButtonVariant v) && {
        variant_ = v;
        return std::move(*this);
    }
    Button&& size(ButtonSize s) && {
        size_ = s;
        return std::move(*this);
    }
    Button&& disabled(bool on) && {
        disabled_ = on;
        return std::move(*this);
    }
    // What assistive technology calls it; by default the label, else the
    // tooltip's title (an icon-only button needs one of the two).
    Button&& a11y_name(std::string name) && {
        a11y_name_ = std::move(name);
        return std::move(*this);
    }
    Button&& tooltip(Tooltip tip) && {
        tooltip_ = std::move(tip);
        return std::move(*this);
    }
    Button&& on_click(ClickHandler f) && {
        on_click_ = std::move(f);
        return std::move(*this);
    }

    AnyElement render(Window& window, App& app) &&;
};

inline Button button(ElementId id) {
    return Button(std::move(id));
}

using ToggleHandler = Fn<void(bool, Window&, App&)>;

// A checked box with a label; a click (or Space while focused) asks for the
// other state through `on_change`.
struct Checkbox {
    ElementId id;
    std::string label;
    bool checked = false;
    bool disabled = false;
    ToggleHandler on_change;
    // What assistive technology calls it when there is no label.
    std::string a11y_name = {};

    AnyElement render(Window& window, App& app) &&;
};

// An on/off switch with an optional label, as the checkbox.
struct Switch {
    ElementId id;
    std::string label;
    bool on = false;
    bool disabled = false;
    ToggleHandler on_change;
    // What assistive technology calls it when there is no label.
    std::string a11y_name = {};

    AnyElement render(Window& window, App& app) &&;
};

// A row of a list: 32 px tall, never shrunk by its list (lists scroll); a
// list item to assistive technology, named by its text.
Div list_row(ElementId id);

}  // namespace fw::pack
