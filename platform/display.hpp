#pragma once
// Whether there is a graphical display to show windows on.

namespace platform {

// A display named by DISPLAY (X11) or WAYLAND_DISPLAY, or a window platform
// asked for by name in QT_QPA_PLATFORM (as tests ask for "offscreen"). An
// editor started without one would run where nobody sees it.
bool display_available();

}  // namespace platform
