#pragma once
// The pieces every settings page is made of: the row (title, description,
// control), the section card that stacks rows, the free note, the heading,
// the choice dropdown and the switch that change a preference by the
// shell-key road.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/preferences/preferences.hpp"
#include "framework/core/fn.hpp"
#include "framework/view/elements.hpp"

namespace shell::settings {

// title: 13 px, weight 500; the description under it: 12 px on 16 px; the
// control at the right, moving under the title when the row is too narrow
// for both (the title column keeps at least 180 px).
fw::AnyElement row(fw::App& app, std::string_view title, std::optional<std::string> description,
                   fw::AnyElement control);
// The AI Connect page's row: the text column takes the free width without
// a minimum, and the control, when given, stays beside it.
fw::AnyElement ai_row(fw::App& app, std::string_view title, std::optional<std::string> description,
                      std::optional<fw::AnyElement> control);
// A bordered card stacking the rows, one-pixel lines between them.
fw::AnyElement section(fw::App& app, std::vector<fw::AnyElement> rows);
// A paragraph of free text in the muted colour.
fw::AnyElement note(fw::App& app, std::string text);
// A small heading above a section.
fw::AnyElement heading(fw::App& app, std::string text);

// One item of a choice dropdown. Language and launch values are bytes, the
// recent-documents limit a count: both fit the unsigned 64-bit value.
struct Choice {
    std::string label;
    std::uint64_t value = 0;
};

// Sets one field of the shell's preferences to a value.
using FieldSetter = void (*)(::settings::ShellPreferences&, std::uint64_t);

// The label of the first choice whose value is `current`; empty when none.
std::string selected_label(const std::vector<Choice>& choices, std::uint64_t current);

// The pack's dropdown "id" whose menu ("dropdown-menu:" + id) lists the
// choices with a check on the current one; choosing one runs `choose`.
// `name` is what a screen reader calls it (its row's title), the chosen
// label being its value.
using ChoiceHandler = std::shared_ptr<fw::Fn<void(std::uint64_t, fw::App&)>>;
fw::AnyElement dropdown(std::string id, std::string_view name, std::vector<Choice> choices,
                        std::uint64_t current, ChoiceHandler choose, fw::Window& window,
                        fw::App& app);
// The same over a shell preference: the choice goes by the shell-key road.
fw::AnyElement choice_dropdown(std::string id, std::string_view name, std::vector<Choice> choices,
                               std::uint64_t current, FieldSetter setter, fw::Window& window,
                               fw::App& app);

// The pack's switch; toggling it applies the new state by the shell-key
// road with the setter.
fw::AnyElement setting_switch(std::string id, bool checked, FieldSetter setter,
                              std::string a11y_name, fw::Window& window, fw::App& app);

// The shell part of the current preferences, else the defaults.
::settings::ShellPreferences current_shell(fw::App& app);

}  // namespace shell::settings
