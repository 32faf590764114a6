#include "base/files.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <regex>

#include "base/tests/scratch_folder.hpp"

namespace base::fs_util {
namespace {

using testing_support::patterned_bytes;
using testing_support::read_text;
using testing_support::ScratchFolder;
using testing_support::write_bytes;
using testing_support::write_text;

std::span<const std::byte> bytes_of(std::string_view text) {
    return std::as_bytes(std::span(text));
}

std::vector<std::string> names_in(const Path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(const Path& path) {
    struct stat facts{};
    EXPECT_EQ(::stat(path.c_str(), &facts), 0) << path;
    return facts.st_mode & 07777;
}

// --- backup names ----------------------------------------------------------

TEST(BackupPath, Names) {
    struct Case {
        std::string target;
        std::string backup;
    };
    const Case cases[] = {
        {"/music/mix.zsound", "/music/mix.bak.zsound"},
        {"take.final.wav", "take.final.bak.wav"},
        {"notes", "notes.bak"},
        {".settings", ".settings.bak"},
        {".a.b", ".a.bak.b"},
        {"odd.", "odd.bak."},
        {"dir.d/plain", "dir.d/plain.bak"},
        {"\xff.wav", "\xef\xbf\xbd.bak.wav"},
    };
    for (const auto& [target, backup] : cases) {
        EXPECT_EQ(backup_path(target), Path(backup)) << target;
    }
}

TEST(BackupPath, TwoSavesLeaveOneBackupOfThePreviousVersion) {
    ScratchFolder scratch;
    Path target = scratch / "mix.zsound";
    write_text(target, "first");
    for (std::string_view next : {"second", "third"}) {
        std::filesystem::copy_file(target, backup_path(target),
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(write_atomically(target, bytes_of(next)).has_value());
    }
    EXPECT_EQ(read_text(target), "third");
    EXPECT_EQ(read_text(scratch / "mix.bak.zsound"), "second");
    EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"mix.bak.zsound", "mix.zsound"}));
}

// --- replacement -----------------------------------------------------------

TEST(ReplaceFile, NewTargetIsRenamedIntoPlaceEvenIfOneAppeared) {
    ScratchFolder scratch;
    write_text(scratch / "tmp", "new");
    write_text(scratch / "target", "appeared meanwhile");
    ASSERT_TRUE(replace_file(scratch / "tmp", scratch / "target", TargetWas::Absent).has_value());
    EXPECT_EQ(read_text(scratch / "target"), "new");
    EXPECT_FALSE(std::filesystem::exists(scratch / "tmp"));
}

TEST(ReplaceFile, ExistingTargetKeepsItsMode) {
    ScratchFolder scratch;
    write_text(scratch / "target", "old");
    ASSERT_EQ(::chmod((scratch / "target").c_str(), 0640), 0);
    auto temp = TempFile::create_in(scratch.path(), 0600);
    ASSERT_TRUE(temp.has_value());
    ASSERT_TRUE(temp->write_all(bytes_of("new")).has_value());
    ASSERT_TRUE(temp->sync().has_value());
    ASSERT_TRUE(temp->replace(scratch / "target", TargetWas::Present).has_value());
    EXPECT_EQ(read_text(scratch / "target"), "new");
    EXPECT_EQ(mode_of(scratch / "target"), 0640u);
    EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"target"}));
}

TEST(ReplaceFile, FailsWhenTheTargetThatExistedHasGone) {
    ScratchFolder scratch;
    write_text(scratch / "tmp", "new");
    auto replaced = replace_file(scratch / "tmp", scratch / "target", TargetWas::Present);
    ASSERT_FALSE(replaced.has_value());
    EXPECT_EQ(replaced.error().code, std::errc::no_such_file_or_directory);
    // The caller's temporary file is left for the caller to delete.
    EXPECT_TRUE(std::filesystem::exists(scratch / "tmp"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "target"));
}

TEST(ReplaceFile, FailedReplacementOfATempFileDeletesItAndKeepsTheTarget) {
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch / "folder");
    write_text(scratch / "folder" / "inside", "kept");
    {
        auto temp = TempFile::create_in(scratch.path());
        ASSERT_TRUE(temp.has_value());
        ASSERT_TRUE(temp->write_all(bytes_of("new")).has_value());
        EXPECT_FALSE(temp->replace(scratch / "folder", TargetWas::Present).has_value());
    }
    EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"folder"}));
    EXPECT_EQ(read_text(scratch / "folder" / "inside"), "kept");
}

