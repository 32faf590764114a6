/*
 * Checks how a second start of the program hands its files to the first: messages as JSON, taking
 * them from the inbox folder, the watcher's loop, the instance lock, and the outcome passed on
 * through the environment. Tests that install the descriptor or change the environment run in a
 * forked child, whose exit code tells which step failed. Each test that touches files has scratch
 * folders of its own, so no lock or inbox is shared between tests.
 */
#include "app/services/inbox.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/services/app_info.hpp"
#include "app/services/tests/child_process.hpp"
#include "base/tests/scratch_folder.hpp"
#include "platform/file_lock.hpp"

namespace {

using base::testing_support::read_text;
using base::testing_support::ScratchFolder;
using base::testing_support::write_text;
using services::inbox::Paths;
using services_testing::run_in_child;

struct WriteCase {
    Paths paths;
    std::string json;
};

TEST(InboxMessage, IsCompactJsonWithJsonsEscapes) {
    const WriteCase cases[] = {
        {{}, "[]"},
        {{"/music/a.wav", "/music/b c.flac"}, R"(["/music/a.wav","/music/b c.flac"])"},
        {{"/q\"uote\\back"}, R"(["/q\"uote\\back"])"},
        {{"/\b\f\n\r\t"}, R"(["/\b\f\n\r\t"])"},
        {{"/\x01\x1f"}, R"(["/\u0001\u001f"])"},
        {{"/Grüße/ß.wav"}, R"(["/Grüße/ß.wav"])"},
    };
    for (const auto& c : cases) {
        // The text is compared byte for byte, so an added space or another valid escape for the
        // same path would fail.
        EXPECT_EQ(services::inbox::to_json(c.paths), c.json);
        EXPECT_EQ(services::inbox::from_json(c.json), c.paths) << c.json;
    }
}

TEST(InboxMessage, APathThatIsNotUtf8CannotBeWritten) {
    // One bad path refuses the whole message; the good one before it is not sent alone.
    EXPECT_EQ(services::inbox::to_json({"/ok.wav", "/bad\xff.wav"}), std::nullopt);
}

TEST(InboxMessage, OnlyAnArrayOfStringsIsAMessage) {
    EXPECT_EQ(services::inbox::from_json(" \t\r\n[\"/a\" , \"/b\"]\n "), (Paths{"/a", "/b"}));
    // Nothing is salvaged from a text that is partly right: the valid "/a" before the number 3, or
    // before trailing text, is refused with the rest.
    for (const char* text : {"[1,2]", R"({"paths":["/a"]})", R"(["/a"] x)", R"(["/a"]["/b"])",
                             R"(["/a",3])", "", "\"/a\"", "[", R"(["/a"] // note)"}) {
        EXPECT_EQ(services::inbox::from_json(text), std::nullopt) << text;
    }
}

