#pragma once
// A data folder of the test's own: the program's data (preferences and the
// lists it writes) goes to a fresh scratch folder that XDG_DATA_HOME names,
// the interface in English; the folder goes with the object.

#include <cstdlib>
#include <filesystem>

#include "app/i18n/language.hpp"
#include "app/services/app_info.hpp"
#include "base/tests/scratch_folder.hpp"

namespace ui::testing {

class DataHome {
public:
    DataHome() {
        shell::set_app(shell::APP_INFO);
        ::setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
        i18n::language::store(0);
    }

    const std::filesystem::path& path() const { return folder_.path(); }

private:
    base::testing_support::ScratchFolder folder_;
};

}  // namespace ui::testing
