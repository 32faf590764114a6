#include "app/shell/learn/active_guide.hpp"

#include <utility>

namespace learn {

const ActiveGuide* active_guide(fw::App& app) {
    const GuideState* state = app.try_global<GuideState>();
    return state != nullptr && state->active ? &*state->active : nullptr;
}

void follow_guide(fw::App& app, ActiveGuide guide) {
    guide.performed.clear();
    app.set_global(GuideState{std::move(guide)});
    app.refresh_windows();
}

void end_active_guide(fw::App& app) {
    if (active_guide(app) == nullptr) {
        return;
    }
    app.set_global(GuideState{});
    app.refresh_windows();
}

}  // namespace learn
