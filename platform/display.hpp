#pragma once
// Whether there is a graphical display to show windows on.

namespace platform {

// A display named by DISPLAY (X11) or WAYLAND_DISPLAY; or, where
// QT_QPA_PLATFORM names the window platforms to try, one of them that can
// start: "xcb" with DISPLAY set, "wayland…" with WAYLAND_DISPLAY set, or
// any other asked for by name (as tests ask for "offscreen"). An editor
// started without one would run where nobody sees it, or not at all.
bool display_available();

}  // namespace platform
