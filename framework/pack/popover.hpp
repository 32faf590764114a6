#pragma once

#include <string>

#include "framework/core/self_move_safe.hpp"
#include "framework/pack/popup.hpp"

namespace fw::pack {

// What a popover's content gets to close it.
class PopoverHandle {
public:
    explicit PopoverHandle(PopupRef popup) : popup_(std::move(popup)) {}
    void dismiss(Window& window) const { close_popup(window, popup_); }
    bool is_open() const { return popup_->open; }

private:
    PopupRef popup_;
};

using TriggerBuilder = Fn<AnyElement(bool open, Window&, App&)>;
using PopoverContent = Fn<AnyElement(PopoverHandle, Window&, App&)>;

// A trigger that opens a card below it (above it when there is no room) on
// a left click, or on Enter, Space or Down while the focus is in the
// trigger; the content is built only while open. An outside press, Escape
// or dismiss() closes it and gives the focus back. Its state is kept under
// its id.
namespace detail {

struct PopoverFields {
    ElementId id_;
    TriggerBuilder trigger_;
    PopoverContent content_;
    Fn<Div(Div)> restyle_{};
};

}  // namespace detail

class Popover : private SelfMoveSafe<detail::PopoverFields> {
public:
    Popover(ElementId id, TriggerBuilder trigger, PopoverContent content)
        : SelfMoveSafe({.id_ = std::move(id),
                        .trigger_ = std::move(trigger),
                        .content_ = std::move(content)}) {}

    // Restyles the card (the pack's popup card with a 4 px padding) before
    // the content goes in.
    Popover&& card_style(Fn<Div(Div)> restyle) && {
        restyle_ = std::move(restyle);
        return std::move(*this);
    }

    AnyElement render(Window& window, App& app) &&;
};

// `trigger(bool open, Window&, App&)` and `content(PopoverHandle, Window&,
// App&)` return any element.
template <class T, class C>
Popover popover(ElementId id, T trigger, C content) {
    return Popover(
        std::move(id),
        [trigger = std::move(trigger)](bool open, Window& w, App& a) mutable {
            return into_any_element(trigger(open, w, a));
        },
        [content = std::move(content)](PopoverHandle handle, Window& w, App& a) mutable {
            return into_any_element(content(std::move(handle), w, a));
        });
}

// The popup state kept under `id` at the current id path.
PopupRef popup_state(Window& window, const ElementId& id);

// The pack's popup card: the popover background, border, radius and shadow,
// tracking the popup's focus; Escape closes it.
Div popup_card(const PopupRef& popup, App& app);

}  // namespace fw::pack
