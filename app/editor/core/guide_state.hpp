#pragma once
// The learn panel's guide state, an application global: the active guide
// (its id, title and steps) and the actions the user performed while it is
// open. The editor reports actions into it; the learn module
// (app/shell/learn/active_guide.hpp) starts and ends it and decides which
// steps they satisfy. It lives here because the editor below the shell
// writes it.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sound_app::editor::guides {

// One step of a followed guide: the action that does it and its label.
struct GuideStep {
    std::string action;
    std::string label;
};

struct ActiveGuide {
    std::shared_ptr<const std::string> id;
    std::set<std::string, std::less<>> performed;
    std::string title = {};
    std::vector<GuideStep> steps = {};

    bool contains(std::string_view action) const { return performed.contains(action); }
    void insert(std::string_view action) { performed.emplace(action); }
};

struct GuideState {
    std::optional<ActiveGuide> active;
};

}  // namespace sound_app::editor::guides
