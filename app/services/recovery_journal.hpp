#pragma once
// The recovery journal's index: every running process keeps its unsaved
// documents in a session folder of its own, "recovery/<16 hex digits>" in the
// data folder, marked as taken by the lock on its "session.lock". Beside each
// document's state folder N.journal stands its info record N.json. At
// start-up the folders of processes that ended are scanned for kept work;
// a folder is only ever touched while its lock is held, so a running
// process's journal is never read or removed by another.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/io_error.hpp"
#include "sound/document/package.hpp"
#include "sound/project/journal/state_folder.hpp"

namespace services::journal {

inline constexpr std::string_view RECOVERY_FOLDER_NAME = "recovery";
inline constexpr std::string_view SESSION_LOCK_NAME = "session.lock";

// "recovery" in the data folder; none without a data folder.
std::optional<std::filesystem::path> recovery_root();

// The info record of a kept document.
struct Info {
    std::string name;                               // as the editor shows it
    std::optional<std::filesystem::path> original;  // the file it came from or was saved to
    std::int64_t saved_at = 0;                      // Unix seconds
};

// A kept document found in a session folder of an earlier process.
struct Entry {
    std::filesystem::path session;  // its session folder
    std::filesystem::path state;    // N.journal
    std::filesystem::path info;     // N.json
    Info record;

    // Removes its files, then its session folder when that holds no other
    // document and its lock is free.
    void discard() const;
};

// The entries of one session folder (the info records with a state folder
// beside them that parse), in listing order. Never fails.
std::vector<Entry> scan(const std::filesystem::path& session_folder);

// The start-up pass, before this process has a session folder: the entries
// of every session folder whose lock is free, newest first. An unlocked
// folder that holds no document at all is removed.
std::vector<Entry> scan_sessions(const std::filesystem::path& recovery_root);

// Makes and locks this process's session folder and installs it as the
// journal's root for the rest of the run; the journal is off when that fails.
void start_session(const std::filesystem::path& recovery_root);

// Writes N.json in this process's session folder (nothing without one).
std::expected<void, base::IoError> write_info(std::uint32_t document_id, const Info& info);
std::expected<void, base::IoError> write_info_in(const std::filesystem::path& session_folder,
                                                 std::uint32_t document_id, const Info& info);

// Removes a document's info record and state folder from this process's
// session folder; errors are ignored.
void discard(std::uint32_t document_id);
void discard_in(const std::filesystem::path& session_folder, std::uint32_t document_id);

// The outcome of keeping one document, and of keeping all of them.
enum class KeepStatus : std::uint8_t {
    Nothing = 0,  // saved at its current state, or its changes were declined
    Written = 1,
    Failed = 2,
};
KeepStatus fold(KeepStatus so_far, KeepStatus next);

// One journal write of a document with unsaved changes: its state folder
// (opened when `folder` holds none, and left there), its state, then its
// info record. A failure of either write is logged as a warning and fails
// the whole write, since a state without its record is never offered.
KeepStatus write_document(std::optional<::project::journal::StateFolder>& folder,
                          std::uint32_t document_id, const session::package::Package& package,
                          const Info& info);

// The end of a quit, given the folded status of keeping every document:
// after a failure an error is logged; when nothing needed keeping, this
// process's session folder goes. Kept work always stays.
void finish_quit(KeepStatus folded);

}  // namespace services::journal
