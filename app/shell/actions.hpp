#pragma once
// The main window's named commands: the editor's (`sound::`) and the
// application's (`shell::`), declared from one table and registered with
// the framework's action registry in that table's order.

#include <cstdint>

#include "framework/core/action.hpp"

#define ACTION(ns, Name) FW_ACTION(ns, Name)
#define ACTION_WITH(ns, Name, Payload, doc) FW_ACTION_WITH(ns, Name, Payload)
#include "app/shell/actions.def"
#undef ACTION
#undef ACTION_WITH

namespace shell {

// The appearance choice `shell::SetAppearance` carries.
enum class AppearanceChoice : std::uint8_t { System = 0, Light = 1, Dark = 2 };

// Adds every action of the table to `registry`, once, before the app runs.
void register_actions(fw::ActionRegistry& registry);

}  // namespace shell
