/*
 * Hands the caller's input, placeholder and trailing element on to the component library's search
 * field, adding the background and border colours the theme has at the time of the call.
 */
#include "app/shell/start/search_field.hpp"

#include <utility>

#include "app/ui/components/search/search_field.hpp"
#include "framework/pack/theme.hpp"

namespace shell::home {

fw::Div search_field(fw::Entity<fw::pack::TextInputState> input, std::string placeholder,
                     bool show_placeholder, std::optional<fw::AnyElement> trailing, fw::Window&,
                     fw::App& app) {
    // The qualified name picks the library's function, not this one.
    return ui::components::search::search_field(
        std::move(input),
        {.input_id = "input",
         .placeholder = std::move(placeholder),
         .show_placeholder = show_placeholder,
         .background = fw::pack::theme_color(app, "background"),
         .border = fw::pack::theme_color(app, "input.border"),
         .trailing = std::move(trailing)},
        app);
}

}  // namespace shell::home
