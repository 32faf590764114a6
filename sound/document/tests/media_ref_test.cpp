/*
 * Checks how MediaRef::from_path turns a real file into a reference, which files it refuses, and
 * when relative_path can lead from a folder to a file. Each fixture test works in a folder of its
 * own that is built before it and removed after it. Expected paths are put together from that
 * folder's canonical form, because from_path stores canonical paths.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/fingerprint.hpp"
#include "sound/document/session.hpp"

namespace {

using namespace session;
namespace fs = std::filesystem;

class MediaRefTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's folder;
        // what an earlier run left under the same id is removed first.
        root_ = fs::temp_directory_path() / ("vantro-media-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        // The temporary folder may itself be reached through a symbolic link. Without this step
        // the stored canonical path would differ from the expected one on such systems.
        root_ = fs::canonical(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path file(const fs::path& relative, std::string_view content = "RIFF") {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    fs::path root_;
};

TEST_F(MediaRefTest, FromPathStoresTheCanonicalPathTheRelativePathAndTheFingerprint) {
    const fs::path target = file("project/audio/take.wav", "some audio bytes");
    fs::create_directory_symlink(root_ / "project", root_ / "link");

    // The path goes through a link and a "." step, while the base names the real folder. A plain
    // comparison of the two texts would find no common folder.
    const auto ref = MediaRef::from_path(7, root_ / "link/audio/./take.wav", root_ / "project");
    ASSERT_TRUE(ref) << ref.error().fmt();
    EXPECT_EQ(ref->id, 7u);
    EXPECT_EQ(ref->path, target);
    EXPECT_EQ(ref->relative, fs::path("audio/take.wav"));
    EXPECT_EQ(ref->fingerprint, *base::fingerprint_file(target));
    // "some audio bytes" is 16 bytes long. The rate, channel and frame counts below stay 0, since
    // from_path does not decode the file.
    EXPECT_EQ(ref->fingerprint.size, 16u);
    EXPECT_EQ(ref->sample_rate, 0u);
    EXPECT_EQ(ref->channels, 0u);
    EXPECT_EQ(ref->frames, 0u);

    const auto without_base = MediaRef::from_path(8, target, std::nullopt);
    ASSERT_TRUE(without_base);
    EXPECT_FALSE(without_base->relative);
}

TEST_F(MediaRefTest, FromPathRefusesANameThatIsNotUtf8) {
    // The byte 0xFF occurs nowhere in valid UTF-8.
    const fs::path path = file("take\xff.wav");
    const auto ref = MediaRef::from_path(1, path, root_);
    ASSERT_FALSE(ref);
    EXPECT_EQ(ref.error().fmt(), "invalid request: the file name is not valid UTF-8");
}

TEST_F(MediaRefTest, FromPathRefusesWhatIsNotARegularFile) {
    const fs::path fifo = root_ / "pipe.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(root_ / "folder.wav");
    for (const fs::path& path : {fifo, root_ / "folder.wav", fs::path("/dev/null")}) {
        const auto ref = MediaRef::from_path(1, path, std::nullopt);
        ASSERT_FALSE(ref) << path;
        EXPECT_EQ(ref.error().fmt(), "invalid request: not a regular file") << path;
    }
}

TEST_F(MediaRefTest, FromPathOfAMissingFileIsAFileError) {
    const auto ref = MediaRef::from_path(1, root_ / "gone.wav", std::nullopt);
    ASSERT_FALSE(ref);
    EXPECT_EQ(ref.error().kind(), audio::AudioError::Kind::File);
    EXPECT_EQ(ref.error().io_error(), std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST_F(MediaRefTest, RelativePathClimbsAtMostThreeFolders) {
    file("a/b/c/d/take.wav");
    file("Samples/kick.wav");
    fs::create_directories(root_ / "x/y/z/w/v");
    // From a/b/c to Samples takes three steps up and is allowed; from a/b/c/d it would take four.
    // The folder no/such/folder would need just three, yet gives nothing, because it does not
    // exist while the file does.
    const struct {
        const char* file;
        const char* base;
        std::optional<fs::path> relative;
    } cases[] = {
        {"a/b/c/d/take.wav", "a/b", fs::path("c/d/take.wav")},
        {"a/b/c/d/take.wav", "a/b/c/d", fs::path("take.wav")},
        {"Samples/kick.wav", "a/b", fs::path("../../Samples/kick.wav")},
        {"Samples/kick.wav", "a/b/c", fs::path("../../../Samples/kick.wav")},
        {"Samples/kick.wav", "a/b/c/d", std::nullopt},
        {"Samples/kick.wav", "x/y/z/w", std::nullopt},
        {"Samples/kick.wav", "no/such/folder", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(relative_path(root_ / c.file, root_ / c.base), c.relative)
            << c.file << " from " << c.base;
    }
}

TEST(RelativePath, PathsThatDoNotResolveAreComparedAsGiven) {
    // Neither path exists, so the result comes from the text alone: one step up from other, then
    // down into place.
    EXPECT_EQ(relative_path("/no/such/place/take.wav", "/no/such/other"),
              fs::path("../place/take.wav"));
    // A relative path and an absolute folder share no starting point, so there is nothing to
    // express one by the other.
    EXPECT_EQ(relative_path("no/such/take.wav", "/no/such"), std::nullopt);
}

}  // namespace
