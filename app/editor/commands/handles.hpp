#pragma once
// How a command that has to wait reaches the editor again. Nothing here
// keeps the editor alive: every callback holds a weak handle, and when the
// editor, its window or the app is gone by the time the awaited thing
// arrives, the callback ends quietly and the command has no effect.
//
// The forms: after an await in a task, the editor in the window that shows
// it (`update_in_editor_window`); a deferred call, after the current update
// is flushed, on the registered editor in its window (`defer_to_editor`);
// an element's callback (`editor_callback`); and an element builder
// (`build_from_editor`). A sheet's OK goes through `sheets::confirm`, which
// closes the sheet before the command runs.

#include <utility>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "framework/core/app.hpp"
#include "framework/core/fn.hpp"

namespace sound_app::editor::commands {

using WindowBody = fw::Fn<void(Editor& editor, EditorContext& cx, fw::Window& window)>;

// The window whose last frame showed the editor; none when the app is
// quitting.
std::optional<fw::AnyWindowHandle> editor_window(const fw::App& app,
                                                 const fw::Entity<Editor>& editor);

// After an await: `body` on the editor inside an update of the window that
// shows it. "entity released", "entity has no current window" and "window
// not found" are dropped.
void update_in_editor_window(const fw::WeakEntity<Editor>& editor, const fw::AsyncApp& cx,
                             WindowBody body);

// After the current update and its effects: `body` on the editor the main
// window registered (`EditorGlobal`), inside its window.
void defer_to_editor(fw::App& app, WindowBody body);

// The window's close request: true when it may close now. It may when the
// editor is gone or the app is quitting; otherwise the editor decides.
bool may_close_window(const fw::WeakEntity<Editor>& editor, fw::App& app);

// An element's callback that updates the editor with the event's values;
// nothing once the editor is gone.
template <class... Args, class F>
fw::Fn<void(Args..., fw::Window&, fw::App&)> editor_callback(fw::WeakEntity<Editor> editor,
                                                             F body) {
    return [editor = std::move(editor), body = std::move(body)](Args... args, fw::Window& window,
                                                                fw::App& app) mutable {
        (void)editor.update(app, [&](Editor& leased, EditorContext& cx) {
            body(leased, cx, window, std::forward<Args>(args)...);
        });
    };
}

// Elements the editor builds for a view that lays them out on demand; none
// once the editor is gone.
template <class Element, class F>
std::vector<Element> build_from_editor(const fw::WeakEntity<Editor>& editor, fw::App& app,
                                       F build) {
    auto built = editor.update(app, [&](Editor& leased, EditorContext& cx) -> std::vector<Element> {
        return build(leased, cx);
    });
    return built ? std::move(*built) : std::vector<Element>{};
}

}  // namespace sound_app::editor::commands