TEST(TempFile, NamedByRandomCharactersAndDeletedWhenDropped) {
    ScratchFolder scratch;
    std::string first, second;
    {
        auto a = TempFile::create_in(scratch.path());
        auto b = TempFile::create_in(scratch.path());
        ASSERT_TRUE(a.has_value() && b.has_value());
        first = a->path().filename().string();
        second = b->path().filename().string();
        EXPECT_TRUE(std::regex_match(first, std::regex(R"(\.[A-Za-z0-9]{6}\.tmp)"))) << first;
        EXPECT_NE(first, second);
        EXPECT_EQ(a->path().parent_path(), scratch.path());
        EXPECT_EQ(names_in(scratch.path()).size(), 2u);
        // Moving hands the file on; only the last owner deletes it.
        TempFile moved = std::move(*a);
        EXPECT_TRUE(std::filesystem::exists(moved.path()));
    }
    EXPECT_TRUE(names_in(scratch.path()).empty());
}

TEST(TempFile, NeverOpensAnExistingName) {
    ScratchFolder scratch;
    write_text(scratch / "taken", "x");
    std::filesystem::create_symlink(scratch / "elsewhere", scratch / "link");
    EXPECT_EQ(TempFile::create_at(scratch / "taken").error().code, std::errc::file_exists);
    EXPECT_EQ(TempFile::create_at(scratch / "link").error().code, std::errc::file_exists);
    EXPECT_FALSE(std::filesystem::exists(scratch / "elsewhere"));
    EXPECT_EQ(read_text(scratch / "taken"), "x");
    EXPECT_EQ(TempFile::create_in(scratch / "missing").error().code,
              std::errc::no_such_file_or_directory);
}

TEST(WriteAtomically, NewAndExistingTargets) {
    ScratchFolder scratch;
    Path target = scratch / "state.json";
    ASSERT_TRUE(write_atomically(target, bytes_of("one")).has_value());
    EXPECT_EQ(read_text(target), "one");
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    ASSERT_TRUE(write_atomically(target, bytes_of("two")).has_value());
    EXPECT_EQ(read_text(target), "two");
    EXPECT_EQ(mode_of(target), 0604u);
    EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"state.json"}));
    EXPECT_FALSE(write_atomically(scratch / "missing" / "x", bytes_of("x")).has_value());
}

// --- bounded reads ---------------------------------------------------------

TEST(ReadLimited, SizeAgainstTheLimit) {
    ScratchFolder scratch;
    auto content = patterned_bytes(1000);
    write_bytes(scratch / "f", content);
    EXPECT_EQ(read_limited(scratch / "f", 1000).value(), content);
    auto over = read_limited(scratch / "f", 999);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().code, std::errc::file_too_large);
    EXPECT_EQ(over.error().message(),
              fmt::format("over a limit: {} is 1000 bytes", (scratch / "f").string()));
    write_text(scratch / "empty", "");
    EXPECT_TRUE(read_limited(scratch / "empty", 0).value().empty());
}

TEST(ReadLimited, FilesLongerThanTheirMetadataSays) {
    // Files under /proc report size 0 and then deliver their content, like a
    // file that grew after its size was read.
    auto whole = read_limited("/proc/self/status", 1 << 20);
    ASSERT_TRUE(whole.has_value()) << whole.error().message();
    EXPECT_GT(whole->size(), 100u);
    auto grew = read_limited("/proc/self/status", 10);
    ASSERT_FALSE(grew.has_value());
    EXPECT_EQ(grew.error().message(), "over a limit: /proc/self/status grew while read");
}

TEST(ReadLimited, IoErrors) {
    ScratchFolder scratch;
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
    struct Case {
        Path path;
        std::string text;
    };
    const Case cases[] = {
        {scratch / "missing", "No such file or directory"},
        {scratch.path(), "not a regular file"},
        {scratch / "fifo", "not a regular file"},
    };
    for (const auto& [path, text] : cases) {
        auto read = read_limited(path, 100);
        ASSERT_FALSE(read.has_value()) << path;
        EXPECT_EQ(read.error().message(), text) << path;
    }
}

TEST(UnixTime, NowInWholeSeconds) {
    auto before = static_cast<std::uint64_t>(std::time(nullptr));
    auto now = unix_time_now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 2);
}

}  // namespace
}  // namespace base::fs_util
