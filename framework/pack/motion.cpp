/*
 * Combines the program's stored choice with the platform's setting to decide whether motion is
 * reduced.
 */
#include "framework/pack/motion.hpp"

namespace fw::pack {
namespace {

struct ReducedMotionPreference {
    bool on = false;
};

}  // namespace

void set_reduced_motion_preference(bool on, App& app) {
    const auto* held = app.try_global<ReducedMotionPreference>();
    // No stored choice counts as off, so a first call with false neither stores nor redraws.
    if ((held != nullptr && held->on) == on) {
        return;
    }
    app.set_global(ReducedMotionPreference{.on = on});
    app.refresh_windows();
}

bool reduced_motion(App& app) {
    const auto* preference = app.try_global<ReducedMotionPreference>();
    // Either one is enough: a stored false cannot override the system's setting.
    return (preference != nullptr && preference->on) || app.platform().reduced_motion();
}

}  // namespace fw::pack
