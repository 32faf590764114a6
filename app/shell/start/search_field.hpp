#pragma once
// The search row of the Home tab and the Learn tab: the component
// library's search field in the start screen's input colours, with an
// optional hint at its end. The caller owns the input and sizes the row.

#include <optional>
#include <string>

#include "framework/pack/text_input.hpp"
#include "framework/view/elements.hpp"

namespace shell::home {

fw::Div search_field(fw::Entity<fw::pack::TextInputState> input, std::string placeholder,
                     bool show_placeholder, std::optional<fw::AnyElement> trailing,
                     fw::Window& window, fw::App& app);

}  // namespace shell::home
