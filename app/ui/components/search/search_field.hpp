#pragma once
// A search row: a magnifier, the component pack's frameless text input, a
// placeholder the row draws under it and an optional element at its end.
// The caller owns the input, names the row and sizes it.

#include <optional>
#include <string>

#include "framework/pack/text_input.hpp"
#include "framework/view/elements.hpp"

namespace ui::components::search {

struct SearchField {
    fw::ElementId input_id;
    std::string placeholder;
    // Whether the placeholder shows: while nothing is typed.
    bool show_placeholder = true;
    fw::Hsla background;
    fw::Hsla border;
    std::optional<fw::AnyElement> trailing;
};

fw::Div search_field(fw::Entity<fw::pack::TextInputState> input, SearchField field, fw::App& app);

}  // namespace ui::components::search
