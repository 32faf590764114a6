#pragma once
// The homes of a test's own: HOME and the data, configuration and cache
// homes that XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME name, fresh
// scratch folders, so that nothing the program or Qt writes (preferences and
// the lists the program keeps, the desktop's recent files, a dialog's
// state, a default documents folder) reaches the user's real home; the
// interface in English. The folders go with the object and the variables
// come back as they were. The test fails when something landed in the home
// folder itself: written beside the homes it was given rather than in them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/i18n/language.hpp"
#include "app/services/app_info.hpp"
#include "base/tests/scratch_folder.hpp"

namespace ui::testing {

class DataHome {
public:
    DataHome() {
        shell::set_app(shell::APP_INFO);
        for (Home& home : homes_) {
            const std::filesystem::path folder = folder_.path() / home.variable;
            std::filesystem::create_directories(folder);
            if (const char* before = std::getenv(home.variable)) {
                home.before = before;
            }
            ::setenv(home.variable, folder.c_str(), 1);
        }
        i18n::language::store(0);
    }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;
    ~DataHome() {
        for (const Home& home : homes_) {
            if (home.before) {
                ::setenv(home.variable, home.before->c_str(), 1);
            } else {
                ::unsetenv(home.variable);
            }
        }
        std::string landed;
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(home_path(), error), end;
             !error && it != end; it.increment(error)) {
            landed += "\n  " + it->path().string();
        }
        if (!landed.empty()) {
            ADD_FAILURE() << "written in the home folder, where the user's own files are, "
                             "rather than in the data, configuration or cache home:"
                          << landed;
        }
    }

    // The data home (XDG_DATA_HOME).
    std::filesystem::path path() const { return folder_.path() / homes_[0].variable; }
    // The configuration home (XDG_CONFIG_HOME).
    std::filesystem::path config_path() const { return folder_.path() / homes_[1].variable; }
    // The home folder (HOME), which stays empty.
    std::filesystem::path home_path() const { return folder_.path() / homes_[3].variable; }

private:
    struct Home {
        const char* variable;
        std::optional<std::string> before;
    };

    base::testing_support::ScratchFolder folder_;
    Home homes_[4] = {{"XDG_DATA_HOME", std::nullopt},
                      {"XDG_CONFIG_HOME", std::nullopt},
                      {"XDG_CACHE_HOME", std::nullopt},
                      {"HOME", std::nullopt}};
};

}  // namespace ui::testing
