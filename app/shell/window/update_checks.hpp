#pragma once
// The update checker as the main window offers it: the recorded main window
// and the "check_updates" preference.

namespace fw {
class App;
}

namespace shell::window {

// Removes leftovers, creates the checker with its schedule and listens for
// its action.
void start_update_checks(fw::App& app);

}  // namespace shell::window
