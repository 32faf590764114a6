#pragma once
// The shell's run sequence, on the UI thread once the framework runs: the
// start-up state becomes the app's globals (preferences, language, mode,
// themes, appearance), the shell's keys and app-wide listeners are
// installed with the window-closed rule, and the main window opens.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/window/main_window.hpp"

namespace shell::window {

// A message of the quit-request channel: asks the app to quit as the
// shell's Quit does. Any thread may send one.
struct QuitRequest {};

struct Handover {
    std::vector<std::filesystem::path> files;
    ::settings::StartupLoader* loader = nullptr;
    fw::Receiver<services::inbox::Paths> forwarded;
    sound_app::editor::Editor::Demo demo = sound_app::editor::Editor::Demo::No;
    // Each request runs the quit sequence; the task ends with the channel.
    fw::Receiver<QuitRequest> quit_requests;
};

// Everything up to the open main window; the error says why no window
// opened.
std::expected<void, std::string> run(fw::App& app, Handover handover);

// Installs the start-up preferences and what a change of them brings about
// (language, appearance, mode), the effect catalogue's translation and the
// program's light and dark themes.
void install_preferences(fw::App& app, const Preferences& preferences);

// The quit sequence of the shell's Quit: the editor asks about unsaved
// documents first; the quit hook keeps what stays unsaved.
void quit(fw::App& app);

}  // namespace shell::window
