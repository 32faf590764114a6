#pragma once
// The editor's action table: for each of the 59 actions it answers (the
// `sound::` actions and `shell::CloseDocument`) the handler that runs on
// the editor. The main window declares the actions and their keys; it
// installs one listener per row on its root element, each calling
// `run_action` with the row's name, so this layer needs none of the
// window's headers.

#include <cstdint>
#include <span>
#include <string_view>

#include "app/editor/commands/context.hpp"
#include "framework/core/entity.hpp"

namespace sound_app::editor::commands {

using Handler = void (*)(const Invocation& run);

struct ActionHandler {
    // The action's name, "sound::Undo".
    std::string_view action;
    Handler run;
};

// Every row, in the order of the menus' table.
std::span<const ActionHandler> action_handlers();
// The row of `action`; none for an action the editor does not answer.
const ActionHandler* find_handler(std::string_view action);

// Runs the handler of `action` on the editor behind `editor`; nothing
// happens once the editor is gone or when the editor answers no such
// action. Each run is logged at debug level under
// `sound_app::editor::commands` as "command {action}". Gives whether a
// handler ran.
bool run_action(const fw::WeakEntity<Editor>& editor, fw::App& app, std::string_view action,
                const CommandContext& context, std::uint8_t payload = 0);

}  // namespace sound_app::editor::commands
