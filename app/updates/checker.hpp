#pragma once
// The update checker: one entity on the UI thread for the whole run. It
// checks the signed update information at most once a day while automatic
// checks are on, and on demand; it records each successful check in the
// stamp "update-check.json" and keeps a verified newer release in its state.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/actions/actions.hpp"
#include "app/updates/signed_info.hpp"
#include "framework/core/app.hpp"

namespace update {

inline constexpr std::chrono::seconds FIRST_WAIT{8};
inline constexpr std::chrono::seconds SCHEDULE_PERIOD{3600};
inline constexpr std::uint64_t STAMP_MAX_AGE_SECONDS = 86'400;
inline constexpr std::string_view STAMP_FILE = "update-check.json";
inline constexpr std::string_view LOG_TARGET = "shell::update";

// The texts the checker shows, in English until the shell's text table
// carries them.
struct UpdateTexts {
    std::string_view up_to_date = "{app} is up to date";
    std::string_view newest_version = "Version {version} is the newest one.";
    std::string_view check_failed = "Couldn’t check for updates";
    std::string_view check_connection = "Check your internet connection and try again.";
    std::string_view not_in_build = "This version doesn’t check for updates.";
    std::string_view ok = "OK";
};
inline constexpr UpdateTexts UPDATE_TEXTS{};

// What the checker needs of the shell around it: the main window that
// result prompts show over, and the preference that turns automatic checks
// on. The editor's shell implements it.
class UpdateShell {
public:
    virtual ~UpdateShell() = default;
    // The recorded main window; none when no main window is recorded.
    virtual std::optional<fw::AnyWindowHandle> main_window(fw::App& app) = 0;
    // The `check_updates` preference; on when no preferences are registered.
    virtual bool automatic_checks_on(fw::App& app) = 0;
};

// Where the checker gets its configuration, results, folder and time; the
// defaults are the program's own.
struct CheckerServices {
    std::shared_ptr<UpdateShell> shell;
    std::function<std::optional<UpdateConfig>()> load_config = update::load_config;
    std::function<CheckResult(const UpdateConfig&)> fetch = [](const UpdateConfig& config) {
        return fetch_and_verify(config);
    };
    std::function<std::optional<std::filesystem::path>()> data_dir = default_data_dir;
    std::function<std::chrono::system_clock::time_point()> wall_clock =
        std::chrono::system_clock::now;

    static std::optional<std::filesystem::path> default_data_dir();
};

struct Idle {};
struct Checking {};
struct Available {
    Release release;
};
using UpdateState = std::variant<Idle, Checking, Available>;

enum class CheckKind : std::uint8_t { Automatic, Manual };

struct Updates {
    UpdateState state = Idle{};
    std::optional<fw::Task<>> check_task{};
    std::optional<fw::Task<>> schedule_task{};  // only where the build has update information
    std::shared_ptr<const CheckerServices> services{};

    bool is_checking() const { return std::holds_alternative<Checking>(state); }
};

// The application global through which the action and the settings reach
// the checker; set in every build.
struct GlobalUpdates {
    fw::Entity<Updates> updates;
};

// Creates the checker, starts its schedule when there is update
// information, and sets GlobalUpdates.
fw::Entity<Updates> create_updates(fw::App& app, CheckerServices services);

// What the shell's run function does once, before the main window opens:
// with update information, the removal of leftover update folders in the
// background; then the checker and the listener of its action.
fw::Entity<Updates> start_update_checks(fw::App& app, CheckerServices services);

// Starts a check, replacing any running one; nothing without update
// information.
void start_check(Updates& updates, fw::Context<Updates>& cx, CheckKind kind);
// A manual check, unless one is running: then only the observers hear of it.
void manual_check(Updates& updates, fw::Context<Updates>& cx);

// The listener of shell::CheckForUpdates, registered app-wide.
void listen_for_check_action(fw::App& app, std::shared_ptr<UpdateShell> shell);

// An informational prompt over `window` with one "OK" button.
void show_prompt(fw::App& app, fw::AnyWindowHandle window, std::string message, std::string detail);

// Whole Unix seconds of the last successful check; 0 when there is no
// readable stamp.
std::uint64_t read_stamp(const CheckerServices& services);
// Records a successful check now; failures are ignored.
void write_stamp(const CheckerServices& services);

}  // namespace update
