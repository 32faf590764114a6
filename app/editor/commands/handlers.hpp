#pragma once
// The editor's action table: for each of the 59 actions it answers (the
// `sound::` actions and `shell::CloseDocument`) the handler that runs on
// the editor, found by the action's type. The main window installs one
// listener per row on its root element (`listen` in listeners.hpp).

#include <cstdint>
#include <span>
#include <string_view>
#include <typeindex>

#include "app/editor/commands/context.hpp"
#include "framework/core/action.hpp"
#include "framework/core/entity.hpp"

namespace sound_app::editor::commands {

using Handler = void (*)(const Invocation& run);

struct ActionHandler {
    // The type of the action the row answers, `sound::Undo`.
    std::type_index type;
    // Its registered name, "sound::Undo", for the log.
    std::string_view action;
    Handler run;
    // The one byte the action carries to the handler; 0 for a unit action.
    std::uint8_t (*payload)(const fw::Action& action);
};

// Every row, in the order of the menus' table.
std::span<const ActionHandler> action_handlers();
// The row of the action type `type`; none for an action the editor does
// not answer.
const ActionHandler* find_handler(std::type_index type);

// Runs the handler of `action`'s type, with its payload, on the editor
// behind `editor`; nothing happens once the editor is gone or when the
// editor answers no such action. Each run is logged at debug level under
// `sound_app::editor::commands` as "command {action}". Gives whether a
// handler ran.
bool run_action(const fw::WeakEntity<Editor>& editor, fw::App& app, const fw::Action& action,
                const CommandContext& context);

}  // namespace sound_app::editor::commands
