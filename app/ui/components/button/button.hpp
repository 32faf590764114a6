#pragma once
// The program's text button: four colour schemes, three sizes, an optional
// leading icon, a tooltip that can carry a shortcut, a full-width form whose
// label is cut with "…", a disabled form; a click, or Enter or Space while
// it holds the focus, activates it, and the focus ring shows only after
// keyboard input.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/ui/components/kbd/tooltip.hpp"
#include "framework/core/self_move_safe.hpp"
#include "framework/view/elements.hpp"

namespace ui::components::button {

enum class ButtonSize : std::uint8_t { Small, Medium, Large };
enum class ButtonVariant : std::uint8_t { Primary, Secondary, Ghost, Danger };

using ActivateFn = fw::Fn<void(fw::Window&, fw::App&)>;

// The tooltip a button shows: its tip, with the button's shortcut put in
// when the tip has none; a label and the shortcut when only that is given.
std::optional<tooltip::Tip> tooltip_of(const std::string& label,
                                       const std::optional<std::string>& shortcut,
                                       std::optional<tooltip::Tip> tip);

namespace detail {

struct ButtonFields {
    fw::ElementId id_;
    std::string label_;
    std::optional<std::string> shortcut_{};
    std::optional<tooltip::Tip> tip_{};
    std::shared_ptr<ActivateFn> on_click_{};
    std::optional<std::string> icon_{};
    bool disabled_ = false;
    bool full_width_ = false;
    bool wrapping_ = false;
    ButtonSize size_ = ButtonSize::Medium;
    ButtonVariant variant_ = ButtonVariant::Secondary;
};

}  // namespace detail

class Button : private fw::SelfMoveSafe<detail::ButtonFields> {
public:
    Button(fw::ElementId id, std::string label)
        : SelfMoveSafe({.id_ = std::move(id), .label_ = std::move(label)}) {}
    Button(Button&&) = default;
    // `x = std::move(x).setter(…)` moves a button onto itself: it stays whole.
    Button& operator=(Button&&) noexcept = default;

    // A key binding such as "ctrl-z", shown as key caps in the tooltip.
    Button&& shortcut(std::string keys) && {
        shortcut_ = std::move(keys);
        return std::move(*this);
    }
    Button&& tip(tooltip::Tip tip) && {
        tip_ = std::move(tip);
        return std::move(*this);
    }
    Button&& on_click(ActivateFn f) && {
        on_click_ = std::make_shared<ActivateFn>(std::move(f));
        return std::move(*this);
    }
    // An asset path such as "icons/plus.svg", drawn before the label.
    Button&& icon(std::string path) && {
        icon_ = std::move(path);
        return std::move(*this);
    }
    Button&& disabled(bool on = true) && {
        disabled_ = on;
        return std::move(*this);
    }
    // Takes the parent's width and may shrink below its label.
    Button&& full_width(bool on = true) && {
        full_width_ = on;
        return std::move(*this);
    }
    // Takes the parent's width; a label wider than that wraps onto more
    // lines and the button grows to hold them, so no language's label is
    // cut or runs over its box.
    Button&& wrapping() && {
        wrapping_ = true;
        return std::move(*this);
    }
    Button&& size(ButtonSize s) && {
        size_ = s;
        return std::move(*this);
    }
    Button&& variant(ButtonVariant v) && {
        variant_ = v;
        return std::move(*this);
    }

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

inline Button button(fw::ElementId id, std::string label) {
    return Button(std::move(id), std::move(label));
}

}  // namespace ui::components::button
