#pragma once
// The main window's listeners of the editor's actions: the window names
// each action of the program's table,
//
//     #define ACTION(ns, Name) root = commands::listen<ns::Name>(std::move(root), editor, context);
//
// and `listen` adds a bubble-phase listener only for the actions the table
// answers, so the others go on to the application's listeners.

#include <memory>
#include <typeinfo>
#include <utility>

#include "app/editor/commands/handlers.hpp"
#include "framework/view/elements.hpp"

namespace sound_app::editor::commands {

template <class A>
fw::Div listen(fw::Div root, fw::WeakEntity<Editor> editor,
               std::shared_ptr<const CommandContext> context) {
    if (find_handler(typeid(A)) == nullptr) {
        return root;
    }
    return std::move(root).template on_action<A>(
        [editor = std::move(editor), context = std::move(context)](const A& action, fw::Window&,
                                                                   fw::App& app) {
            (void)run_action(editor, app, action, *context);
        });
}

}  // namespace sound_app::editor::commands
