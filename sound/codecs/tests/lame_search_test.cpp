/*
 * Checks where find_library_beside looks for a LAME library, given the path of an executable. The
 * fixture builds a throwaway tree with an executable folder, a codecs folder inside it and a
 * Frameworks folder next to it, and its tests put files, links or folders there before searching.
 * Together they fix that codecs comes after the other two folders, and that only something that
 * leads to a regular file counts.
 */
#include "sound/codecs/export/lame_search.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "sound/codecs/tests/test_support.hpp"

namespace codec::lame {
namespace {

namespace fs = std::filesystem;

class LameSearch : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = codec::testing::fresh_test_folder("vantro-lame");
        fs::create_directories(root_ / "app" / "bin" / "codecs");
        fs::create_directories(root_ / "app" / "Frameworks");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path bin() const { return root_ / "app" / "bin"; }
    // Only this path is handed to the search; the executable itself is never created.
    fs::path executable() const { return bin() / "vantro"; }

    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next search. One byte is enough, as the search does not judge the content.
    static void touch(const fs::path& path) { std::ofstream(path) << "x"; }

    fs::path root_;
};

TEST_F(LameSearch, NothingFoundWithoutLibraryFiles) {
    EXPECT_FALSE(find_library_beside(executable()));
}

TEST_F(LameSearch, CodecsFolderIsSearchedAfterTheExecutableFolder) {
    touch(bin() / "codecs" / "libmp3lame.so");
    EXPECT_EQ(find_library_beside(executable()), bin() / "codecs" / "libmp3lame.so");
    // The file in codecs stays in place, so this shows precedence and not just presence.
    touch(bin() / "libmp3lame.so");
    EXPECT_EQ(find_library_beside(executable()), bin() / "libmp3lame.so");
}

TEST_F(LameSearch, FrameworksFolderComesBeforeCodecs) {
    touch(bin() / "codecs" / "libmp3lame.so.0");
    touch(root_ / "app" / "Frameworks" / "libmp3lame.so");
    // Paths compare element by element, not by the file they lead to, so the expected path must
    // keep the "..".
    EXPECT_EQ(find_library_beside(executable()), bin() / "../Frameworks" / "libmp3lame.so");
}

TEST_F(LameSearch, SonameWinsOverTheDevelopmentNameInOneFolder) {
    touch(bin() / "libmp3lame.so");
    touch(bin() / "libmp3lame.so.0");
    EXPECT_EQ(find_library_beside(executable()), bin() / "libmp3lame.so.0");
}

TEST_F(LameSearch, FoldersAndLinksToFoldersArePassedOver) {
    // Both names are taken by something that is no file, and the search must go on to the next
    // folder instead of stopping.
    fs::create_directory(bin() / "libmp3lame.so.0");
    fs::create_directory_symlink(bin() / "codecs", bin() / "libmp3lame.so");
    EXPECT_FALSE(find_library_beside(executable()));
    touch(bin() / "codecs" / "libmp3lame.so");
    EXPECT_EQ(find_library_beside(executable()), bin() / "codecs" / "libmp3lame.so");
}

TEST_F(LameSearch, AFifoIsPassedOverSoThatLoadingNeverBlocks) {
    ASSERT_EQ(::mkfifo((bin() / "libmp3lame.so.0").c_str(), 0600), 0);
    EXPECT_FALSE(find_library_beside(executable()));
    touch(bin() / "codecs" / "libmp3lame.so.0");
    EXPECT_EQ(find_library_beside(executable()), bin() / "codecs" / "libmp3lame.so.0");
}

TEST_F(LameSearch, LinkToAFileCountsAndADanglingLinkDoesNot) {
    // The dangling link has the preferred name, so the search must also try the second name in the
    // same folder.
    fs::create_symlink(root_ / "missing.so", bin() / "libmp3lame.so.0");
    EXPECT_FALSE(find_library_beside(executable()));
    touch(root_ / "real.so");
    fs::create_symlink(root_ / "real.so", bin() / "libmp3lame.so");
    EXPECT_EQ(find_library_beside(executable()), bin() / "libmp3lame.so");
}

TEST_F(LameSearch, ALibraryAddedLaterIsFoundByTheNextCall) {
    // Neither a miss nor a hit may be remembered between calls.
    EXPECT_FALSE(find_library_beside(executable()));
    touch(bin() / "libmp3lame.so.0");
    EXPECT_TRUE(find_library_beside(executable()));
    fs::remove(bin() / "libmp3lame.so.0");
    EXPECT_FALSE(find_library_beside(executable()));
}

TEST(LameSearchWithoutFolder, AnExecutableWithoutParentFindsNothing) {
    // A bare file name has an empty parent path, which leaves no folder to look beside.
    EXPECT_FALSE(find_library_beside("vantro"));
}

}  // namespace
}  // namespace codec::lame
