#include "framework/qt/gui_app.hpp"

#include <xcb/xcb.h>
#include <QApplication>

#include <cstdlib>
#include <string_view>

namespace fw::qt {

namespace {

// Whether Qt would use X alone: its default here, or the one platform asked
// for. A list of platforms falls back by itself.
bool only_x_would_be_tried() {
    const char* asked = std::getenv("QT_QPA_PLATFORM");
    if (asked == nullptr || *asked == '\0') {
        return true;
    }
    const std::string_view platforms(asked);
    return platforms.find(';') == std::string_view::npos &&
           platforms.substr(0, platforms.find(':')) == "xcb";
}

}  // namespace

std::optional<std::string> window_platform_problem() {
    const char* display = std::getenv("DISPLAY");
    if (!only_x_would_be_tried() || display == nullptr || *display == '\0') {
        return std::nullopt;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answered = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (answered) {
        return std::nullopt;
    }
    return "the display " + std::string(display) + " does not answer";
}

void ensure_gui_app() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    static int argc = 1;
    static char name[] = "vantro";
    static char* argv[] = {name, nullptr};
    // A QApplication, not only a QGuiApplication: file dialogs and message
    // boxes are widgets. It lives until the process ends: destroyed among
    // the static objects, it would run its clean-up after Qt's own globals
    // are gone.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

}  // namespace fw::qt
