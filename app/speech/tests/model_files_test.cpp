/*
 * Checks a model's installed files with real files on disk: digests must agree with the sha256sum
 * tool, and wrong lengths, bytes and platforms must each get their own error. The fixture writes
 * two files and describes them in a model, so each fixture test starts from a complete install and
 * then spoils it. Proven files are remembered by path and digest for the whole run, so that memory
 * can outlast a test.
 */
#include "app/speech/model_files.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <fstream>

#include "app/speech/manifest.hpp"

namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before a caller hashes the file.
    std::ofstream(path, std::ios::binary) << text;
}

std::string tool_digest(const fs::path& path) {
    std::string command = fmt::format("sha256sum '{}'", path.string());
    FILE* pipe = ::popen(command.c_str(), "r");
    char line[128] = {};
    // The tool prints 64 hex digits and then the file name; only the digits are kept.
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    return read ? std::string(line, 64) : std::string();
}

class ModelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        models_ = fs::temp_directory_path() / fmt::format("speech-files-{}", ::getpid());
        fs::remove_all(models_);
        // The id appears in error texts, while name and version give the folder, here base/2.
        model_.id = "speech-base";
        model_.name = "base";
        model_.version = "2";
        for (const char* name : {"a.bin", "b.bin"}) {
            const std::string bytes =
                fmt::format("content of {} {}", name, std::string(3'000'000, 'z'));
            const fs::path path = models_ / "base/2" / name;
            write_text(path, bytes);
            model_.file.push_back(
                {.name = name, .size = bytes.size(), .sha256 = tool_digest(path)});
        }
    }
    void TearDown() override { fs::remove_all(models_); }

    fs::path models_;
    ml::Model model_;
};

TEST_F(ModelFiles, DigestAgreesWithSha256sum) {
    const fs::path path = models_ / "base/2/a.bin";
    EXPECT_EQ(*ml::sha256_of_file(path), tool_digest(path));
    write_text(models_ / "empty", "");
    EXPECT_EQ(*ml::sha256_of_file(models_ / "empty"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(ModelFiles, AFifoIsRefusedWithoutBlocking) {
    // Opening a fifo for reading normally waits for a writer, and none comes here, so a plain open
    // would hang the test.
    ASSERT_EQ(::mkfifo((models_ / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(ml::sha256_of_file(models_ / "fifo").error().kind, ml::Error::Kind::Io);
}

TEST_F(ModelFiles, InstallCheckProvesEachFileOncePerRun) {
    auto paths = model_.check_installed(models_);
    ASSERT_TRUE(paths) << paths.error().display();
    EXPECT_EQ(*paths, (std::vector{models_ / "base/2/a.bin", models_ / "base/2/b.bin"}));
    // Same length, other bytes: a proven file is not read again this run.
    write_text(models_ / "base/2/a.bin", std::string(model_.file[0].size, 'q'));
    EXPECT_TRUE(model_.check_installed(models_));
    // Until its folder is removed through the package.
    ASSERT_TRUE(ml::delete_model_folder(models_, "base"));
    EXPECT_FALSE(fs::exists(models_ / "base"));
    // Deleting must also forget the proof, or a new file at this path would pass unread.
    EXPECT_FALSE(ml::checked_files().contains(models_ / "base/2/a.bin", model_.file[0].sha256));
    EXPECT_EQ(model_.check_installed(models_).error(), ml::Error::not_installed("speech-base"));
    EXPECT_TRUE(ml::delete_model_folder(models_, "base"));  // already gone
}

TEST_F(ModelFiles, WrongByteIsDamagedEveryTime) {
    std::string bytes = fmt::format("content of b.bin {}", std::string(3'000'000, 'z'));
    bytes[2'000'000] = 'y';
    write_text(models_ / "base/2/b.bin", bytes);
    model_.version = "2";
    const fs::path other = models_ / "elsewhere";
    fs::create_directories(other);
    // Another test may already have proven b.bin at its usual path, and then the changed byte
    // would go unread. The move gives it a path with no proof. Its length is still 3,000,017, so
    // only hashing can tell.
    fs::rename(models_ / "base", other / "base");
    EXPECT_EQ(model_.check_installed(other).error(), ml::Error::damaged("b.bin"));
    // A failed check is not remembered as proven, and it leaves the file in place.
    EXPECT_EQ(model_.check_installed(other).error(), ml::Error::damaged("b.bin"));
}

TEST_F(ModelFiles, LengthDecidesPresenceBeforeAnyHashing) {
    for (const int change : {-1, 1}) {
        // The lengths are 3,000,016 and 3,000,018. The bytes are wrong too, so an error other than
        // damaged shows that the length was decisive.
        const std::string bytes(
            static_cast<std::size_t>(static_cast<long>(model_.file[1].size) + change), 'z');
        write_text(models_ / "base/2/b.bin", bytes);
        EXPECT_FALSE(model_.file_is_present(models_, model_.file[1]));
        EXPECT_EQ(model_.check_installed(models_).error(), ml::Error::not_installed("speech-base"));
    }
    fs::remove(models_ / "base/2/b.bin");
    fs::create_directory(models_ / "base/2/b.bin");
    EXPECT_FALSE(model_.file_is_present(models_, model_.file[1]));
}

TEST_F(ModelFiles, OnlyOtherPlatformsIsNotForThisComputer) {
    for (ml::ModelFile& file : model_.file) {
        file.platform = "LINUX-x86_64";
    }
    EXPECT_EQ(model_.check_installed(models_).error().display(),
              "the model speech-base is not made for this computer");
}

TEST(ModelLines, LinesEndAtNewlines) {
    std::set<std::string> lines{"kept"};
    // The carriage return goes with its newline, the blank line gives an empty entry, and the last
    // line counts without a newline.
    ml::insert_lines(lines, "a/1\r\nb/2\n\nkept\nlast");
    EXPECT_EQ(lines, (std::set<std::string>{"", "a/1", "b/2", "kept", "last"}));
}

TEST(ModelAge, FutureTimesAreUnknown) {
    const fs::path path = fs::temp_directory_path() / fmt::format("speech-age-{}", ::getpid());
    write_text(path, "x");
    const auto age = ml::file_age(path);
    ASSERT_TRUE(age);
    EXPECT_LT(*age, std::chrono::seconds(60));
    const utimbuf future{.actime = ::time(nullptr) + 3600, .modtime = ::time(nullptr) + 3600};
    ASSERT_EQ(::utime(path.c_str(), &future), 0);
    EXPECT_FALSE(ml::file_age(path));
    EXPECT_FALSE(ml::file_age(path.string() + "-missing"));
    fs::remove(path);
}

TEST(ModelFolders, UnreadableFolderYieldsNothing) {
    ml::FolderEntries entries("/nonexistent/speech/folder");
    EXPECT_FALSE(entries.next());
}

}  // namespace
