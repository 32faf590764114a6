/*
 * Makes the styled building blocks of the panel pages, taking section and card colours from the
 * current palette and a chip's from its caller. The titles and chips both go through `text`, so a
 * preset is applied in one place.
 */
#include "app/editor/view/panels/rows.hpp"

#include <utility>
#include <vector>

namespace sound_app::editor::view::panels {

fw::Div section(std::string title, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    return fw::div()
        .flex()
        .flex_col()
        .pt(12)
        .pb(14)
        .px(SECTION_PADDING)
        .gap(8)
        .border_b(1)
        .border_color(palette.border)
        .child(text(std::move(title), TITLE, palette.text));
}

fw::Div card(fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    std::vector<fw::BoxShadow> shadows;
    // On a dark palette the edge is a faint white ring of spread 1, without blur or offset.
    if (palette.dark) {
        shadows.push_back(
            {.color = fw::hsla(0, 0, 1, 0.06f), .offset = {}, .blur = 0, .spread = 1});
    } else {
        // A light palette gets two layers: a soft black shadow moved down by 1, then a sharp ring
        // of spread 1.
        shadows.push_back({.color = fw::hsla(0, 0, 0, 0.06f), .offset = {0, 1}, .blur = 2});
        shadows.push_back(
            {.color = fw::hsla(0, 0, 0, 0.05f), .offset = {}, .blur = 0, .spread = 1});
    }
    return fw::div()
        .flex()
        .flex_col()
        .p(12)
        .gap(6)
        .rounded(8)
        .bg(palette.surface_raised)
        .shadow(std::move(shadows));
}

// The radius is far beyond half the chip's height, which makes the ends round.
fw::Div status_chip(std::string value, fw::Hsla color, fw::Hsla background) {
    return text(std::move(value), SMALL, color)
        .flex()
        .flex_row()
        .items_center()
        .min_h(24)
        .py(4)
        .px(10)
        .rounded(9999)
        .bg(background);
}

fw::Div text(std::string value, ui::text_style::Preset preset, fw::Hsla color) {
    return ui::text_style::apply(fw::div(), preset).text_color(color).child(std::move(value));
}

}  // namespace sound_app::editor::view::panels
