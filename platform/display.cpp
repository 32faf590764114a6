#include "platform/display.hpp"

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether the window platform `entry` of QT_QPA_PLATFORM ("xcb",
// "wayland-egl", "offscreen:fontengine=freetype") can start: the two that
// talk to a display server need theirs named, any other was asked for as it
// is.
bool platform_can_start(std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find(':'));
    if (name.empty()) {
        return false;
    }
    if (name == "xcb") {
        return set("DISPLAY");
    }
    if (name.starts_with("wayland")) {
        return set("WAYLAND_DISPLAY");
    }
    return true;
}

}  // namespace

bool display_available() {
    const char* asked = std::getenv("QT_QPA_PLATFORM");
    if (asked == nullptr || *asked == '\0') {
        return set("DISPLAY") || set("WAYLAND_DISPLAY");
    }
    // A list of platforms is tried in order.
    std::string_view rest(asked);
    for (;;) {
        const std::size_t end = rest.find(';');
        if (platform_can_start(rest.substr(0, end))) {
            return true;
        }
        if (end == std::string_view::npos) {
            return false;
        }
        rest.remove_prefix(end + 1);
    }
}

}  // namespace platform