// Fixes the access and modification times, so that the order under test does not hang on how fast
// the files were written. A failed ASSERT leaves this helper only, not the test that called it.
void set_written(const std::filesystem::path& path, long seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(InboxWatcher, TakesMessagesOldestFirstThenByPath) {
    ScratchFolder inbox;
    // The names run against the ages: ddd is oldest at 999 and ccc newest at 2000. The tie at 1000
    // is written bbb first, so neither name order alone nor the order of writing gives the
    // expected result.
    write_text(inbox / "ccc.json", R"(["/newest"])");
    write_text(inbox / "bbb.json", R"(["/tie second"])");
    write_text(inbox / "aaa.json", R"(["/tie first"])");
    write_text(inbox / "ddd.json", R"(["/oldest"])");
    set_written(inbox / "ccc.json", 2000);
    set_written(inbox / "bbb.json", 1000);
    set_written(inbox / "aaa.json", 1000);
    set_written(inbox / "ddd.json", 999);
    EXPECT_EQ(services::inbox::take_messages(inbox.path()),
              (std::vector<Paths>{{"/oldest"}, {"/tie first"}, {"/tie second"}, {"/newest"}}));
    EXPECT_TRUE(std::filesystem::is_empty(inbox.path()));
    // Taking a message removes it, so a second look finds none.
    EXPECT_TRUE(services::inbox::take_messages(inbox.path()).empty());
}

TEST(InboxWatcher, LeavesOtherFilesAndDropsBadMessages) {
    ScratchFolder inbox;
    // None of these is a message name: another ending, capital letters, nothing before ".json", or
    // ".json" not at the end.
    for (const char* kept : {"0123456789abcdef.part", "x.JSON", ".json", "x.json.part"}) {
        write_text(inbox / kept, R"(["/never"])");
    }
    write_text(inbox / "numbers.json", "[1,2]");
    write_text(inbox / "object.json", R"({"a":1})");
    write_text(inbox / "empty.json", "[]");
    std::filesystem::create_directory(inbox / "folder.json");
    // The result is one message without paths: "[]" in empty.json is valid and counts, while the
    // two malformed files add nothing. All three are removed, but the folder stays although its
    // name fits.
    EXPECT_EQ(services::inbox::take_messages(inbox.path()), (std::vector<Paths>{{}}));
    for (const char* kept :
         {"0123456789abcdef.part", "x.JSON", ".json", "x.json.part", "folder.json"}) {
        EXPECT_TRUE(std::filesystem::exists(inbox / kept)) << kept;
    }
    for (const char* dropped : {"numbers.json", "object.json", "empty.json"}) {
        EXPECT_FALSE(std::filesystem::exists(inbox / dropped)) << dropped;
    }
}

TEST(InboxWatcher, AnOversizedMessageIsDroppedUnread) {
    ScratchFolder inbox;
    {
        const int fd = ::open((inbox / "huge.json").c_str(), O_WRONLY | O_CREAT, 0600);
        // Stretches the file to one byte over the limit without writing any data.
        ASSERT_EQ(::ftruncate(fd, services::inbox::MAX_MESSAGE_SIZE + 1), 0);
        ::close(fd);
    }
    EXPECT_TRUE(services::inbox::take_messages(inbox.path()).empty());
    EXPECT_FALSE(std::filesystem::exists(inbox / "huge.json"));
}

TEST(InboxWatcher, StopsAndReleasesTheLockOnceNobodyListens) {
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch / "inbox");
    auto lock = platform::lock_exclusively(scratch / "instance.lock");
    ASSERT_TRUE(lock);
    write_text(scratch / "inbox/a.json", R"(["/a"])");
    std::vector<Paths> sent;
    // The false returned here is what ends watch, which runs on the test's own thread; if it kept
    // on after the refusal, the test would hang.
    services::inbox::watch(scratch / "inbox", std::move(*lock), [&](Paths paths) {
        sent.push_back(std::move(paths));
        return false;
    });
    EXPECT_EQ(sent, (std::vector<Paths>{{"/a"}}));
    // This lock can be had only if watch has let go of the one moved into it.
    EXPECT_TRUE(platform::lock_exclusively(scratch / "instance.lock"));
}

// A message handed over while the program was still loading, before its
// watcher started, is taken by the first look, not after the longest wait.
TEST(InboxWatcher, LooksOnceAtStartBeforeItWaits) {
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch / "inbox");
    auto lock = platform::lock_exclusively(scratch / "instance.lock");
    ASSERT_TRUE(lock);
    write_text(scratch / "inbox/early.json", R"(["/early"])");
    // Written on the watcher's thread and polled on this one, hence atomic.
    std::atomic<bool> taken = false;
    // Declared after all that its closure refers to, so it is destroyed, and thereby joined,
    // before any of that goes away.
    std::jthread watcher([&] {
        services::inbox::watch(
            scratch / "inbox", std::move(*lock),
            [&](Paths paths) {
                taken = paths == Paths{"/early"};
                return false;
            },
            std::chrono::hours(1));
    });
    // Twenty seconds is far below the watcher's wait of one hour, so a watcher that waited before
    // its first look would miss this deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!taken && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(taken) << "the waiting message was not taken before the first wait";
    // An arrival wakes a watcher that is still waiting, so it ends either way.
    write_text(scratch / "inbox/late.json", R"(["/late"])");
}

