// Taking over what earlier runs left in "recovery": a folder another
// process holds locked is left alone, an abandoned empty one is removed
// without following links, the kept documents come newest first, and this
// run claims exactly one new locked folder of its own.

#include <gtest/gtest.h>

#include <sys/file.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/shell/window/main_window.hpp"
#include "base/files.hpp"
#include "base/testing/process/process.hpp"
#include "base/tests/scratch_folder.hpp"
#include "sound/project/journal/recovery_session.hpp"

namespace shell::window {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder of an earlier run holding one kept document saved at `saved_at`.
void kept_document(const fs::path& session, std::uint32_t id, std::string name,
                   std::int64_t saved_at) {
    fs::create_directories(session);
    ASSERT_TRUE(project::journal::open_in(session, id));
    ASSERT_TRUE(services::journal::write_info_in(
        session, id,
        services::journal::Info{
            .name = std::move(name), .original = std::nullopt, .saved_at = saved_at}));
}

std::set<fs::path> entries_of(const fs::path& folder) {
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        found.insert(entry.path());
    }
    return found;
}

bool is_locked(const fs::path& lock_file) {
    const base::fs_util::UniqueFd fd(::open(lock_file.c_str(), O_RDWR | O_CLOEXEC));
    return fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0;
}

TEST(Recovery, EarlierRunsAreTakenOverAndThisRunClaimsOneFolder) {
    base::testing_support::ScratchFolder home;
    base::testing_support::ScratchFolder elsewhere;
    const fs::path data = home.path() / "zz.zelm.sound";
    const fs::path recovery = data / "recovery";

    // A running process's folder, its lock held by another program.
    const fs::path running = recovery / "00000000000000aa";
    kept_document(running, 1, "still open", 99);
    base::testing_support::Process holder(
        "/usr/bin/python3",
        {"-c",
         "import fcntl,sys,time\nf=open(sys.argv[1],'w')\nfcntl.flock(f,fcntl.LOCK_EX)\n"
         "print('locked',flush=True)\ntime.sleep(60)",
         (running / "session.lock").string()},
        {});
    ASSERT_TRUE(holder.wait_for_output("locked\n", 10s));

    // Three ended runs, saved at 10, 30 and 20; one ended run with nothing.
    kept_document(recovery / "00000000000000b1", 1, "ten", 10);
    kept_document(recovery / "00000000000000b2", 1, "thirty", 30);
    kept_document(recovery / "00000000000000b3", 1, "twenty", 20);
    fs::create_directories(recovery / "00000000000000c0");
    // A link to a folder elsewhere and a plain file are not run folders.
    fs::create_directory_symlink(elsewhere.path(), recovery / "00000000000000d0");
    base::testing_support::write_text(recovery / "notes.txt", "not a folder");
    const auto before = entries_of(recovery);

    const auto kept = take_over_recovery(data);

    std::vector<std::string> names;
    for (const auto& entry : kept) {
        names.push_back(entry.record.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"thirty", "twenty", "ten"}));
    // The held folder is untouched; the empty one went; the link and its
    // target stayed.
    EXPECT_TRUE(fs::exists(running / "1.json"));
    EXPECT_FALSE(fs::exists(recovery / "00000000000000c0"));
    EXPECT_TRUE(fs::is_symlink(recovery / "00000000000000d0"));
    EXPECT_TRUE(fs::is_directory(elsewhere.path()));
    EXPECT_TRUE(fs::exists(recovery / "notes.txt"));

    // Exactly one new folder: 16 lowercase hex digits, its lock held.
    std::vector<fs::path> added;
    for (const auto& entry : entries_of(recovery)) {
        if (!before.contains(entry)) {
            added.push_back(entry);
        }
    }
    ASSERT_EQ(added.size(), 1u);
    const std::string name = added[0].filename().string();
    EXPECT_EQ(name.size(), 16u);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    ASSERT_NE(project::journal::recovery_session(), nullptr);
    EXPECT_EQ(*project::journal::recovery_session(), added[0]);
    EXPECT_TRUE(is_locked(added[0] / "session.lock"));
}

TEST(Recovery, WithoutADataFolderNothingIsTakenOrClaimed) {
    EXPECT_TRUE(take_over_recovery(std::nullopt).empty());
}

}  // namespace
}  // namespace shell::window
