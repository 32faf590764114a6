#include "platform/display.hpp"

#include <array>
#include <cstdlib>

namespace platform {

bool display_available() {
    constexpr std::array<const char*, 3> NAMES = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    for (const char* name : NAMES) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace platform
