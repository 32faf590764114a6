/*
 * Attaches the window-level action handlers and the file drop handler to the root element and
 * returns that element for further building. The handlers stay thin: appearance and drops go to
 * the two functions here, the rest straight to the window, the platform or the About dialog.
 */
#include "app/shell/window/window_listeners.hpp"

#include <utility>

#include "app/actions/actions.hpp"
#include "app/editor/commands/file_commands.hpp"
#include "app/editor/view/timeline/timeline_geometry.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/settings/about.hpp"

namespace shell::window {

using sound_app::editor::Editor;
using sound_app::editor::EditorContext;

void set_appearance_choice(std::uint8_t choice, fw::App& app) {
    // The check stands before the cast, so a value such as 3 never reaches the preference as an
    // enumerator that does not exist.
    if (choice > static_cast<std::uint8_t>(::settings::Appearance::Dark)) {
        return;
    }
    ::settings::change_shell(app, [choice](::settings::ShellPreferences& shell) {
        shell.appearance = static_cast<::settings::Appearance>(choice);
    });
}

void open_dropped(const fw::WeakEntity<Editor>& editor,
                  const std::vector<std::filesystem::path>& paths, fw::Point pointer,
                  fw::App& app) {
    (void)editor.update(app, [&](Editor& e, EditorContext& cx) {
        namespace view = sound_app::editor::view;
        // Just the pointer's height chooses the lane, measured against the canvas bounds known at
        // the time of the drop.
        sound_app::editor::commands::open_dropped_files(
            e, cx, paths,
            sound_app::editor::view::timeline::lane_under_pointer(
                e, sound_app::editor::view::canvas::canvas_bounds(app), pointer.y));
    });
}

// The drop handler holds its own copy of the weak handle, so the element tree does not keep the
// editor alive.
fw::Div attach_window_listeners(fw::Div root, const fw::WeakEntity<Editor>& editor) {
    return std::move(root)
        .on_action<shell::SetAppearance>(
            [](const shell::SetAppearance& action, fw::Window&, fw::App& app) {
                set_appearance_choice(action.value, app);
            })
        .on_action<shell::About>([](const shell::About&, fw::Window& window, fw::App& app) {
            settings::open_about_dialog(window, app);
        })
        .on_action<shell::ContactSupport>(
            [](const shell::ContactSupport&, fw::Window&, fw::App& app) {
                (void)app.platform().open_url("mailto:" + std::string(settings::SUPPORT_ADDRESS));
            })
        .on_action<shell::Minimize>(
            [](const shell::Minimize&, fw::Window& window, fw::App&) { window.minimize(); })
        .on_action<shell::ZoomWindow>(
            [](const shell::ZoomWindow&, fw::Window& window, fw::App&) { window.zoom(); })
        .on_drop_paths([editor](const std::vector<std::filesystem::path>& paths, fw::Point pointer,
                                fw::Window&,
                                fw::App& app) { open_dropped(editor, paths, pointer, app); });
}

}  // namespace shell::window
