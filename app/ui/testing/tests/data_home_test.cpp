// A test's own homes: the program's folders are found inside them while
// they last, the variables come back as they were after, and a file written
// in the home folder itself fails the test.
#include "app/ui/testing/data_home.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/folders.hpp"
#include "platform/recent_documents.hpp"

namespace ui::testing {
namespace {

namespace fs = std::filesystem;

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "(unset)" : value;
}

bool inside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

constexpr const char* VARIABLES[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};

TEST(DataHome, TheProgramsFoldersAreTheTestsOwnUntilItEnds) {
    std::vector<std::string> before;
    for (const char* name : VARIABLES) {
        before.push_back(variable(name));
    }
    fs::path data;
    fs::path config;
    fs::path home_folder;
    {
        DataHome home;
        data = home.path();
        config = home.config_path();
        home_folder = home.home_path();
        for (const fs::path& folder : {data, config, home_folder}) {
            EXPECT_TRUE(fs::is_directory(folder)) << folder;
        }
        EXPECT_EQ(variable("HOME"), home_folder.string());
        EXPECT_EQ(variable("XDG_CONFIG_HOME"), config.string());
        EXPECT_TRUE(inside(variable("XDG_CACHE_HOME"), home_folder.parent_path()));
        EXPECT_EQ(platform::roaming_data_folder(), data);
        ASSERT_TRUE(services::data_dir().has_value());
        EXPECT_TRUE(inside(*services::data_dir(), data)) << *services::data_dir();
        ASSERT_TRUE(platform::recent_documents_file().has_value());
        EXPECT_TRUE(inside(*platform::recent_documents_file(), data));
    }
    EXPECT_FALSE(fs::exists(home_folder.parent_path()));
    for (std::size_t i = 0; i < std::size(VARIABLES); ++i) {
        EXPECT_EQ(variable(VARIABLES[i]), before[i]) << VARIABLES[i];
    }
}

// What a program that ignored the homes it was given would write.
TEST(DataHome, AFileWrittenInTheHomeFolderFailsTheTest) {
    const char* files[] = {
        ".local/share/zz.zelm.sound/preferences.json",
        ".config/QtProject.conf",
        "take.wav",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        EXPECT_NONFATAL_FAILURE(
            {
                const DataHome home;
                const fs::path path = home.home_path() / file;
                fs::create_directories(path.parent_path());
                std::ofstream(path) << "{}";
            },
            "written in the home folder");
    }
}

// A test that changes the language inside leaves the next one the language
// it found, as a test without homes of its own expects.
TEST(DataHome, TheInterfaceIsEnglishInsideAndTheLanguageComesBackAfter) {
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::Hungarian));
    {
        const DataHome home;
        EXPECT_EQ(i18n::language::current(), i18n::Language::English);
        i18n::language::store(static_cast<std::uint8_t>(i18n::Language::German));
    }
    EXPECT_EQ(i18n::language::current(), i18n::Language::Hungarian);
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::English));
}

}  // namespace
}  // namespace ui::testing
