#pragma once
// What a start remembers of the last run: the recent documents, the main
// window's bounds and the preferences, read on a thread of their own while
// the rest of start-up goes on. Nothing here writes a file.

#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

#include "app/preferences/preferences.hpp"
#include "app/preferences/recent_files.hpp"

namespace settings {

inline constexpr std::string_view WINDOW_FILE_NAME = "window.json";

struct WindowState {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool maximized = false;
    friend bool operator==(const WindowState&, const WindowState&) = default;
};

// The bounds in a file's text when they are whole and of a usable size.
std::optional<WindowState> parse_window_state(std::string_view text);

struct StartupState {
    Preferences preferences{};
    recent::RecentFiles recent{};
    std::optional<WindowState> window{};
};

// The three files of the data folder, each replaced by its default when it
// cannot be read; without a folder, all defaults.
StartupState load_state(const std::optional<std::filesystem::path>& data_folder);

// `load_state` of the program's data folder on a thread of its own.
class StartupLoader {
public:
    StartupLoader();
    ~StartupLoader();
    StartupLoader(const StartupLoader&) = delete;
    StartupLoader& operator=(const StartupLoader&) = delete;
    // Waits for the thread; once only.
    StartupState join();

private:
    StartupState state_;
    std::thread thread_;
};

}  // namespace settings
