/*
 * Waits for the system's prompt in a coroutine that owns the callback, so prompt_then returns
 * before the user has answered.
 */
#include "app/editor/core/path_prompt.hpp"

#include <utility>

namespace sound_app::editor {

void prompt_then(EditorContext& cx, fw::PathPrompt prompt, ChosenPaths then) {
    auto chosen = cx.app().prompt_for_paths(std::move(prompt));
    cx.app()
        .spawn([weak = cx.weak_self(), chosen = std::move(chosen),
                then = std::move(then)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto answer = co_await std::move(chosen);
            // The checks go from the outside in: a failed prompt, no answer, an empty list.
            if (!answer || !*answer || (*answer)->empty()) {
                co_return;
            }
            (void)weak.update(
                app, [&](Editor& editor, EditorContext& inner) { then(editor, inner, **answer); });
        })
        .detach();
}

}  // namespace sound_app::editor
