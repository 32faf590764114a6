#pragma once
// The application descriptor: the one record of the program's names that
// every shell part reads, installed once at start-up, and the per-user
// folders derived from it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace services {

// The program's version, as the build states it; built into the texts that
// carry it, not a field of the descriptor.
extern const std::string_view VERSION;

struct AppInfo {
    std::string_view key;             // "sound": the action namespace and format key
    std::string_view name;            // the display name
    std::string_view id;              // the identity string, also the data folder's name
    std::string_view website;         // the maker's web address
    std::string_view agent_name;      // the product token of the HTTP user agent
    std::string_view installer_name;  // the prefix of downloaded update installers
    std::string_view logo_svg;        // the application logo, SVG source
    // Key lines "<key id>:<base64 key>", one per line; stored hidden.
    std::string (*update_keys)();
    // The address update checks ask; none when the build has no endpoint.
    std::optional<std::string> (*update_endpoint)();
};

// Vantro's descriptor, the only one the program builds.
extern const AppInfo APP_INFO;

// Installs `info` unless a descriptor is already installed (then nothing
// changes). Safe from any thread.
void set_app(const AppInfo& info);

// The installed descriptor; stops the program when none is installed yet.
const AppInfo& app();

// The per-user data folder (the roaming application-data folder joined with
// the identity string) and its "logs" subfolder; none when the roaming folder
// is unknown. Neither is created here.
std::optional<std::filesystem::path> data_dir();
std::optional<std::filesystem::path> logs_dir();

}  // namespace services
