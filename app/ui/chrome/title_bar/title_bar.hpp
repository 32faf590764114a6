#pragma once
// The caption of a frameless window, drawn by the window itself: a 40 px
// strip with the brand logo, an optional menu strip and the caller's
// leading elements at the left, an optional centre element, the caller's
// trailing items (which move into a More menu when they do not fit) and
// the three caption buttons at the right. Whatever of the strip no control
// claims moves the window when dragged and maximises or restores it on a
// double click.

#include <optional>
#include <vector>

#include "app/ui/components/overflow/overflow_row.hpp"
#include "framework/view/elements.hpp"

namespace ui::chrome {

// How the menu strip shows the application menus: one icon button that
// lists them all, or a text button for each.
enum class MenuMode : std::uint8_t { Compact, Full };

// The caption's height in px.
inline constexpr float TITLE_BAR_HEIGHT = 40;

// Built afresh on every render by its window.
struct TitleBar {
    // After the logo and the menu strip, in order.
    std::vector<fw::AnyElement> leading = {};
    // The right-hand items: a plain element is dropped when it does not
    // fit; one with a menu entry is listed in the row's More menu instead.
    std::vector<components::overflow::OverflowItem> trailing = {};
    std::optional<fw::AnyElement> center = {};
    // None: no menu strip.
    std::optional<MenuMode> menu = {};
    // The strip's own background is left out (its bottom border stays).
    bool transparent = false;
    // The centre never shrinks; otherwise it gives way, to nothing, when
    // the strip runs out of room.
    bool center_fixed = false;

    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

}  // namespace ui::chrome
