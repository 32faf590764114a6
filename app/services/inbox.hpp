#pragma once
// One editor per user: the first start locks "instance.lock" in the data
// folder; a later start writes its file arguments as a message into the data
// folder's "inbox" and waits until the running editor has taken it.
//
// A message is a compact JSON array of absolute paths in a file named by 16
// random hex digits, written as "{id}.part" and renamed to "{id}.json". Who
// deletes the ".json" file first owns it: the running editor deletes a
// message before it uses it, and the sender takes the file's disappearance
// as the answer.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/files.hpp"

namespace services::inbox {

using Paths = std::vector<std::filesystem::path>;

inline constexpr std::chrono::milliseconds WATCH_INTERVAL{300};
inline constexpr std::chrono::milliseconds HAND_OVER_TIME{3000};
inline constexpr std::chrono::milliseconds HAND_OVER_INTERVAL{40};
// A message larger than this is dropped unread.
inline constexpr std::uint64_t MAX_MESSAGE_SIZE = 16 * 1024 * 1024;

// A message's text; none when a path is not UTF-8, which JSON cannot carry.
std::optional<std::string> to_json(const Paths& paths);
// The paths of a message's text: a JSON array of strings, white space around
// it allowed; none for anything else.
std::optional<Paths> from_json(std::string_view text);

// This process holds the single-instance lock.
struct Primary {
    base::fs_util::UniqueFd lock;
    std::filesystem::path inbox;
};
// Start on our own, without the lock.
struct WithoutLock {};
// The running editor took our message: exit.
struct HandedOver {};
using Outcome = std::variant<Primary, WithoutLock, HandedOver>;

// Takes the lock, or hands `files` to the editor that holds it.
Outcome check_single_instance(const Paths& files);

// A start that checks before it executes the whole program (whose libraries
// take most of a start to load, and a hand-over needs none of them) passes
// its outcome on in the environment, the lock left open across the exec. A
// hand-over is never passed on: that start ends.
void pass_on(const Outcome& outcome);
// The outcome a start before the exec passed on, taken once: the variable is
// removed and the lock is again not inherited by the programs this one
// starts. None when nothing was passed, or a lock that is not this user's
// held lock.
std::optional<Outcome> take_passed();

// Gives one message's paths to the program; false once nobody listens.
using SendPaths = std::function<bool(Paths)>;

// One look into the inbox: the messages waiting there, oldest first (by
// last-write time, then by path), each deleted before its paths are kept.
// Unreadable and malformed messages are deleted and dropped; one that cannot
// be deleted is somebody else's and is left alone.
std::vector<Paths> take_messages(const std::filesystem::path& inbox);

// The watcher thread's body: looks at once, then whenever a message arrives
// and at least every `longest_wait`, and sends each message's paths; when
// `send` refuses, closes the lock file and returns.
void watch(const std::filesystem::path& inbox, base::fs_util::UniqueFd lock, const SendPaths& send,
           std::chrono::milliseconds longest_wait = WATCH_INTERVAL);

}  // namespace services::inbox
