/*
 * Fills a temporary folder with entries that differ in name, kind, owner, permissions and age,
 * sweeps it once with remove_leftover_update_folders_in, and checks entry by entry what is gone.
 * The sweep gets its time as an argument, so ages are set through file times and nothing waits.
 * Links lead to a second folder outside the swept one, whose file must survive. The last test
 * passes a path that is missing or is a file.
 */
#include "app/updates/leftovers.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

namespace update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view STEM = "zelm-sound";
constexpr uid_t NOBODY = 65534;

class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer;
        // path_ then keeps its own copy.
        std::string pattern = (fs::temp_directory_path() / "leftovers-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void set_written(const fs::path& path, std::chrono::system_clock::time_point when) {
    auto since = when.time_since_epoch();
    // The cast drops the fraction, so a time is written up to a second early: with now at 1000.7
    // s, an age of 600 s is written as 400 and reads back as 600.7 s, not as less than 600.
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec times[2] = {{seconds.count(), 0}, {seconds.count(), 0}};
    // Without AT_SYMLINK_NOFOLLOW the LinkToFolder case would age the target and leave the link
    // itself new.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

enum class Kind : std::uint8_t { Folder, File, LinkToFolder, OtherUsersFolder, SharedFolder };

struct Case {
    std::string name;
    Kind kind;
    std::chrono::seconds age;
    bool removed;
};

TEST(LeftoverUpdateFolders, RemovesOnlyOurOldFolders) {
    if (geteuid() != 0) {
        GTEST_LOG_(INFO) << "not root: the folder of another user is left out of this run";
    }
    // One instant serves both the written ages and the sweep, so slow setup cannot shift the 600 s
    // case.
    const auto now = std::chrono::system_clock::now();
    const Case cases[] = {
        {"zelm-sound-update-0123456789ABCDEF", Kind::Folder, 11min, true},
        {"zelm-sound-update-0123456789abcdef", Kind::Folder, 9min, false},
        {"zelm-sound-update-00000000000000aa", Kind::Folder, 10min, true},   // exactly 600 s
        {"zelm-sound-update-00000000000000bb", Kind::Folder, -5min, false},  // in the future
        {"zelm-sound-update-0123456789abcde", Kind::Folder, 1h, false},      // 15 digits
        {"zelm-sound-update-0123456789abcdef0", Kind::Folder, 1h, false},    // 17 digits
        {"zelm-sound-update-0123456789abcdeg", Kind::Folder, 1h, false},
        {"zelm-sound-update-0123456789abcde\xff", Kind::Folder, 1h, false},  // not UTF-8
        {"other-app-update-0123456789abcdef", Kind::Folder, 1h, false},
        {"zelm-sound-update-1111111111111111", Kind::File, 1h, false},
        {"zelm-sound-update-2222222222222222", Kind::LinkToFolder, 1h, false},
        {"zelm-sound-update-3333333333333333", Kind::OtherUsersFolder, 1h, false},
        {"zelm-sound-update-4444444444444444", Kind::SharedFolder, 1h, false},
    };
    TempFolder temp;
    TempFolder outside;
    const fs::path target = outside.path() / "target";
    fs::create_directories(target / "kept");
    std::ofstream(target / "kept" / "precious.txt") << "keep me";

    for (const Case& c : cases) {
        fs::path path = temp.path() / c.name;
        switch (c.kind) {
            case Kind::Folder:
            case Kind::OtherUsersFolder:
            case Kind::SharedFolder:
                fs::create_directories(path / "inner" / "deeper");
                std::ofstream(path / "inner" / "setup.run") << "payload";
                fs::create_directory_symlink(target, path / "inner" / "link-out");
                if (c.kind == Kind::SharedFolder) {
                    // The umask limits what create_directories grants, so the write bits for group
                    // and others are set explicitly.
                    fs::permissions(path, fs::perms::all);
                }
                if (c.kind == Kind::OtherUsersFolder) {
                    if (geteuid() != 0) {
                        // Goes on to the next case of the loop, past set_written; the checking
                        // loop below skips the same case.
                        continue;
                    }
                    ASSERT_EQ(lchown(path.c_str(), NOBODY, NOBODY), 0);
                }
                break;
            case Kind::File:
                std::ofstream(path) << "not a folder";
                break;
            case Kind::LinkToFolder:
                fs::create_directory_symlink(target, path);
                break;
        }
        // Has to come last: making entries inside a folder renews its modification time, and an
        // 11-minute-old folder would look new.
        set_written(path, now - c.age);
    }

    remove_leftover_update_folders_in(temp.path(), STEM, now);

    for (const Case& c : cases) {
        fs::path path = temp.path() / c.name;
        if (c.kind == Kind::OtherUsersFolder && geteuid() != 0) {
            continue;
        }
        // symlink_status looks at the link itself, so a link whose target still exists counts as
        // gone once it is removed.
        EXPECT_EQ(!fs::exists(fs::symlink_status(path)), c.removed) << c.name;
    }
    // Neither the linked folder nor the link inside a removed folder led out.
    EXPECT_TRUE(fs::exists(target / "kept" / "precious.txt"));
}

// A missing folder, or a file where the folder should be, is nothing to do:
// nothing is made in its place and the file is kept.
TEST(LeftoverUpdateFolders, AMissingFolderOrAFileInItsPlaceIsNothingToDo) {
    TempFolder temp;
    // An hour ahead, so being too new cannot be what spares the file.
    const auto later = std::chrono::system_clock::now() + 1h;
    const fs::path missing = temp.path() / "missing";
    remove_leftover_update_folders_in(missing, STEM, later);
    EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));

    const fs::path file = temp.path() / "zelm-sound-update-0123456789abcdef";
    std::ofstream(file) << "not a folder";
    set_written(file, std::chrono::system_clock::now() - 1h);
    remove_leftover_update_folders_in(file, STEM, later);
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::file_size(file), std::string_view("not a folder").size());
    EXPECT_EQ(std::vector(fs::directory_iterator(temp.path()), fs::directory_iterator()).size(),
              1U);
}

}  // namespace
}  // namespace update
