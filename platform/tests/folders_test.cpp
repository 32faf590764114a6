/*
 * Checks where user folders are looked up and how private folders are created, against real files
 * and a changed environment. Each lookup test first sets HOME and the XDG variables through a
 * scope object that puts the old values back, so the tests do not disturb one another. The
 * creation tests work in a scratch folder and read the permission bits back with stat.
 */
#include "platform/folders.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fstream>

#include <cstdlib>
#include <optional>
#include <string>

#include "base/tests/scratch_folder.hpp"

namespace {

using base::testing_support::ScratchFolder;

// Sets (or, with none, removes) an environment variable for one scope.
class EnvironmentSetting {
public:
    // Copies the old value before changing anything, because the pointer from getenv may not
    // survive setenv. A variable that was not set leaves old_ empty, and the destructor then
    // removes it again.
    EnvironmentSetting(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        apply(value);
    }
    ~EnvironmentSetting() { apply(old_); }
    // A copy would restore the variable a second time, at the end of its own scope.
    EnvironmentSetting(const EnvironmentSetting&) = delete;
    EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

private:
    // An empty string is still a value: it sets the variable to nothing, which differs from
    // removing it.
    void apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Just the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

mode_t mode_of(const std::filesystem::path& path) {
    struct stat status{};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // The mask drops the file type and keeps the permission bits: 040700 for a folder becomes
    // 0700.
    return status.st_mode & 07777;
}

struct FolderCase {
    std::optional<std::string> data_home;
    std::string expected;
};

TEST(RoamingDataFolder, FollowsTheXdgRules) {
    const EnvironmentSetting home("HOME", "/home/ada");
    const FolderCase cases[] = {
        {"/data/ada", "/data/ada"},
        {std::nullopt, "/home/ada/.local/share"},
        {"", "/home/ada/.local/share"},
        {"relative/share", "/home/ada/.local/share"},
    };
    // An empty or relative XDG_DATA_HOME counts as not set, so three of the four cases end in the
    // folder under HOME.
    for (const auto& c : cases) {
        const EnvironmentSetting data_home("XDG_DATA_HOME", c.data_home);
        EXPECT_EQ(platform::roaming_data_folder(), std::filesystem::path(c.expected))
            << c.data_home.value_or("(unset)");
    }
}

TEST(RoamingDataFolder, WithoutHomeTheUsersEntryServes) {
    const EnvironmentSetting home("HOME", std::nullopt);
    const EnvironmentSetting data_home("XDG_DATA_HOME", std::nullopt);
    const auto folder = platform::roaming_data_folder();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->is_absolute());
    // The home folder depends on the account running the test, so just the fixed end of the path
    // is compared.
    EXPECT_EQ(folder->filename(), "share");
}

TEST(UserFolder, TheUserDirsEntryElseTheFallbackInHomeWhenItIsAFolder) {
    const ScratchFolder scratch;
    const auto home_path = scratch.path() / "home";
    std::filesystem::create_directories(home_path / ".config");
    std::filesystem::create_directories(home_path / "Dokumente");
    std::filesystem::create_directories(home_path / "Music");
    const EnvironmentSetting home("HOME", home_path.string());
    const EnvironmentSetting config("XDG_CONFIG_HOME", std::nullopt);
    // The temporary stream closes at the end of this statement, so the entries are on disk before
    // the lookups below.
    std::ofstream(home_path / ".config" / "user-dirs.dirs")
        << "# written by xdg-user-dirs-update\n"
        << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
        << "XDG_VIDEOS_DIR=\"$HOME/Gone\"\n";
    EXPECT_EQ(platform::user_folder("XDG_DOCUMENTS_DIR", "Documents"), home_path / "Dokumente");
    EXPECT_EQ(platform::user_folder("XDG_MUSIC_DIR", "Music"), home_path / "Music");
    // The entry names a folder that was not created, and home has no Videos folder either, so
    // nothing is left to return.
    EXPECT_EQ(platform::user_folder("XDG_VIDEOS_DIR", "Videos"), std::nullopt);
}

TEST(PrivateFolders, NewFoldersAreForTheUserAloneWhateverTheUmask) {
    ScratchFolder scratch;
    // With this mask a plain mkdir with 0700 yields 0500, a folder in which an ordinary user could
    // not create the next one.
    const mode_t old_mask = ::umask(0277);
    const auto created = platform::create_private_folders(scratch / "a/b/c");
    ::umask(old_mask);
    // The mask belongs to the whole process, so it is put back before this check, which may leave
    // the test early.
    ASSERT_TRUE(created) << created.error().message();
    for (const char* folder : {"a", "a/b", "a/b/c"}) {
        EXPECT_EQ(mode_of(scratch / folder), 0700U) << folder;
    }
}

TEST(PrivateFolders, ExistingFoldersKeepTheirMode) {
    ScratchFolder scratch;
    ASSERT_EQ(::mkdir((scratch / "shared").c_str(), 0755), 0);
    // mkdir is subject to the umask, chmod is not: under 077 the folder would otherwise start as
    // 0700.
    ASSERT_EQ(::chmod((scratch / "shared").c_str(), 0755), 0);
    ASSERT_TRUE(platform::create_private_folders(scratch / "shared/own"));
    EXPECT_EQ(mode_of(scratch / "shared"), 0755U);
    EXPECT_EQ(mode_of(scratch / "shared/own"), 0700U);
    EXPECT_TRUE(platform::create_private_folders(scratch / "shared/own"));
}

TEST(PrivateFolders, AFileInTheWayFails) {
    ScratchFolder scratch;
    base::testing_support::write_text(scratch / "file", "x");
    const auto created = platform::create_private_folders(scratch / "file/inner");
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().code, std::errc::not_a_directory);
}

}  // namespace
