#pragma once
// The process's log records: a level, a target (the writing module's path,
// such as `sound_app::document`) and a message. Until the program installs
// its logger, records at warning level and above go to standard error as
// "[{} {}] {}" (level name, target, message).

#include <functional>
#include <string_view>

namespace base::log {

enum class Level : unsigned char { Error, Warn, Info, Debug, Trace };

// "ERROR", "WARN", "INFO", "DEBUG", "TRACE".
std::string_view level_name(Level level);

using Sink = std::function<void(Level level, std::string_view target, std::string_view message)>;

void write(Level level, std::string_view target, std::string_view message);

// Replaces where records go; an empty sink restores standard error. Gives
// back the sink it replaced.
Sink set_sink(Sink sink);

}  // namespace base::log
