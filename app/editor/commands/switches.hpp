#pragma once
// The editor's switches stored in the application's preferences (snap,
// close gaps, spectrum, loop, click track): flipped by the preferences'
// one road, with the menu bar rebuilt so its check marks follow.

#include "app/editor/core/editor.hpp"
#include "app/preferences/preferences.hpp"

namespace sound_app::editor::commands {

// Gives the switch's new value. With no preferences loaded yet the
// defaults are the starting point.
bool flip_stored_switch(Editor& editor, EditorContext& cx, bool ::Preferences::* stored);

}  // namespace sound_app::editor::commands
