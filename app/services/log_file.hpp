#pragma once
// The editor's log: every record goes to standard error as
// "[{level} {target}] {message}" and, with the local time in front, to
// "app.log" in the logs folder. At start-up an "app.log" over 1 MiB becomes
// "app.1.log", so one earlier run survives.

#include <cstdint>
#include <string_view>

#include "base/log.hpp"

namespace services {

// The size above which the start-up renames "app.log".
inline constexpr std::uint64_t LOG_ROTATION_SIZE = 1024 * 1024;

// The filter a `PLIX_LOG` value asks for: one of the level words in any
// letter case, exactly; anything else, and no value, is warn.
base::log::Level level_from_setting(const char* value);

// Sets the process logger up from `PLIX_LOG` and the logs folder. Without a
// logs folder or a writable "app.log" the records go to standard error only.
// The descriptor must be installed.
void set_up_log();

}  // namespace services
