#pragma once
// The settings window's side of the session: the AI Connect page's state
// and actions (the switch, "Ask Every Time", set-up and removal in the
// assistants' settings, "Copy Settings") over the session entity.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/assistant/registration/registration.hpp"
#include "app/shell/settings/ai_connect_page.hpp"
#include "framework/core/app.hpp"

namespace shell::ai {

class Session;

// The entry every assistant gets: the server name and the program that
// starts the bridge (`program_to_register`), this executable besides.
std::optional<assistant::registration::ServerEntry> server_entry();

// True when the program runs from a place it must not be set up from: a
// path with "/AppTranslocation/" or inside the temporary folder.
bool runs_from_temporary_place(const std::optional<assistant::registration::ServerEntry>& entry,
                               const std::filesystem::path& temporary_folder);

// The text "Copy Settings" puts on the clipboard.
std::string settings_text(const assistant::registration::ServerEntry& entry);

std::shared_ptr<settings::AiConnect> connect_service(fw::App& app, fw::WeakEntity<Session> session);

}  // namespace shell::ai
