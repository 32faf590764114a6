#pragma once
// The square button that shows one icon: a toggle or a command of the
// transport bar, the tool strips and the panels. It dispatches an action
// or calls a click handler; Tab reaches it, Enter and Space press it.

#include <memory>
#include <optional>
#include <string>

#include "app/ui/components/kbd/tooltip.hpp"
#include "framework/core/action.hpp"
#include "framework/core/self_move_safe.hpp"
#include "framework/view/elements.hpp"

namespace ui::widgets {

using ClickFn = fw::Fn<void(const fw::ClickEvent&, fw::Window&, fw::App&)>;

// Its one state across frames, kept under its id: a press hides the
// tooltip until the pointer leaves.
struct Pressed {
    bool on = false;
};

namespace detail {

struct IconButtonFields {
    fw::ElementId id_;
    std::string icon_;
    std::optional<std::string> tooltip_{};
    std::optional<components::tooltip::Tip> tip_{};
    std::shared_ptr<const fw::Action> action_{};
    std::shared_ptr<ClickFn> on_click_{};
    bool selected_ = false;
    bool disabled_ = false;
};

}  // namespace detail

class IconButton : private fw::SelfMoveSafe<detail::IconButtonFields> {
public:
    // `icon` is an asset path such as "icons/repeat.svg", drawn at 16 px.
    IconButton(fw::ElementId id, std::string icon)
        : SelfMoveSafe({.id_ = std::move(id), .icon_ = std::move(icon)}) {}
    IconButton(IconButton&&) = default;
    // `x = std::move(x).setter(…)` moves a button onto itself: it stays whole.
    IconButton& operator=(IconButton&&) noexcept = default;

    // The tooltip's text, shown with the key binding of the action; it wins
    // over a tip. Also the button's accessible name.
    IconButton&& tooltip(std::string text) && {
        tooltip_ = std::move(text);
        return std::move(*this);
    }
    IconButton&& tip(components::tooltip::Tip tip) && {
        tip_ = std::move(tip);
        return std::move(*this);
    }
    // Dispatched on a click when there is no click handler.
    template <class A>
    IconButton&& action(A a) && {
        action_ = std::make_shared<A>(std::move(a));
        return std::move(*this);
    }
    // The same with an action a view holds in a table.
    IconButton&& action(const fw::BoxedAction& a) && {
        action_ = std::shared_ptr<const fw::Action>(a->clone());
        return std::move(*this);
    }
    // An empty handler leaves the action in charge.
    IconButton&& on_click(ClickFn f) && {
        on_click_ = f ? std::make_shared<ClickFn>(std::move(f)) : nullptr;
        return std::move(*this);
    }
    // Drawn as switched on.
    IconButton&& selected(bool on = true) && {
        selected_ = on;
        return std::move(*this);
    }
    // Faded, no hover look, no click.
    IconButton&& disabled(bool on = true) && {
        disabled_ = on;
        return std::move(*this);
    }

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

inline IconButton icon_button(fw::ElementId id, std::string icon) {
    return IconButton(std::move(id), std::move(icon));
}

}  // namespace ui::widgets
