#pragma once
// The three window buttons at the right end of a title bar: minimise,
// maximise (restore while maximised) and close. They carry no handlers of
// their own: each declares its window-control area and the window acts.

#include "framework/view/elements.hpp"

namespace ui::chrome {

// The three buttons' width together, in px.
inline constexpr float CAPTION_BUTTONS_WIDTH = 3 * 46;

struct CaptionButtons {
    fw::AnyElement render(fw::Window& window, fw::App& app) &&;
};

}  // namespace ui::chrome
