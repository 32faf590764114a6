#pragma once

namespace fw::qt {

// Makes sure a QGuiApplication exists, as fonts and images need one; with
// no display named it uses Qt's offscreen platform.
void ensure_gui_app();

}  // namespace fw::qt
