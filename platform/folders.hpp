#pragma once
// The user's folders as the XDG base-directory rules name them, and the
// creation of private folders.

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/io_error.hpp"

namespace platform {

// The per-user application-data folder: `$XDG_DATA_HOME` when it is an
// absolute path, otherwise "$HOME/.local/share" (HOME from the environment,
// else the password database). None when neither gives an absolute path.
std::optional<std::filesystem::path> roaming_data_folder();

// A user folder of the XDG user directories ("XDG_DOCUMENTS_DIR" in
// "$XDG_CONFIG_HOME/user-dirs.dirs", "$HOME/" expanded), else `fallback`
// in the home folder; none when it is not a folder or there is no home.
std::optional<std::filesystem::path> user_folder(std::string_view key, std::string_view fallback);

// Creates `folder` and each missing parent with mode 0700 (exactly, whatever
// the umask), so that no other user can look into them. Folders that exist
// keep their mode. Fails when a component exists but is not a folder.
std::expected<void, base::IoError> create_private_folders(const std::filesystem::path& folder);

}  // namespace platform