TEST(SingleInstance, TheFirstHoldsTheLockTheSecondHandsOver) {
    ScratchFolder scratch;
    ScratchFolder work;
    write_text(work / "take.wav", "");
    const auto end = run_in_child([&] {
        ::setenv("XDG_DATA_HOME", scratch.path().c_str(), 1);
        ::chdir(work.path().c_str());
        services::set_app(services::APP_INFO);
        // The first outcome holds the lock for as long as it lives, so it has to stay in scope
        // while the second check runs.
        auto first = services::inbox::check_single_instance({});
        auto* primary = std::get_if<services::inbox::Primary>(&first);
        if (primary == nullptr) {
            std::_Exit(10);
        }
        std::vector<Paths> received;
        // Plays the running editor, emptying the inbox while the second check is under way. The
        // vector belongs to this thread until the join below; reading it earlier would be a data
        // race.
        std::jthread taker([&](std::stop_token stop) {
            while (!stop.stop_requested() && received.empty()) {
                received = services::inbox::take_messages(primary->inbox);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        auto second = services::inbox::check_single_instance({"take.wav", "/abs/x.wav"});
        taker.request_stop();
        taker.join();
        // The relative path arrives joined to the second start's working folder, since the
        // receiver may run in another one. The absolute path arrives unchanged, although no such
        // file exists.
        const Paths expected{work / "take.wav", "/abs/x.wav"};
        if (!std::holds_alternative<services::inbox::HandedOver>(second)) {
            std::_Exit(11);
        }
        std::_Exit(received == std::vector<Paths>{expected} ? 0 : 12);
    });
    EXPECT_EQ(end.exit_code, 0) << end.err;
    struct stat status{};
    ASSERT_EQ(::stat((scratch / "zz.zelm.sound/inbox").c_str(), &status), 0);
    // The mask keeps the permission bits: the owner may do everything, others nothing.
    EXPECT_EQ(status.st_mode & 0777, 0700U);
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "zz.zelm.sound/instance.lock"));
}

TEST(SingleInstance, AMessageThatCannotBeWrittenLeavesNothingInTheInbox) {
    ScratchFolder scratch;
    const auto end = run_in_child([&] {
        ::setenv("XDG_DATA_HOME", scratch.path().c_str(), 1);
        services::set_app(services::APP_INFO);
        auto first = services::inbox::check_single_instance({});
        if (!std::holds_alternative<services::inbox::Primary>(first)) {
            std::_Exit(10);
        }
        // Files may hold one byte: the message's write fails once it began.
        ::signal(SIGXFSZ, SIG_IGN);
        // A write past the limit would normally end the process through SIGXFSZ. With the signal
        // ignored the write fails with an error instead, and the check can go on to clean up. The
        // limit holds for the child alone.
        const rlimit one_byte{1, 1};
        ::setrlimit(RLIMIT_FSIZE, &one_byte);
        const auto second = services::inbox::check_single_instance({"/abs/x.wav"});
        // With the lock taken and the message unwritten, the start goes on without a lock instead
        // of claiming a hand-over.
        std::_Exit(std::holds_alternative<services::inbox::WithoutLock>(second) ? 0 : 11);
    });
    EXPECT_EQ(end.exit_code, 0) << end.err;
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "zz.zelm.sound/inbox"));
}

TEST(SingleInstance, WithoutADataFolderThereIsNoLock) {
    ScratchFolder scratch;
    // A plain file with the data folder's name keeps that folder from being created.
    write_text(scratch / "zz.zelm.sound", "a file in the way");
    const auto end = run_in_child([&] {
        ::setenv("XDG_DATA_HOME", scratch.path().c_str(), 1);
        services::set_app(services::APP_INFO);
        const auto outcome = services::inbox::check_single_instance({});
        std::_Exit(std::holds_alternative<services::inbox::WithoutLock>(outcome) ? 0 : 1);
    });
    EXPECT_EQ(end.exit_code, 0);
}

// What the program executed after the check takes from the environment: a
// lock only when it is this user's lock file, held through the descriptor.
TEST(PassedOutcome, OnlyWithoutLockOrTheHeldLockIsTakenAndOnlyOnce) {
    ScratchFolder scratch;
    const auto end = run_in_child([&] {
        ::setenv("XDG_DATA_HOME", scratch.path().c_str(), 1);
        services::set_app(services::APP_INFO);
        auto first = services::inbox::check_single_instance({});
        auto* primary = std::get_if<services::inbox::Primary>(&first);
        if (primary == nullptr) {
            std::_Exit(10);
        }
        services::inbox::pass_on(first);
        // In the next program the descriptor is the same; here a second
        // one on the same open file stands in for it.
        const std::string inherited = "lock " + std::to_string(::dup(primary->lock.get()));
        struct Case {
            const char* value;
            int kind;  // 0 none, 1 without lock, 2 the lock
        };
        // The refused values are a number that is no open descriptor here, a number with a letter
        // behind it, no number at all, and a mere beginning of "without lock".
        const Case cases[] = {{"without lock", 1}, {inherited.c_str(), 2}, {"lock 987", 0},
                              {"lock 3x", 0},      {"lock ", 0},           {"without", 0}};
        // Counts up with the cases, so the exit code names the one that failed: 22 stands for
        // "lock 987".
        int exit_code = 20;
        for (const Case& c : cases) {
            ::setenv("VANTRO_INSTANCE", c.value, 1);
            const auto passed = services::inbox::take_passed();
            // Kind 3, a hand-over, matches no case and therefore fails.
            const int kind = !passed                                                         ? 0
                             : std::holds_alternative<services::inbox::WithoutLock>(*passed) ? 1
                             : std::holds_alternative<services::inbox::Primary>(*passed)     ? 2
                                                                                             : 3;
            const bool primary_fits =
                kind != 2 || std::get<services::inbox::Primary>(*passed).inbox == primary->inbox;
            // The variable must be gone after a refused value as well as an accepted one, and a
            // second take must find nothing.
            if (kind != c.kind || !primary_fits || std::getenv("VANTRO_INSTANCE") != nullptr ||
                services::inbox::take_passed()) {
                std::_Exit(exit_code);
            }
            ++exit_code;
        }
        std::_Exit(0);
    });
    EXPECT_EQ(end.exit_code, 0) << end.err;
}

}  // namespace
