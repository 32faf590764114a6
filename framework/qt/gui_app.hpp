#pragma once

#include <optional>
#include <string>

namespace fw::qt {

// Makes sure a QApplication exists, as fonts, images and dialogs need one,
// on the platform Qt picks: the display the environment names, or the one
// QT_QPA_PLATFORM asks for (tests ask for "offscreen"). It never picks the
// offscreen platform by itself, where a window would open unseen; the
// editor's start checks for a display first (`platform::display_available`).
void ensure_gui_app();

// Why Qt could not open windows, found before it is asked to (where it would
// end the process with an abort): the X display it would use does not
// answer. None when nothing in the way can be seen beforehand.
std::optional<std::string> window_platform_problem();

}  // namespace fw::qt
