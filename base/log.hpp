#pragma once
// The process's one logging facade: every module writes records with a level
// and a target, the path of the writing module ("sound_app::document",
// "shell::update"). The program installs one logger at start-up; until then,
// and in processes that install none, records go nowhere.

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace base::log {

// Most severe first; a record passes when its level is at most the filter's.
enum class Level : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

struct LevelName {
    Level level;
    std::string_view word;  // as the level filter's setting spells it
    std::string_view name;  // as log lines show it
};

inline constexpr std::array<LevelName, 5> LEVEL_NAMES{{
    {Level::Error, "error", "ERROR"},
    {Level::Warn, "warn", "WARN"},
    {Level::Info, "info", "INFO"},
    {Level::Debug, "debug", "DEBUG"},
    {Level::Trace, "trace", "TRACE"},
}};

// "ERROR", "WARN", ...; empty for `Off`.
std::string_view level_name(Level level);

struct Record {
    Level level;
    std::string_view target;
    std::string_view message;
};

// Where records go. Called from any thread.
class Logger {
public:
    virtual ~Logger() = default;
    virtual bool enabled(Level level, std::string_view target) const = 0;
    virtual void log(const Record& record) = 0;
    virtual void flush() = 0;
};

// Installs the process's logger; only the first call succeeds, and the logger
// stays installed for the life of the process.
bool install(Logger& logger);

// The filter: records above it are dropped before they are formatted.
// `Off` (the start value) lets nothing through.
void set_max_level(Level level);
Level max_level();

inline bool passes(Level level) {
    return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(max_level());
}

// Hands a formatted record to the installed logger, if any.
void write(Level level, std::string_view target, std::string_view message);

template <class... Args>
void record(Level level, std::string_view target, fmt::format_string<Args...> format,
            Args&&... args) {
    if (passes(level)) {
        write(level, target, fmt::format(format, std::forward<Args>(args)...));
    }
}

template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    record(Level::Error, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    record(Level::Warn, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    record(Level::Info, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    record(Level::Debug, target, format, std::forward<Args>(args)...);
}
template <class... Args>
void trace(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
    record(Level::Trace, target, format, std::forward<Args>(args)...);
}

}  // namespace base::log
