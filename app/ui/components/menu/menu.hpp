#pragma once
// The program's own pop-up menu body: rows with an icon slot, a fitted
// label and an optional shortcut, or separator lines. A click on a row runs
// its action; so do Enter and Space on the row the arrow keys highlight,
// which pass over separators and disabled rows: the menu takes the keyboard
// focus when it first shows. It does not open, place or close itself: a
// popover holds it, and callers that want the popup closed wrap the action.
// And the trigger that a popover wraps its element in.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/self_move_safe.hpp"
#include "framework/pack/popover.hpp"
#include "framework/view/elements.hpp"

namespace ui::components::menu {

using Action = std::shared_ptr<fw::Fn<void(fw::Window&, fw::App&)>>;

namespace detail {

struct MenuItemFields {
    std::string id_{};
    std::string label_{};
    Action action_{};
    std::optional<std::string> shortcut_{};
    std::optional<std::string> icon_{};
    bool danger_ = false;
    bool disabled_ = false;
};

}  // namespace detail

// A separator or an entry; copies share the texts' values and the action.
class MenuItem : private fw::SelfMoveSafe<detail::MenuItemFields> {
public:
    static MenuItem entry(std::string id, std::string label,
                          fw::Fn<void(fw::Window&, fw::App&)> action);
    static MenuItem separator() { return MenuItem(); }

    MenuItem(const MenuItem&) = default;
    MenuItem(MenuItem&&) noexcept = default;
    MenuItem& operator=(const MenuItem&) = default;
    // `entry = std::move(entry).icon(…)` moves an entry onto itself: it
    // stays whole.
    MenuItem& operator=(MenuItem&&) noexcept = default;
    ~MenuItem() = default;

    // A key-binding text such as "ctrl-shift-s", shown as a key cap.
    MenuItem&& shortcut(std::string keys) && {
        shortcut_ = std::move(keys);
        return std::move(*this);
    }
    // An asset path such as "icons/check.svg".
    MenuItem&& icon(std::string path) && {
        icon_ = std::move(path);
        return std::move(*this);
    }
    // Destructive: label and icon in the danger colour.
    MenuItem&& danger(bool on = true) && {
        danger_ = on;
        return std::move(*this);
    }
    // Dimmed and inert.
    MenuItem&& disabled(bool on = true) && {
        disabled_ = on;
        return std::move(*this);
    }
    // The same entry running `action` instead.
    MenuItem with_action(Action action) const;

    bool is_separator() const { return !action_; }
    bool is_enabled() const { return !is_separator() && !disabled_; }
    const std::string& id() const { return id_; }
    const std::string& label() const { return label_; }
    const Action& action() const { return action_; }
    const std::optional<std::string>& shortcut_keys() const { return shortcut_; }
    const std::optional<std::string>& icon_path() const { return icon_; }
    bool is_danger() const { return danger_; }

private:
    MenuItem() = default;
};

// The row the arrow keys move to from `from` (none: before the first or
// after the last) by `step` (+1 down, -1 up), wrapping round and passing
// over separators and disabled entries; none when no entry is enabled.
std::optional<std::size_t> next_enabled(const std::vector<MenuItem>& items,
                                        std::optional<std::size_t> from, int step);

class Menu {
public:
    explicit Menu(std::vector<MenuItem> items) : items_(std::move(items)) {}

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;

private:
    std::vector<MenuItem> items_;
};

// Wraps the element that opens a popover; `selected` does not change its
// look.
class Trigger {
public:
    explicit Trigger(fw::AnyElement element) : element_(std::move(element)) {}

    Trigger&& selected(bool on = true) && {
        selected_ = on;
        return std::move(*this);
    }
    bool is_selected() const { return selected_; }

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;

private:
    fw::AnyElement element_;
    bool selected_ = false;
};

// A popover's trigger builder over `make` (which builds the trigger's
// element each frame): the trigger is selected while the popup is open.
template <class F>
fw::pack::TriggerBuilder popover_trigger(F make, bool selected = false) {
    return [make = std::move(make), selected](bool open, fw::Window& w, fw::App& a) mutable {
        return fw::into_any_element(
            Trigger(fw::into_any_element(make(w, a))).selected(selected || open));
    };
}

}  // namespace ui::components::menu
