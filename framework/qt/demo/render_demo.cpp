// Renders the demo tree to a PNG, by default on Qt's offscreen platform:
// render_demo OUT.png
#include <cstdio>

#include "framework/qt/demo/demo_tree.hpp"
#include "framework/qt/scene_painter.hpp"
#include "framework/testing/element_window.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
        return 2;
    }
    // A platform already chosen in the environment wins. Qt reads this variable when its GUI
    // application is created, so it is set before the app below.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    fw::testing::TestApp app;
    fw::demo::use_qt_services(app);
    auto win = fw::testing::open_element_window(app, fw::demo::DEMO_SIZE, fw::demo::demo_tree);
    win.draw();
    // The scene is read only after draw() has produced the frame. PNG is written whatever the
    // file's extension, and a failed save exits with 1, bad usage with 2.
    if (!fw::qt::render_scene(win.frame().scene()).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "render_demo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
