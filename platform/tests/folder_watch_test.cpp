// Waiting on a folder: each kind of change wakes its own watch, a quiet
// folder lets the wait run out, and a change between two waits is kept.

#include "platform/folder_watch.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/tests/scratch_folder.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Change = FolderWatch::Change;

// The folder already holds m.part when the watch opens, so the rename and the deletions have a
// file to act on, and that first write comes too early to count as a change.
TEST(FolderWatch, EachChangeWakesItsWatchAndOnlyThat) {
    struct Case {
        const char* name;
        Change watched;
        std::function<void(const fs::path&)> change;
        bool wakes;
    };
    // Writes over the m.part that is already there, so this case expects the rewriting of an
    // existing file to count as an arrival.
    const auto write = [](const fs::path& folder) {
        base::testing_support::write_text(folder / "m.part", "[]");
    };
    const auto rename_in = [](const fs::path& folder) {
        fs::rename(folder / "m.part", folder / "m.json");
    };
    const auto remove = [](const fs::path& folder) { fs::remove(folder / "m.part"); };
    const Case cases[] = {
        {"a file written", Change::Arrivals, write, true},
        {"a file renamed in place", Change::Arrivals, rename_in, true},
        {"a file deleted", Change::Departures, remove, true},
        {"a deletion, watching arrivals", Change::Arrivals, remove, false},
        {"a file written, watching departures", Change::Departures,
         [](const fs::path& folder) { base::testing_support::write_text(folder / "n", "x"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::testing_support::ScratchFolder folder;
        base::testing_support::write_text(folder.path() / "m.part", "[]");
        auto watch = FolderWatch::open(folder.path(), c.watched);
        ASSERT_TRUE(watch);
        c.change(folder.path());
        // Changed before the wait began: the wait still sees it.
        const auto started = std::chrono::steady_clock::now();
        // The change is already made, so a waking case should return at once, while the others use
        // up the 300 ms; the lower bound of 290 ms leaves 10 ms of slack.
        EXPECT_EQ(watch->wait(300ms), c.wakes);
        const auto waited = std::chrono::steady_clock::now() - started;
        if (c.wakes) {
            // Below the 300 ms limit, so a wait that merely ran out cannot pass as a wake.
            EXPECT_LT(waited, 250ms);
            // Seen once: the next wait runs out.
            EXPECT_FALSE(watch->wait(20ms));
        } else {
            EXPECT_GE(waited, 290ms);
        }
    }
}

TEST(FolderWatch, AChangeFromAnotherThreadEndsTheWait) {
    base::testing_support::ScratchFolder folder;
    auto watch = FolderWatch::open(folder.path(), Change::Arrivals);
    ASSERT_TRUE(watch);
    // The jthread joins in its destructor and is declared after the folder, so the write has
    // finished before the folder goes away.
    std::jthread writer([&] {
        std::this_thread::sleep_for(50ms);
        base::testing_support::write_text(folder.path() / "m.json", "[]");
    });
    // The 5 s is just an upper bound: the write comes after about 50 ms and should end the wait
    // then.
    EXPECT_TRUE(watch->wait(5s));
}

TEST(FolderWatch, AMissingFolderCannotBeWatched) {
    base::testing_support::ScratchFolder folder;
    EXPECT_FALSE(FolderWatch::open(folder.path() / "missing", Change::Arrivals));
}

}  // namespace
}  // namespace platform
