// One editor per user, seen from outside: real processes racing for the lock
// and handing their files over through the inbox.

#include <fcntl.h>
#include <sys/file.h>

#include <chrono>
#include <thread>

#include "app/main/tests/start_fixture.hpp"
#include "platform/file_lock.hpp"

namespace {

using namespace std::chrono_literals;
using base::testing_support::read_text;
using base::testing_support::write_text;
using vantro_testing::ASKED_TO_QUIT;
using vantro_testing::STAND_IN;
using vantro_testing::StartFixture;
using vantro_testing::VANTRO;
using vantro_testing::WINDOW_OPEN;

using SingleInstance = StartFixture;

// Either process may win the race, so the roles are read from the output. If the second prints
// "primary", leader points at second, the follower is first, and the list handed over must name
// one.wav.
TEST_F(SingleInstance, OfTwoStartedAtOnceOneLeadsAndTheOtherHandsOver) {
    base::testing_support::ScratchFolder work;
    write_text(work / "one.wav", "");
    write_text(work / "two.wav", "");
    auto first = start(STAND_IN, {(work / "one.wav").string()});
    auto second = start(STAND_IN, {(work / "two.wav").string()});
    // The one that hands over ends with 0 once the leader has its files.
    std::unique_ptr<base::testing_support::Process>* leader = nullptr;
    std::string handed;
    // Both candidates are asked even after a leader is found, because two processes printing
    // "primary" is the failure this test looks for. The follower does not print that word, so its
    // turn ends without a match.
    for (auto* candidate : {&first, &second}) {
        if ((*candidate)->wait_for_output("primary\n", 1500ms)) {
            ASSERT_EQ(leader, nullptr) << "two primaries";
            leader = candidate;
        }
    }
    ASSERT_NE(leader, nullptr);
    auto& follower = leader == &first ? second : first;
    handed = (work / (leader == &first ? "two.wav" : "one.wav")).string();
    // The follower is finished before the leader's output is checked. Its exit code tells the
    // outcomes apart: 0 for files handed over, 3 for a start that ran on without the lock.
    const auto end = follower->finish(5s);
    EXPECT_EQ(end.exit_code, 0) << end.out << end.err;
    EXPECT_TRUE((*leader)->wait_for_output("[\"" + handed + "\"]\n", 2s));
    EXPECT_TRUE(waiting().empty());
}

// Four names go in and two come out: missing.wav does not exist and sub is a folder, so both are
// dropped. The other two arrive in their given order as absolute paths, resolved against the
// sender's working folder.
TEST_F(SingleInstance, ASecondStartHandsItsFilesToTheRunningEditorAndExits) {
    auto editor = start(STAND_IN);
    ASSERT_TRUE(editor->wait_for_output("primary\n", 5s));
    base::testing_support::ScratchFolder work;
    write_text(work / "a.wav", "");
    std::filesystem::create_directory(work / "sub");
    write_text(work / "sub/b c.wav", "");

    auto second = start(VANTRO, {"a.wav", "missing.wav", "sub", "sub/b c.wav"}, work.path());
    const auto end = second->finish(5s);
    EXPECT_EQ(end.exit_code, 0) << end.err;
    // The watcher looks every 300 ms and the sender every 40 ms.
    EXPECT_LT(second->ran_for(), 2500ms);
    const std::string expected =
        "[\"" + (work / "a.wav").string() + "\",\"" + (work / "sub/b c.wav").string() + "\"]\n";
    EXPECT_TRUE(editor->wait_for_output(expected, 2s));

    // A start without files still hands over, as an empty list, so the running editor hears of it
    // and the second process ends with 0 instead of opening a window.
    auto without_files = start(VANTRO);
    EXPECT_EQ(without_files->finish(5s).exit_code, 0);
    EXPECT_TRUE(editor->wait_for_output(expected + "[]\n", 2s));
}

// SIGKILL cannot be handled, so the killed editor runs no cleanup. The lock has to end with the
// process itself, whatever files stay behind in the data folder.
TEST_F(SingleInstance, ACrashedEditorsLockDoesNotBlockTheNextStart) {
    auto editor = start(STAND_IN);
    ASSERT_TRUE(editor->wait_for_output("primary\n", 5s));
    ::kill(editor->pid(), SIGKILL);
    // Waiting for the killed process matters: until it is gone its descriptor may still be open,
    // and the next start could find the lock held.
    editor->finish(5s);

    auto next = start(VANTRO);
    const auto started = std::chrono::steady_clock::now();
    const auto end = quit_editor(*next);
    // It took the lock: no hand-over wait before its window opened.
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(end.err, std::string(WINDOW_OPEN) + std::string(ASKED_TO_QUIT));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms + next->ran_for());
    EXPECT_TRUE(waiting().empty());
}

