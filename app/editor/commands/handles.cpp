/*
 * Reaches the editor from code that runs later, when the editor, its window or the app may be
 * gone. Both delayed routes first find a live editor and then share one helper, which updates the
 * window and, nested inside it, the editor, so the body can use both. Each missing link ends the
 * call quietly.
 */
#include "app/editor/commands/handles.hpp"

#include <memory>

namespace sound_app::editor::commands {

namespace {

// Inside an update of the editor's window, the editor's own update.
void run_in_window(fw::App& app, const fw::Entity<Editor>& editor, WindowBody& body) {
    const auto window = editor_window(app, editor);
    if (!window) {
        return;  // "entity has no current window"
    }
    // "window not found" when it closed meanwhile: dropped.
    (void)window->update(app, [&](fw::Window& shown, fw::App& inner) {
        (void)editor.update(inner,
                            [&](Editor& leased, EditorContext& cx) { body(leased, cx, shown); });
    });
}

}  // namespace

std::optional<fw::AnyWindowHandle> editor_window(const fw::App& app,
                                                 const fw::Entity<Editor>& editor) {
    if (app.is_quitting()) {
        return std::nullopt;
    }
    return app.window_showing(editor.id());
}

void update_in_editor_window(const fw::WeakEntity<Editor>& editor, const fw::AsyncApp& cx,
                             WindowBody body) {
    fw::App* app = cx.try_app();
    if (app == nullptr) {
        return;
    }
    // Holds the editor alive for the rest of this call only.
    const auto strong = editor.upgrade(*app);
    if (!strong) {
        return;  // "entity released"
    }
    run_in_window(*app, *strong, body);
}

void defer_to_editor(fw::App& app, WindowBody body) {
    // The editor is looked up when the deferred call runs, not when it is queued, so one
    // registered in between is found.
    app.defer([body = std::move(body)](fw::App& inner) mutable {
        if (const auto editor = EditorGlobal::get(inner)) {
            run_in_window(inner, *editor, body);
        }
    });
}

bool may_close_window(const fw::WeakEntity<Editor>& editor, fw::App& app) {
    if (app.is_quitting()) {
        return true;  // "app is quitting"
    }
    const auto may_close = editor.update(
        app, [](Editor& leased, EditorContext& cx) { return leased.on_window_should_close(cx); });
    // A released editor has nothing left to object with, so the window may close.
    return may_close ? *may_close : true;
}

}  // namespace sound_app::editor::commands
