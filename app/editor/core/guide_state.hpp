#pragma once
// The learn panel's guide state, an application global: the active guide and
// the actions the user performed while it is open. The editor reports
// actions into it; the learn panel decides which steps they satisfy.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace learn {

struct ActiveGuide {
    std::shared_ptr<const std::string> id;
    std::set<std::string, std::less<>> performed;

    bool contains(std::string_view action) const { return performed.contains(action); }
    void insert(std::string_view action) { performed.emplace(action); }
};

struct GuideState {
    std::optional<ActiveGuide> active;
};

}  // namespace learn
