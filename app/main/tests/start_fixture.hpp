#pragma once
// A user of their own for each test: a fresh data home that `vantro` and the
// editor stand-in are started with.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/process.hpp"
#include "base/tests/scratch_folder.hpp"

namespace vantro_testing {

inline const std::string VANTRO = VANTRO_EXECUTABLE;
inline const std::string STAND_IN = EDITOR_STAND_IN;

inline constexpr std::string_view NOT_BUILT_YET =
    "[ERROR shell::run] the editor window is not built yet\n";

class StartFixture : public ::testing::Test {
protected:
    std::filesystem::path data() const { return home_.path() / "zz.zelm.sound"; }
    std::filesystem::path inbox() const { return data() / "inbox"; }

    std::map<std::string, std::optional<std::string>> environment() const {
        return {{"XDG_DATA_HOME", home_.path().string()}, {"PLIX_LOG", std::nullopt}};
    }

    std::unique_ptr<Process> start(const std::string& program,
                                   const std::vector<std::string>& arguments = {},
                                   const std::string& folder = {}) const {
        return std::make_unique<Process>(program, arguments, environment(), folder);
    }

    // The messages waiting in the inbox.
    std::vector<std::filesystem::path> waiting() const {
        std::vector<std::filesystem::path> found;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(inbox(), ignored)) {
            found.push_back(entry.path());
        }
        return found;
    }

    base::testing_support::ScratchFolder home_;
};

}  // namespace vantro_testing
