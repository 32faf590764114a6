#pragma once
// The date under a recent file's name: "Today, 09:05", "Yesterday, 23:59",
// or the day and month (and the year when it is not this year), by local
// calendar days.

#include <cstdint>
#include <optional>
#include <string>

#include "app/shell/start/texts.hpp"

namespace shell::home {

// Times are nanoseconds since 1970-01-01 UTC, turned into local time by the
// process's time zone; none when a time has no local form.
std::optional<std::string> recent_date_label(std::int64_t modified_ns, std::int64_t now_ns,
                                             const home::HomeTexts& texts);

}  // namespace shell::home
