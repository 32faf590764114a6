#include "framework/qt/gui_app.hpp"

#include <QApplication>

namespace fw::qt {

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
