/*
 * Flips one boolean preference, chosen by a member pointer, then has the menu bar rebuilt and
 * observers notified.
 */
#include "app/editor/commands/switches.hpp"

#include "app/preferences/persisted.hpp"

namespace sound_app::editor::commands {

bool flip_stored_switch(Editor& editor, EditorContext& cx, bool ::Preferences::* stored) {
    // Worked out once, so the stored value and the returned one agree.
    const bool now_on = !(settings::app_part(cx.app()).*stored);
    settings::change_app(
        cx.app(), [stored, now_on](::Preferences& preferences) { preferences.*stored = now_on; });
    editor.services.shell->rebuild_menu_bar();
    cx.notify();
    return now_on;
}

}  // namespace sound_app::editor::commands
