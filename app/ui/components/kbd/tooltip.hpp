#pragma once
// The program's tooltips: what they say (a name, an optional description,
// an optional shortcut cap and an optional other name) and their look, a
// style of the pack's one tooltip card; and the label measure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/pack/tooltip.hpp"
#include "framework/view/elements.hpp"

namespace ui::fit {

// ceil(width) + 1 + 2 × padding of the text shaped as one line in the
// window's font at that size and weight, in pixels.
float measure_label(std::string_view text, float size, std::uint16_t weight, float padding,
                    fw::Window& window);

}  // namespace ui::fit

namespace ui::components::tooltip {

struct Tip {
    std::string label;
    std::optional<std::string> description = std::nullopt;
    // A key binding in the framework's notation, formatted when drawn.
    std::optional<std::string> shortcut = std::nullopt;
    // Other names (a comma-separated list), shown as "Also called: {name}"
    // without those that read as the label itself.
    std::optional<std::string> also_called = std::nullopt;

    // A view holding the tip, as the elements' tooltip hooks return it.
    static fw::Entity<Tip> build(Tip tip, fw::App& app);
    // The card, in the current palette and language.
    fw::AnyElement render(fw::Window& window, fw::Context<Tip>& cx);

    // The pack's tooltip saying this in the program's look, its other
    // names put in the current language.
    fw::pack::Tooltip card() const;
};

// The program's tooltip card: raised, shadowed, fitted to its widest line
// plus 22 px and at most 300 px wide, the shortcut as key caps at the end of
// the name's row.
fw::pack::TooltipStyle tooltip_style(fw::App& app);

// A tooltip's parts as borrowed texts.
struct TipDescription {
    std::string_view label;
    std::optional<std::string_view> description = std::nullopt;
    std::optional<std::string_view> shortcut = std::nullopt;
    std::optional<std::string_view> also_called = std::nullopt;
};

fw::Entity<Tip> key_hint_element(const TipDescription& description, fw::App& app);

// The "Also called: {name}" line for `names`, a comma-separated list of
// other names of what `title` names: names that read as the title itself
// (the same but for case and surrounding spaces) say nothing and are left
// out, and with none left there is no line.
std::optional<std::string> also_called_line(std::string_view names, std::string_view title);

}  // namespace ui::components::tooltip
