#include "framework/qt/gui_app.hpp"

#include <QApplication>
#include <cstdlib>

namespace fw::qt {

void ensure_gui_app() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
