#pragma once

namespace fw::qt {

// Makes sure a QApplication exists, as fonts, images and dialogs need one,
// on the platform Qt picks: the display the environment names, or the one
// QT_QPA_PLATFORM asks for (tests ask for "offscreen"). It never picks the
// offscreen platform by itself, where a window would open unseen; the
// editor's start checks for a display first (`platform::display_available`).
void ensure_gui_app();

}  // namespace fw::qt
