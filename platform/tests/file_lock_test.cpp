/*
 * Checks who holds a lock file, through real descriptors and processes: a second taker, a killed
 * holder, a spawned program and a descriptor passed on across an exec. A lock lasts as long as the
 * value returned by lock_exclusively or adopt_lock, so the tests release one by overwriting that
 * value with an error. Whether the lock is free is then seen by trying to take it again.
 */
#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/tests/scratch_folder.hpp"

// POSIX leaves this declaration to the program; posix_spawnp below needs it.
extern char** environ;

namespace {

using base::testing_support::ScratchFolder;
using platform::LockFailure;

TEST(FileLock, OneHolderAtATime) {
    ScratchFolder scratch;
    const auto path = scratch / "instance.lock";
    auto first = platform::lock_exclusively(path);
    ASSERT_TRUE(first);
    // Asked from the same process on purpose: a lock that belonged to the process as a whole would
    // let this second call through.
    const auto second = platform::lock_exclusively(path);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), LockFailure::HeldElsewhere);
    first = std::unexpected(LockFailure::Unavailable);  // closes the holder
    EXPECT_TRUE(platform::lock_exclusively(path));
}

TEST(FileLock, AKilledHolderLeavesNoLock) {
    ScratchFolder scratch;
    const auto path = scratch / "instance.lock";
    // The child reports through the pipe once it has tried the lock, so the parent cannot test the
    // path too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    // The child waits in pause until it is killed, and _exit keeps it from running the test
    // program's own shutdown.
    if (holder == 0) {
        const auto lock = platform::lock_exclusively(path);
        const char answer = lock ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(answer, 'y');
    const auto while_held = platform::lock_exclusively(path);
    ASSERT_FALSE(while_held);
    EXPECT_EQ(while_held.error(), LockFailure::HeldElsewhere);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // waitpid has returned by now, so the killed process is gone and its descriptors are closed.
    EXPECT_TRUE(platform::lock_exclusively(path));
}

TEST(FileLock, ProgramsStartedByTheHolderDoNotKeepIt) {
    ScratchFolder scratch;
    const auto path = scratch / "instance.lock";
    auto holder = platform::lock_exclusively(path);
    ASSERT_TRUE(holder);
    pid_t child = 0;
    // posix_spawnp takes pointers to non-const char, hence arrays instead of literals.
    char sleep_name[] = "sleep";
    char seconds[] = "30";
    char* arguments[] = {sleep_name, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ), 0);
    // "sleep" still runs for up to 30 seconds here. Had it inherited the descriptor, the lock
    // would outlive this release and the next line would fail.
    holder = std::unexpected(LockFailure::Unavailable);
    EXPECT_TRUE(platform::lock_exclusively(path));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// What a program finds that an exec left it: an inherited descriptor shares
// its open file with the one the lock was taken through, as a dup does.
TEST(FileLock, OnlyTheHeldLockOfThatFileIsAdoptedAndNotPassedOnAgain) {
    ScratchFolder scratch;
    const auto path = scratch / "instance.lock";
    auto holder = platform::lock_exclusively(path);
    ASSERT_TRUE(holder);
    ASSERT_TRUE(platform::keep_across_exec(*holder));
    EXPECT_EQ(::fcntl(holder->get(), F_GETFD) & FD_CLOEXEC, 0);

    auto other = platform::lock_exclusively(scratch / "other.lock");
    ASSERT_TRUE(other);
    // A separate open of the locked file. It names the right file but does not carry the lock, so
    // adopting it must fail.
    const base::fs_util::UniqueFd unlocked(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(unlocked);
    struct Case {
        const char* what;
        int fd;
    };
    for (const Case& c :
         {Case{"another file's lock", other->get()},
          Case{"the file opened apart from its lock", unlocked.get()}, Case{"no descriptor", -1}}) {
        // Each case hands over a duplicate, so closing it afterwards leaves the original
        // descriptors alone.
        const int inherited = c.fd >= 0 ? ::dup(c.fd) : -1;
        const auto adopted = platform::adopt_lock(inherited, path);
        ASSERT_FALSE(adopted) << c.what;
        EXPECT_EQ(adopted.error(), LockFailure::Unavailable) << c.what;
        // Left alone: still open.
        EXPECT_TRUE(inherited < 0 || ::fcntl(inherited, F_GETFD) >= 0) << c.what;
        if (inherited >= 0) {
            ::close(inherited);
        }
    }

    // On success the duplicate belongs to `adopted`, and close-on-exec is on again. After `holder`
    // is gone the lock is still held, because both shared one open file.
    const auto adopted = platform::adopt_lock(::dup(holder->get()), path);
    ASSERT_TRUE(adopted);
    EXPECT_NE(::fcntl(adopted->get(), F_GETFD) & FD_CLOEXEC, 0);
    holder = std::unexpected(LockFailure::Unavailable);
    const auto while_adopted = platform::lock_exclusively(path);
    ASSERT_FALSE(while_adopted);
    EXPECT_EQ(while_adopted.error(), LockFailure::HeldElsewhere);
}

TEST(FileLock, NoRegularFileNoLock) {
    ScratchFolder scratch;
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((scratch / "elsewhere").c_str(), (scratch / "link").c_str()), 0);
    // Three paths that must not give a lock: a FIFO, a symbolic link to nothing and a file in a
    // missing folder.
    for (const char* name : {"fifo", "link", "missing/instance.lock"}) {
        const auto locked = platform::lock_exclusively(scratch / name);
        ASSERT_FALSE(locked) << name;
        EXPECT_EQ(locked.error(), LockFailure::Unavailable) << name;
    }
    // Opening through the link with O_CREAT would have made its target.
    EXPECT_FALSE(std::filesystem::exists(scratch / "elsewhere"));
}

TEST(FileLock, TheFileIsCreatedPrivateAndNeverTruncated) {
    ScratchFolder scratch;
    const auto path = scratch / "instance.lock";
    base::testing_support::write_text(path, "kept");
    EXPECT_TRUE(platform::lock_exclusively(path));
    EXPECT_EQ(base::testing_support::read_text(path), "kept");
    const auto fresh = scratch / "fresh.lock";
    EXPECT_TRUE(platform::lock_exclusively(fresh));
    struct stat status{};
    ASSERT_EQ(::stat(fresh.c_str(), &status), 0);
    // 0077 picks the bits for group and others: mode 0600 leaves 0, while 0644 would leave 044.
    EXPECT_EQ(status.st_mode & 0077, 0U);
}

}  // namespace
