#pragma once

namespace fw::qt {

// Makes sure a QApplication exists, as fonts, images and dialogs need one;
// with no display named it uses Qt's offscreen platform.
void ensure_gui_app();

}  // namespace fw::qt
