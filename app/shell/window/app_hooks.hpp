#pragma once
// What the sound editor tells the shell's parts (the settings window): its
// two settings pages and their rows, and its recent-file list, which it
// reaches through the editor the main window registered.

#include <memory>
#include <string_view>

#include "sound/host/host.hpp"

namespace fw {
class App;
}

namespace shell::window {

// `host` lists the devices of the Audio page.
void install_app_hooks(fw::App& app, std::shared_ptr<audio::host::Host> host);

// Whether the editor's recent-file list holds an entry; false without an
// editor (the list is the editor's).
bool has_recent_files(fw::App& app);
// Empties the editor's list and writes the empty "recent.json"; nothing
// without an editor.
void clear_recent_files(fw::App& app);

// The settings window at the page the editor names ("Audio", "AI Connect",
// "General"); an unknown name opens the window at its last page.
void open_settings_page(fw::App& app, std::string_view page);

}  // namespace shell::window
