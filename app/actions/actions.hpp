#pragma once
// The program's actions: the editor's (`sound::`) and the application's
// (`shell::`), declared from one table and registered with the framework's
// action registry in that table's order. Their types are what views
// dispatch and commands answer; the registered names are only for what
// lives outside the code (key binding names, the assistant's JSON forms).

#include <cstdint>

#include "framework/core/action.hpp"

#define ACTION(ns, Name) FW_ACTION(ns, Name)
#define ACTION_WITH(ns, Name, Payload, doc) FW_ACTION_WITH(ns, Name, Payload)
#include "app/actions/actions.def"
#undef ACTION
#undef ACTION_WITH

namespace shell {

// The appearance choice `shell::SetAppearance` carries.
enum class AppearanceChoice : std::uint8_t { System = 0, Light = 1, Dark = 2 };

// Adds every action of the table to `registry`, once, before the app runs.
void register_actions(fw::ActionRegistry& registry);

}  // namespace shell
