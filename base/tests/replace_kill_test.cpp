// A process killed while it replaces a file leaves the old file or the whole
// new one in place, never a mix of the two and never nothing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/files.hpp"
#include "base/tests/scratch_folder.hpp"

namespace base::fs_util {
namespace {

using testing_support::patterned_bytes;
using testing_support::ScratchFolder;
using testing_support::write_bytes;

std::vector<std::byte> inverted(std::vector<std::byte> bytes) {
    for (auto& byte : bytes) {
        byte = ~byte;
    }
    return bytes;
}

std::vector<std::byte> content_of(const Path& path) {
    auto bytes = read_limited(path, 1 << 26);
    return bytes.value_or(std::vector<std::byte>{});
}

std::size_t stray_temporary_files(const Path& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        count += entry.path().extension() == ".tmp";
    }
    return count;
}

void kill_and_reap(pid_t child) {
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own";
}

// The steps of a replacement, in order; the child stops after the one it is
// told and waits there to be killed.
enum class Point { Created, HalfWritten, Written, Synced, Replaced };

[[noreturn]] void replace_until(Point point, const Path& target, std::span<const std::byte> content,
                                int ready_fd) {
    auto stop_at = [&](Point here) {
        if (here == point) {
            char ready = 1;
            (void)!::write(ready_fd, &ready, 1);
            for (;;) {
                ::pause();
            }
        }
    };
    auto temp = TempFile::create_in(target.parent_path());
    if (!temp) {
        ::_exit(2);
    }
    stop_at(Point::Created);
    std::size_t half = content.size() / 2;
    if (!temp->write_all(content.first(half))) {
        ::_exit(3);
    }
    stop_at(Point::HalfWritten);
    if (!temp->write_all(content.subspan(half))) {
        ::_exit(3);
    }
    stop_at(Point::Written);
    if (!temp->sync()) {
        ::_exit(4);
    }
    stop_at(Point::Synced);
    if (!temp->replace(target, TargetWas::Present)) {
        ::_exit(5);
    }
    stop_at(Point::Replaced);
    ::_exit(0);
}

TEST(ReplaceUnderKill, KilledAtEachStep) {
    const auto old_content = patterned_bytes(4 << 20);
    const auto new_content = inverted(old_content);
    struct Case {
        Point point;
        bool replaced;
    };
    const Case cases[] = {{Point::Created, false},
                          {Point::HalfWritten, false},
                          {Point::Written, false},
                          {Point::Synced, false},
                          {Point::Replaced, true}};
    for (const auto& [point, replaced] : cases) {
        ScratchFolder scratch;
        Path target = scratch / "project.zsound";
        write_bytes(target, old_content);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            replace_until(point, target, new_content, ready[1]);
        }
        ::close(ready[1]);
        char signal = 0;
        ASSERT_EQ(::read(ready[0], &signal, 1), 1) << "the child failed before the point";
        ::close(ready[0]);
        kill_and_reap(child);

        EXPECT_TRUE(content_of(target) == (replaced ? new_content : old_content))
            << "step " << static_cast<int>(point);
        // A killed save leaves at most its temporary file beside the target.
        EXPECT_EQ(stray_temporary_files(scratch.path()), replaced ? 0u : 1u);
    }
}

// Kills at arbitrary moments land anywhere, inside the replacement too. The
// child reports each finished save, so that every round can wait for a given
// number of them before its kill: how long a save takes depends on the disk
// and the load, and a kill before the first save ends would prove nothing.
TEST(ReplaceUnderKill, KilledAtRandomMomentsOfRepeatedSaves) {
    ScratchFolder scratch;
    Path target = scratch / "state.json";
    const auto first = patterned_bytes(512 << 10);
    const auto second = inverted(first);
    write_bytes(target, first);
    int saw_second = 0;
    for (int round = 0; round < 40; ++round) {
        int saved[2];
        ASSERT_EQ(::pipe(saved), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(saved[0]);
            for (std::size_t i = 0;; ++i) {
                if (!write_atomically(target, i % 2 == 0 ? second : first)) {
                    ::_exit(2);
                }
                const char done = 1;
                if (::write(saved[1], &done, 1) != 1) {
                    ::_exit(3);
                }
            }
        }
        ::close(saved[1]);
        // Rounds wait for 0 to 3 finished saves, then kill at once or a little
        // later, so kills land before, inside and after a rename.
        for (int waited = 0; waited < round % 4; ++waited) {
            char done = 0;
            ASSERT_EQ(::read(saved[0], &done, 1), 1) << "the child stopped saving";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(250 * (round % 5)));
        kill_and_reap(child);
        ::close(saved[0]);
        auto content = content_of(target);
        ASSERT_TRUE(content == first || content == second) << "round " << round;
        saw_second += content == second;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
            if (entry.path().extension() == ".tmp") {
                std::filesystem::remove(entry.path());
            }
        }
    }
    // Both versions turned up, so kills did land on both sides of a rename.
    EXPECT_GT(saw_second, 0);
}

}  // namespace
}  // namespace base::fs_util
