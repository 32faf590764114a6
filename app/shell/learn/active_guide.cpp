/*
 * Keeps the followed guide in one app global, which starting and ending a guide replace whole
 * before refreshing the windows.
 */
#include "app/shell/learn/active_guide.hpp"

#include <utility>

namespace shell::learn {

const sound_app::editor::guides::ActiveGuide* active_guide(fw::App& app) {
    const sound_app::editor::guides::GuideState* state =
        app.try_global<sound_app::editor::guides::GuideState>();
    // Points into the global, so fetch it again after follow_guide or end_active_guide.
    return state != nullptr && state->active ? &*state->active : nullptr;
}

void follow_guide(fw::App& app, sound_app::editor::guides::ActiveGuide guide) {
    guide.performed.clear();
    app.set_global(sound_app::editor::guides::GuideState{std::move(guide)});
    app.refresh_windows();
}

void end_active_guide(fw::App& app) {
    if (active_guide(app) == nullptr) {
        return;
    }
    app.set_global(sound_app::editor::guides::GuideState{});
    app.refresh_windows();
}

}  // namespace shell::learn
