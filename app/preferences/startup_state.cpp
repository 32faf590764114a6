/*
 * Gathers the state of the last run into one value, on a thread started by the loader's
 * constructor and collected by `join`. Each source is read independently and falls back to its
 * default, so one bad file does not cost the others. Window bounds pass two checks, the form of
 * the record and then the size, before they are accepted.
 */
#include "app/preferences/startup_state.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/services/app_info.hpp"
#include "base/files.hpp"
#include "base/json.hpp"

namespace settings {
namespace {

namespace json = base::json;

constexpr std::array<std::string_view, 5> WINDOW_KEYS = {"x", "y", "width", "height", "maximized"};
constexpr json::RecordForm WINDOW_FORM{.name = "WindowState",
                                       .keys = WINDOW_KEYS,
                                       .array_form = json::ArrayForm{.required_values = 5}};

constexpr float MIN_WIDTH = 600;
constexpr float MIN_HEIGHT = 440;
constexpr float MAX_SIDE = 20000;

// All five fields are required; none is filled in with a default.
json::Result<WindowState> read_window(const json::Value& value) {
    const json::Fields fields = VANTRO_TRY(json::Fields::take(value, WINDOW_FORM));
    return WindowState{.x = VANTRO_TRY(fields.required("x", json::read_f32)),
                       .y = VANTRO_TRY(fields.required("y", json::read_f32)),
                       .width = VANTRO_TRY(fields.required("width", json::read_f32)),
                       .height = VANTRO_TRY(fields.required("height", json::read_f32)),
                       .maximized = VANTRO_TRY(fields.required("maximized", json::read_bool))};
}

bool usable(const WindowState& state) {
    // A width or height that is not a number fails its comparisons by itself, so only the position
    // needs the finite test. 600 by 440 is accepted, 599 by 440 is not. Negative positions pass.
    return std::isfinite(state.x) && std::isfinite(state.y) && state.width >= MIN_WIDTH &&
           state.width <= MAX_SIDE && state.height >= MIN_HEIGHT && state.height <= MAX_SIDE;
}

std::optional<std::string> small_file_text(const std::filesystem::path& path) {
    auto bytes = base::fs_util::read_limited(path, SMALL_FILE_LIMIT);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

}  // namespace

std::optional<WindowState> parse_window_state(std::string_view text) {
    auto value = json::parse(text, json::DEFAULT_DEPTH_LIMIT, json::Duplicates::Refuse);
    if (!value) {
        return std::nullopt;
    }
    auto state = read_window(*value);
    if (!state || !usable(*state)) {
        return std::nullopt;
    }
    return *state;
}

StartupState load_state(const std::optional<std::filesystem::path>& data_folder) {
    StartupState state;
    if (!data_folder) {
        return state;
    }
    state.recent = recent::RecentFiles::load(*data_folder);
    if (auto text = small_file_text(*data_folder / WINDOW_FILE_NAME)) {
        state.window = parse_window_state(*text);
    }
    if (auto preferences = read_preferences(*data_folder)) {
        state.preferences = std::move(*preferences);
    }
    // Applied to read and default preferences alike: a stored 50 becomes 20, the default 10 stays.
    state.preferences.shell.recent_limit =
        std::min<std::uint64_t>(state.preferences.shell.recent_limit, recent::MAX_ENTRIES);
    return state;
}

// The thread writes `state_` without a lock. That works because `state_` is declared before
// `thread_`, so it exists when the thread starts, and because it is read only after the thread is
// joined.
StartupLoader::StartupLoader() : thread_([this] { state_ = load_state(services::data_dir()); }) {}

StartupLoader::~StartupLoader() {
    // Destroying a thread that is still joinable ends the program, so a loader that was never
    // joined waits here. After `join` there is nothing left to wait for.
    if (thread_.joinable()) {
        thread_.join();
    }
}

StartupState StartupLoader::join() {
    // A second call would throw here, as the thread is no longer joinable.
    thread_.join();
    return std::move(state_);
}

}  // namespace settings
