#pragma once
// The right-hand panel's builders beside the shared rows: the section, the
// card and the status chip. Each returns an element the caller extends; none
// keeps state or installs a handler.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/editor/view/rows/panel_rows.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::view::panels {

inline constexpr ui::text_style::Preset SMALL{12, 16, 400};
inline constexpr ui::text_style::Preset BODY{13, 18, 400};
inline constexpr ui::text_style::Preset TITLE{13, 18, 600};
inline constexpr ui::text_style::Preset BIG_NUMBER{22, 28, 650};
// Times, levels and list numbers.
inline constexpr std::string_view MONO_FAMILY = "Cascadia Mono";

inline constexpr float RIGHT_PANEL_WIDTH = 336;
// The left and right padding of a section.
inline constexpr float SECTION_PADDING = 16;

// A titled column with a bottom border; the caller appends the rest.
fw::Div section(std::string title, fw::App& app);
// A raised column with the shadow of the palette's appearance.
fw::Div card(fw::App& app);
// A fully rounded chip with one text in the given colours.
fw::Div status_chip(std::string text, fw::Hsla color, fw::Hsla background);
// A text in a preset and colour.
fw::Div text(std::string value, ui::text_style::Preset preset, fw::Hsla color);

}  // namespace sound_app::editor::view::panels
