#pragma once
// Environment variables a test changes for the life of one object: when it
// goes, each comes back as it was before its first change (or unset), so a
// later test of the same binary never runs with a home or runtime folder
// that is gone. Objects that change the same variable must end in the
// reverse order of their start, as members and locals do.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace base::testing_support {

class EnvironmentChanges {
public:
    EnvironmentChanges() = default;
    EnvironmentChanges(const EnvironmentChanges&) = delete;
    EnvironmentChanges& operator=(const EnvironmentChanges&) = delete;
    ~EnvironmentChanges() {
        for (auto kept = kept_.rbegin(); kept != kept_.rend(); ++kept) {
            if (kept->second) {
                ::setenv(kept->first.c_str(), kept->second->c_str(), 1);
            } else {
                ::unsetenv(kept->first.c_str());
            }
        }
    }

    void set(const std::string& name, const std::string& value) {
        keep(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name) {
        keep(name);
        ::unsetenv(name.c_str());
    }

private:
    // The value before the first change; later changes keep no other.
    void keep(const std::string& name) {
        for (const auto& kept : kept_) {
            if (kept.first == name) {
                return;
            }
        }
        const char* before = std::getenv(name.c_str());
        kept_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

}  // namespace base::testing_support
