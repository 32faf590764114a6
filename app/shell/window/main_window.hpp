#pragma once
// The build of the program's one main window: the editor's keys, the work
// earlier runs left in the recovery folder and this run's own journal
// folder, the window with the editor inside the pack's root, the globals,
// the quit hook that keeps unsaved work, the start-up documents and the
// task that opens what later starts hand over.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/core/editor.hpp"
#include "app/preferences/startup_state.hpp"
#include "app/services/inbox.hpp"
#include "app/services/recovery_journal.hpp"
#include "framework/core/channel.hpp"

namespace shell::window {

inline constexpr fw::Size MAIN_WINDOW_SIZE{1440, 900};
inline constexpr fw::Size MAIN_WINDOW_MINIMUM{1000, 620};

struct MainWindowStart {
    ::settings::StartupState state;
    std::vector<std::filesystem::path> files;
    sound_app::editor::Editor::Demo demo = sound_app::editor::Editor::Demo::No;
    // What later starts hand over through the inbox.
    fw::Receiver<services::inbox::Paths> forwarded;
};

// The editor's 40 ms tick as the main window runs it: playback on every
// tick, the slow work (the autosave journal) on every twelfth, 480 ms apart,
// counting from the first.
struct EditorTick {
    static constexpr std::uint32_t SLOW_TICK_EVERY = 12;
    std::uint32_t ticks = 0;  // wraps

    void operator()(sound_app::editor::Editor& editor, sound_app::editor::EditorContext& cx);
};

// The journal entries earlier runs kept, then this run's locked session
// folder; nothing and no folder without a data folder.
std::vector<services::journal::Entry> take_over_recovery(
    const std::optional<std::filesystem::path>& data_folder);

// Opens the main window; the error says why it could not.
std::expected<void, std::string> open_main_window(fw::App& app, MainWindowStart start);

}  // namespace shell::window
