#include "app/services/app_info.hpp"

#include <atomic>

#include "app/services/hidden.hpp"
#include "app/services/hidden_settings.hpp"
#include "app/services/panic.hpp"
#include "platform/folders.hpp"

namespace services {

constexpr std::string_view VERSION = VANTRO_VERSION;

namespace {

// A rounded square in the brand's green gradient under a five-bar level
// meter with a soft shadow.
constexpr std::string_view LOGO_SVG =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024">)svg"
    R"svg(<defs>)svg"
    R"svg(<linearGradient id="body" x1="0" y1="0" x2="0" y2="1">)svg"
    R"svg(<stop offset="0" stop-color="#4fd17f"/>)svg"
    R"svg(<stop offset="0.55" stop-color="#23ac5c"/>)svg"
    R"svg(<stop offset="1" stop-color="#138d47"/>)svg"
    R"svg(</linearGradient>)svg"
    R"svg(<filter id="shadow" x="-50%" y="-50%" width="200%" height="200%">)svg"
    R"svg(<feDropShadow dx="0" dy="18" stdDeviation="22" flood-color="#083b1e" flood-opacity="0.38"/>)svg"
    R"svg(</filter>)svg"
    R"svg(</defs>)svg"
    R"svg(<rect width="1024" height="1024" rx="230" fill="url(#body)"/>)svg"
    R"svg(<g fill="#ffffff" filter="url(#shadow)">)svg"
    R"svg(<rect x="214" y="387" width="84" height="250" rx="42"/>)svg"
    R"svg(<rect x="342" y="277" width="84" height="470" rx="42"/>)svg"
    R"svg(<rect x="470" y="192" width="84" height="640" rx="42"/>)svg"
    R"svg(<rect x="598" y="312" width="84" height="400" rx="42"/>)svg"
    R"svg(<rect x="726" y="407" width="84" height="210" rx="42"/>)svg"
    R"svg(</g>)svg"
    R"svg(</svg>)svg";

std::string update_keys() {
    return hidden::text(hidden::settings::update_keys_bytes, hidden::settings::update_keys_seed);
}

std::optional<std::string> update_endpoint() {
    std::string endpoint = hidden::text(hidden::settings::update_endpoint_bytes,
                                        hidden::settings::update_endpoint_seed);
    if (endpoint.empty()) {
        return std::nullopt;
    }
    return endpoint;
}

std::atomic<const AppInfo*> installed{nullptr};

}  // namespace

const AppInfo APP_INFO{
    .key = "sound",
    .name = "Vantro",
    .id = "zz.zelm.sound",
    .website = "https://zelm.example",
    .agent_name = "zelm-sound",
    .installer_name = "zelm-sound",
    .logo_svg = LOGO_SVG,
    .update_keys = update_keys,
    .update_endpoint = update_endpoint,
};

void set_app(const AppInfo& info) {
    const AppInfo* none = nullptr;
    installed.compare_exchange_strong(none, &info, std::memory_order_acq_rel);
}

const AppInfo& app() {
    const AppInfo* info = installed.load(std::memory_order_acquire);
    if (info == nullptr) {
        panic("shell::set_app runs before anything asks for the app");
    }
    return *info;
}

std::optional<std::filesystem::path> data_dir() {
    auto roaming = platform::roaming_data_folder();
    if (!roaming) {
        return std::nullopt;
    }
    return *roaming / app().id;
}

std::optional<std::filesystem::path> logs_dir() {
    auto data = data_dir();
    if (!data) {
        return std::nullopt;
    }
    return *data / "logs";
}

}  // namespace services
