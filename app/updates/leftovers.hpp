#pragma once
// Update folders that earlier runs left in the temporary folder, removed at
// start-up. The temporary folder is shared by every user, so only folders of
// our own user that nobody else can write into are touched, every step works
// relative to an open folder, and no link is ever followed.

#include <chrono>
#include <filesystem>
#include <string_view>

namespace update {

// A folder last written less than this long ago may still be in use.
inline constexpr std::chrono::seconds LEFTOVER_MIN_AGE{600};
inline constexpr std::size_t LEFTOVER_DIGITS = 16;

// Removes "{stem}-update-" + 16 hexadecimal digits folders directly inside
// `folder` that are old enough. Reports nothing: a folder that stays is
// tried again at the next start.
void remove_leftover_update_folders_in(const std::filesystem::path& folder, std::string_view stem,
                                       std::chrono::system_clock::time_point now);

// The same for the user's temporary folder and the descriptor's stem.
void remove_leftover_update_folders();

}  // namespace update
