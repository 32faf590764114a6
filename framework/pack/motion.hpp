#pragma once
// Whether what moves on screen (dialogs fading out, cards sliding in) moves
// less: the program's own "reduce motion" choice, or the system's setting.

#include "framework/core/app.hpp"

namespace fw::pack {

// The program's choice, given at start-up and on each change of it; the
// windows are redrawn when it changes.
void set_reduced_motion_preference(bool on, App& app);

// The program asked for reduced motion, or the system's animations are
// switched off (asked each time: it changes under the running program).
bool reduced_motion(App& app);

}  // namespace fw::pack
