#pragma once
// The guide the user is following, an app global shared with the editor
// (which reports the actions it sees): started by a start-screen task, shown
// by the main layout as a checklist, ended by its close, Escape or Cancel.

#include "app/editor/core/guide_state.hpp"
#include "framework/core/app.hpp"

namespace shell::learn {

// The followed guide; none when there is none.
const sound_app::editor::guides::ActiveGuide* active_guide(fw::App& app);

// Follows `guide` (anything done before is forgotten) and redraws.
void follow_guide(fw::App& app, sound_app::editor::guides::ActiveGuide guide);

// Ends the followed guide and redraws; nothing happens without one.
void end_active_guide(fw::App& app);

}  // namespace shell::learn
