#pragma once
// The hook tables that the program's start-up fills in for the lower
// layers: the sheets' openers (the panels', the clip time's, the name
// sheet's), "Show me", the preference change's effects, the settings'
// application rows and the menus' AI Connect state. A slot left empty would leave its control doing
// nothing without a word, so the start-up refuses to go on with one.

#include <expected>
#include <string>
#include <vector>

#include "framework/core/app.hpp"

namespace shell::window {

// "Table::slot" for every slot of the program's hook tables left empty (all
// of a table's slots when the table was never installed), in a fixed order.
std::vector<std::string> empty_hooks(fw::App& app);

// Fails with the names of the empty slots.
std::expected<void, std::string> check_hooks(fw::App& app);

}  // namespace shell::window
