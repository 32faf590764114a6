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

std::vector<ui::components::checklist::ChecklistItem> checklist_items(const ActiveGuide& guide) {
    std::vector<ui::components::checklist::ChecklistItem> items;
    items.reserve(guide.steps.size());
    for (const GuideStep& step : guide.steps) {
        items.push_back(
            ui::components::checklist::ChecklistItem(step.label).done(guide.contains(step.action)));
    }
    return items;
}

}  // namespace learn
