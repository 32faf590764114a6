#pragma once
// This process's own folder of the recovery journal, with the open lock file
// that marks it as taken while the process runs. Set once, before any
// journal operation, and only read afterwards.

#include <filesystem>
#include <optional>

#include "base/files.hpp"

namespace project::journal {

struct RecoverySession {
    std::filesystem::path folder;
    base::fs_util::UniqueFd lock;  // holds the exclusive lock on "session.lock"
};

// Installs the session, or none when no folder could be made and locked (the
// journal is then off for the run). Only the first call counts: false for a
// later one, whose value is dropped.
bool set_recovery_session(std::optional<RecoverySession> session);

// The session folder; none before `set_recovery_session` or when it was set
// to none.
const std::filesystem::path* recovery_session();

}  // namespace project::journal
