#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/core/self_move_safe.hpp"
#include "framework/pack/icons.hpp"
#include "framework/pack/tooltip.hpp"
#include "framework/view/elements.hpp"

namespace fw::pack {

using ClickHandler = Fn<void(const ClickEvent&, Window&, App&)>;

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

}  // namespace fw::pack
