/*
 * Runs clean_leftovers on a scratch models folder and looks at what is left. Each test lays out
 * version folders, catalogues or work files, sets their age where it matters, and calls the
 * cleanup once with the fixture's list or an empty one. A version folder of a listed model goes
 * unless the list or another application's young catalogue names it.
 */
#include "app/speech/cleanup.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Sets the modification time `age` (plus a margin) in the past.
void age_by(const fs::path& path, std::chrono::seconds age, std::chrono::seconds margin) {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    // The margin is added to the age, so -5 makes a file five seconds younger than the limit and 5
    // makes it five seconds older. That leaves room for the time the test itself takes.
    const long when =
        now.tv_sec - static_cast<long>(age.count()) - static_cast<long>(margin.count());
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

ml::Model model(std::string name, std::string version) {
    return {.id = name, .name = name, .version = std::move(version)};
}

class Cleanup : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart. Tests within one process share the path, so it
        // is emptied before each.
        models_ = fs::temp_directory_path() / fmt::format("speech-cleanup-{}", ::getpid());
        fs::remove_all(models_);
        // The listed versions are base/2 and small/1; any other version folder of these two models
        // is a candidate for removal.
        list_.model = {model("base", "2"), model("small", "1")};
    }
    void TearDown() override { fs::remove_all(models_); }

    void version_folder(const std::string& relative) {
        write_text(models_ / relative / "model.bin", "x");
    }

    fs::path models_;
    ml::ModelList list_;
};

TEST(CatalogueName, UnsafeCharactersBecomeUnderscores) {
    // Dots and letters stay. The two bytes of é give one underscore, while each stray 0xFF byte
    // gives one of its own. The name is cut to 96 characters before ".txt" is added, so 100
    // letters lose four.
    EXPECT_EQ(ml::models::catalogue_file_name("zz.zelm.sound"), "zz.zelm.sound.txt");
    EXPECT_EQ(ml::models::catalogue_file_name("a b/c"), "a_b_c.txt");
    EXPECT_EQ(ml::models::catalogue_file_name("zz.é"), "zz._.txt");
    EXPECT_EQ(ml::models::catalogue_file_name(std::string(100, 'a')),
              std::string(96, 'a') + ".txt");
    EXPECT_EQ(ml::models::catalogue_file_name(std::string(100, '\xff')),
              std::string(96, '_') + ".txt");
}

TEST_F(Cleanup, WritesTheCatalogueAndRemovesUnlistedVersions) {
    version_folder("base/1");
    version_folder("base/2");
    version_folder("small/0");
    version_folder("other/1");  // a model only another application lists
    write_text(models_ / "base/readme", "a plain file stays");
    ml::models::clean_leftovers(models_, "zz.zelm.sound", list_);
    // One name/version line per model, in list order, with a line end after the last.
    EXPECT_EQ(read_text(models_ / ".catalogues/zz.zelm.sound.txt"), "base/2\nsmall/1\n");
    // Masked to the permission bits, the mode must be exactly read, write and search for the
    // owner.
    EXPECT_EQ(fs::status(models_ / ".catalogues").permissions() & fs::perms::all,
              fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(models_ / "base/1"));
    EXPECT_TRUE(fs::exists(models_ / "base/2/model.bin"));
    EXPECT_FALSE(fs::exists(models_ / "small/0"));
    EXPECT_TRUE(fs::exists(models_ / "other/1"));
    EXPECT_TRUE(fs::exists(models_ / "base/readme"));
}

TEST_F(Cleanup, YoungCataloguesOfOthersProtectTheirVersions) {
    version_folder("base/1");
    version_folder("small/0");
    const fs::path young = models_ / ".catalogues/zz.zelm.photo.txt";
    // The carriage return must not become part of the version, or base/1 would go unprotected.
    write_text(young, "base/1\r\n");
    age_by(young, ml::models::CATALOGUE_KEPT, std::chrono::seconds(-5));
    const fs::path old = models_ / ".catalogues/zz.zelm.video.txt";
    write_text(old, "small/0\n");
    age_by(old, ml::models::CATALOGUE_KEPT, std::chrono::seconds(5));
    // Neither base/1 nor small/0 is in the list, so the age of the catalogue naming each one
    // decides its fate.
    ml::models::clean_leftovers(models_, "zz.zelm.sound", list_);
    EXPECT_TRUE(fs::exists(models_ / "base/1"));
    EXPECT_TRUE(fs::exists(young));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(models_ / "small/0"));
}

TEST_F(Cleanup, OversizedCatalogueIsNeitherReadNorDeleted) {
    version_folder("base/1");
    const fs::path big = models_ / ".catalogues/big.txt";
    // "base/1\n" is 7 bytes, and MAX - 6 more make MAX + 1, one byte over the limit. The file
    // names base/1, so the removal of that folder shows that its content was not used.
    write_text(big, "base/1\n" + std::string(ml::models::MAX_CATALOGUE_BYTES - 6, '#'));
    ASSERT_EQ(fs::file_size(big), ml::models::MAX_CATALOGUE_BYTES + 1);
    ml::models::clean_leftovers(models_, "zz.zelm.sound", list_);
    EXPECT_TRUE(fs::exists(big));
    EXPECT_FALSE(fs::exists(models_ / "base/1"));
}

TEST_F(Cleanup, StaleWorkFilesGoAfterADay) {
    const fs::path fresh = models_ / ".partial/base-2-model.bin.1.part";
    const fs::path stale = models_ / ".partial/base-2-model.bin.2.part";
    write_text(fresh, "x");
    write_text(stale, "x");
    // Both files have the same content and folder, and differ in age by ten seconds around the
    // limit.
    age_by(fresh, ml::models::WORK_FILE_KEPT, std::chrono::seconds(-5));
    age_by(stale, ml::models::WORK_FILE_KEPT, std::chrono::seconds(5));
    ml::models::clean_leftovers(models_, "zz.zelm.sound", list_);
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_FALSE(fs::exists(stale));
}

TEST_F(Cleanup, VersionFolderWithABadNameStays) {
    // 0xFF is not valid UTF-8. The folder belongs to a listed model and is not the listed version,
    // yet it must stay.
    version_folder("base/\xff");
    ml::models::clean_leftovers(models_, "zz.zelm.sound", list_);
    EXPECT_TRUE(fs::exists(models_ / "base/\xff"));
}

TEST_F(Cleanup, EmptyListWritesAnEmptyCatalogue) {
    version_folder("base/1");
    ml::models::clean_leftovers(models_, "zz.zelm.sound", ml::ModelList{});
    EXPECT_EQ(read_text(models_ / ".catalogues/zz.zelm.sound.txt"), "");
    EXPECT_TRUE(fs::exists(models_ / "base/1"));  // models outside the list are not entered
}

}  // namespace
