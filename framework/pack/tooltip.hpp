#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/action.hpp"
#include "framework/view/elements.hpp"

namespace fw::pack {

// One line of a tooltip: text size and line height in px, weight, colour.
struct TooltipText {
    float size;
    float line_height;
    std::uint16_t weight;
    Hsla color;
};

// Where the keys sit on the title's row: right after the title, or at the
// row's end with the title taking the room between.
enum class TooltipKeys : std::uint8_t { AfterTitle, AtEnd };

// How wide the card is: as wide as its text, up to `max_width`; or the
// widest measured line (the title's with `keys_room` when it has keys) plus
// the padding, up to `max_width`, so it never wraps below that.
enum class TooltipWidth : std::uint8_t { Natural, Fitted };

// The look of a tooltip card in the theme in force, given by its caller.
struct TooltipStyle {
    Hsla background;
    std::optional<Hsla> border;  // 1 px
    std::vector<BoxShadow> shadows;
    float padding_x;
    float padding_y;
    float radius;
    float gap;  // between the rows
    TooltipWidth width;
    float max_width;
    float keys_room;
    float title_gap;  // between the title and its keys
    TooltipKeys keys;
    TooltipText title;
    TooltipText text;
    float text_margin;  // above the text, beyond the gap
    TooltipText note;
    float note_margin;
    // The keys of a binding ("ctrl-s") as the card shows them.
    AnyElement (*render_keys)(const std::string& binding, const TooltipStyle& style, Window& window,
                              App& app);
};

// The style of a tooltip in the theme in force.
using TooltipStyler = TooltipStyle (*)(App& app);

// The pack's own look: a bordered popover card, the keys as muted text.
TooltipStyle pack_tooltip_style(App& app);

// A tooltip: a title, an optional line of text and a quieter note, and the
// keys of a binding: the shortcut given, else those bound to an action
// where the focus is.
struct Tooltip {
    std::string title;
    std::string text;
    std::shared_ptr<const Action> action;
    std::optional<std::string> shortcut = std::nullopt;
    std::string note = {};
    TooltipStyler style = pack_tooltip_style;

    AnyElement render(Window& window, App& app) &&;
};

// ceil(width) + 1 of the text shaped as one line in the window's font at
// that size and weight, in pixels: room for it that never wraps.
float label_width(std::string_view text, float size, std::uint16_t weight, Window& window);

}  // namespace fw::pack
