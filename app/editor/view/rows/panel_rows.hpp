#pragma once
// The side panels' shared builders: the row that carries a clickable list
// entry, the caption that explains an empty list or gives a hint, and the
// heading above a group of rows. Each returns an element the caller
// extends and places; only `pressable_row` installs a handler.

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/view/elements.hpp"

namespace sound_app::editor::view::rows {

// A row identified by (name, index): at least 32 px high, 8 px between its
// children, rounded, the row hover background while the pointer is on it.
fw::Div panel_row(std::string_view name, std::uint64_t index, fw::Window& window, fw::App& app);
// A panel row that does something when pressed: a click, or Enter or Space
// while it has the focus (a tab stop, with the focus ring). `name` is what
// a screen reader calls it.
fw::Div pressable_row(std::string_view id_name, std::uint64_t index, std::string name,
                      fw::Fn<void(fw::Window&, fw::App&)> on_press, fw::Window& window,
                      fw::App& app);
// Small secondary text that wraps within the panel.
fw::Div caption(std::string text, fw::Window& window, fw::App& app);
// Small bold secondary text, closer to the rows below it than to what
// comes before.
fw::Div section_heading(std::string text, fw::Window& window, fw::App& app);

}  // namespace sound_app::editor::view::rows
