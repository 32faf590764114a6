#pragma once
// Where the editor and an assistant's bridge meet: the per-user "ai" folder,
// the secret file and the socket, all derived from the program's identity
// and the user, so that both ends find them without talking first. Also the
// checks and small helpers both ends share. Plain functions without state.

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/io_error.hpp"

namespace assistant {

struct EndpointLocation {
    std::filesystem::path ai_dir{};       // data folder / identity / "ai"
    std::filesystem::path secret_file{};  // ai_dir / "secret"
    // The runtime folder (else `ai_dir`) / "<prefix>-ai-<16 hex>".
    std::filesystem::path socket_path{};
};

// From the environment: the roaming data folder and `$XDG_RUNTIME_DIR` (used
// only when it is an absolute path). None without a data folder. Creates
// nothing.
std::optional<EndpointLocation> endpoint_location(std::string_view identity);

// The derivation itself: `user` (the user id in decimal) and the "ai" folder
// enter a SHA-256 digest whose first 8 bytes name the socket, so two users
// or two identities never share one.
EndpointLocation endpoint_location_in(const std::filesystem::path& roaming_folder,
                                      const std::optional<std::filesystem::path>& runtime_folder,
                                      std::string_view identity, std::string_view user);

// The user that runs this process, as the text the derivation uses.
std::string current_user_text();

// This program's executable, canonical when it can be made so.
std::expected<std::filesystem::path, base::IoError> own_image_path();

// What the assistants are to start for the bridge, given this program's
// `image`: the front `vantro` beside the whole program `vantro-full` when
// it is ours (a regular executable file of the same owner), as earlier
// versions registered it; else `image`. The bridge that the front executes
// runs `image` all the same, so the peer checks keep comparing images.
std::filesystem::path program_to_register(const std::filesystem::path& image);

struct PeerError {
    enum class Kind : std::uint8_t { OtherUser, OtherProgram, Unidentified };
    Kind kind = Kind::Unidentified;
    uid_t uid = 0;                    // OtherUser: the peer's user id
    std::filesystem::path program{};  // OtherProgram: as the system gave it
    std::string reason{};             // Unidentified: the system's error text

    std::string message() const;
};

// Is the process at the other end of `socket` run by this user and this
// same program? Both ends ask it of each other.
std::expected<void, PeerError> check_peer_program(const std::filesystem::path& own_path,
                                                  int socket);

// The client name both ends use: control characters dropped, at most 64
// characters kept, then white space trimmed; "AI" when nothing is left.
std::string sanitize_client_name(std::string_view name);

// 32 random bytes as 64 lowercase hexadecimal digits, made anew each time
// AI Connect is turned on.
std::expected<std::string, base::IoError> make_session_secret();

}  // namespace assistant
