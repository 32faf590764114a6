#pragma once
// A logger for tests: records every record of every level in memory, so a
// test can see what a module logged. Installed on first use for the rest of
// the test process.

#include <string>
#include <vector>

#include "base/log.hpp"

namespace base::testing_support {

struct CapturedRecord {
    base::log::Level level;
    std::string target;
    std::string message;
    friend bool operator==(const CapturedRecord&, const CapturedRecord&) = default;
};

// Starts capturing (installing the logger at trace level when it is the
// first) and forgets what was captured so far.
void start_capturing_log();

// The records since the last call, oldest first; a record of another thread
// counts too.
std::vector<CapturedRecord> take_captured_log();

// Captures from its making; `lines` gives the records since then, or since
// its last call, as "LEVEL target message".
struct CapturedLog {
    CapturedLog() { start_capturing_log(); }
    std::vector<std::string> lines() const;
};

}  // namespace base::testing_support
