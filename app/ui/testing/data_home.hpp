#pragma once
// The homes of a test's own: HOME and the data, configuration and cache
// homes that XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME name, fresh
// scratch folders, so that nothing the program or Qt writes (preferences and
// the lists the program keeps, the desktop's recent files, a dialog's
// state, a default documents folder) reaches the user's real home; the
// interface in English. The folders go with the object and the variables
// and the language come back as they were. The test fails when something landed in the home
// folder itself: written beside the homes it was given rather than in them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/i18n/language.hpp"
#include "app/services/app_info.hpp"
#include "base/testing/environment/environment.hpp"
#include "base/tests/scratch_folder.hpp"

namespace ui::testing {

class DataHome {
public:
    DataHome() : language_before_(i18n::language::current()) {
        services::set_app(services::APP_INFO);
        for (const char* variable : HOMES) {
            const std::filesystem::path folder = folder_.path() / variable;
            std::filesystem::create_directories(folder);
            environment_.set(variable, folder);
        }
        i18n::language::store(0);
    }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;
    ~DataHome() {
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
        i18n::language::store(static_cast<std::uint8_t>(language_before_));
    }

    // The data home (XDG_DATA_HOME).
    std::filesystem::path path() const { return folder_.path() / HOMES[0]; }
    // The configuration home (XDG_CONFIG_HOME).
    std::filesystem::path config_path() const { return folder_.path() / HOMES[1]; }
    // The home folder (HOME), which stays empty.
    std::filesystem::path home_path() const { return folder_.path() / HOMES[3]; }

private:
    static constexpr const char* HOMES[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                            "HOME"};

    i18n::Language language_before_;
    base::testing_support::ScratchFolder folder_;
    base::testing_support::EnvironmentChanges environment_;
};

}  // namespace ui::testing