// The flags of the editor's descriptors open on its lock file.
std::vector<long> lock_descriptor_flags(pid_t editor, const std::filesystem::path& lock) {
    std::vector<long> flags;
    const std::filesystem::path process = "/proc/" + std::to_string(editor);
    for (const auto& entry : std::filesystem::directory_iterator(process / "fd")) {
        std::error_code gone;
        // A descriptor can close between the listing and this read. The error code overload then
        // returns an empty path instead of throwing, and the entry is skipped like one for another
        // file.
        if (std::filesystem::read_symlink(entry.path(), gone) != lock) {
            continue;
        }
        const std::string info = read_text(process / "fdinfo" / entry.path().filename());
        const auto at = info.find("flags:");
        // The kernel prints the flags in octal after "flags:" and a tab. Skipping six characters
        // leaves the tab, which stol passes over: "flags:\t02100002" is read in base 8, where
        // 02000000 is the close-on-exec bit on x86-64.
        flags.push_back(at == std::string::npos ? -1 : std::stol(info.substr(at + 6), nullptr, 8));
    }
    return flags;
}

TEST_F(SingleInstance, TheEditorHoldsTheLockItsFrontTookAndPassesItToNoProgram) {
    auto editor = start(VANTRO);
    ASSERT_TRUE(wait_for_window(std::chrono::steady_clock::now() + 10s));
    // The links under /proc show resolved paths, so the lock's path must be free of symbolic links
    // or the comparison in lock_descriptor_flags would find no match.
    const auto lock = std::filesystem::canonical(data() / "instance.lock");
    const auto taken = platform::lock_exclusively(lock);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), platform::LockFailure::HeldElsewhere);
    // One descriptor, closed in whatever the editor starts.
    const auto flags = lock_descriptor_flags(editor->pid(), lock);
    ASSERT_EQ(flags.size(), 1U);
    // An flock lasts while a copy of its descriptor is open. A program that inherited one could
    // outlive the editor and keep later starts from taking the lock.
    EXPECT_NE(flags[0] & O_CLOEXEC, 0) << std::oct << flags[0];

    auto second = start(VANTRO, {"/etc/hostname"});
    EXPECT_EQ(second->finish(5s).exit_code, 0);
    EXPECT_TRUE(waiting().empty());
    const auto end = quit_editor(*editor);
    EXPECT_EQ(end.exit_code, 0);
}

// The lock held by this test: an editor that never looks into its inbox.
class FrozenEditor : public StartFixture {
protected:
    // The lock is taken before a sender starts, so the sender finds it held and turns to the
    // inbox. A failed assertion here keeps the test body from running.
    void SetUp() override {
        std::filesystem::create_directories(inbox());
        auto lock = platform::lock_exclusively(data() / "instance.lock");
        ASSERT_TRUE(lock);
        lock_ = std::move(*lock);
    }

    // Waits for the one message a sender writes.
    std::filesystem::path message() {
        // Looks for about 2 s, 200 tries 10 ms apart. That is shorter than the 3 s or more a
        // sender waits before it withdraws its message, so a message seen here can still be read.
        // Files without the .json extension are passed over. On a timeout the failure is recorded
        // and the caller goes on with an empty path.
        for (int tries = 0; tries < 200; ++tries) {
            for (const auto& path : waiting()) {
                if (path.extension() == ".json") {
                    return path;
                }
            }
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "no message";
        return {};
    }

    // Kept in the fixture so that the lock outlasts SetUp; a local descriptor would close there
    // and let the sender become the leader.
    base::fs_util::UniqueFd lock_;
};

// Both files exist, as names that do not would be left out of the list. The text is compared
// whole, so a space after the comma or a newline at the end would fail.
TEST_F(FrozenEditor, TheMessageIsACompactArrayUnderARandomName) {
    auto sender = start(VANTRO, {"/etc/hostname", "/etc/passwd"});
    const auto path = message();
    const std::string name = path.stem().string();
    EXPECT_EQ(name.size(), 16U);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    EXPECT_EQ(read_text(path), R"(["/etc/hostname","/etc/passwd"])");
    // The sender takes the disappearance of its message as the sign that an editor has it.
    // Removing the file here plays that part and lets the sender end with 0.
    std::filesystem::remove(path);  // taken
    EXPECT_EQ(sender->finish(5s).exit_code, 0);
}

// With nobody taking the message, the sender must remove it itself; otherwise an editor could
// later open files that this process has already opened. The last check locks the test's own
// descriptor again, which succeeds only if no other process has taken the lock.
TEST_F(FrozenEditor, AnUntakenMessageIsWithdrawnAndTheStartGoesOnWithoutTheLock) {
    auto sender = start(VANTRO, {"/etc/hostname"});
    // The clock starts after the process does, so the time measured is slightly shorter than the
    // sender's real wait.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_for_window(started + 10s));
    // It waited out the hand-over before it opened a window of its own.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 3000ms);
    EXPECT_TRUE(waiting().empty());
    const auto end = quit_editor(*sender);
    EXPECT_EQ(end.exit_code, 0);
    // Still the first editor's lock.
    EXPECT_NE(::flock(lock_.get(), LOCK_EX | LOCK_NB), -1);
}

}  // namespace
