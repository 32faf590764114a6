#pragma once
// The main window's listeners of the editor's actions. The action types are
// declared above this layer, so the window names each one:
//
//     #define ACTION(ns, Name) root = commands::listen<ns::Name>(std::move(root), editor, context);
//
// and `listen` adds a bubble-phase listener only for the actions the table
// answers, so the others go on to the application's listeners.

#include <cstdint>
#include <memory>
#include <utility>

#include "app/editor/commands/handlers.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::commands {

template <class A>
fw::Div listen(fw::Div root, fw::WeakEntity<Editor> editor,
               std::shared_ptr<const CommandContext> context) {
    if (find_handler(A::action_name) == nullptr) {
        return root;
    }
    return std::move(root).template on_action<A>(
        [editor = std::move(editor), context = std::move(context)](const A& action, fw::Window&,
                                                                   fw::App& app) {
            std::uint8_t payload = 0;
            if constexpr (requires { action.value; }) {
                payload = static_cast<std::uint8_t>(action.value);
            }
            (void)run_action(editor, app, A::action_name, *context, payload);
        });
}

}  // namespace sound_app::editor::commands
