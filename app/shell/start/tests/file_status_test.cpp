#include "app/shell/start/file_status.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <string>

namespace shell::home {
namespace {

namespace fs = std::filesystem;
using Kind = FileStatus::Kind;

// Stands in for the background executor: the probes the cache asked for
// wait in a queue until the test runs them, and their answers go back to
// the cache as the start screen's update would hand them.
class ManualProbes {
public:
    explicit ManualProbes(FileStatusCache& cache) : cache_(cache) {}

    FileStatus look_up(const fs::path& path) {
        auto found = cache_.status(path);
        if (found.start_probe) {
            queued_.push_back(path);
        }
        return found.status;
    }
    void refresh() {
        for (auto& path : cache_.request_all()) {
            queued_.push_back(std::move(path));
        }
    }
    std::size_t queued() const { return queued_.size(); }
    // Runs the oldest probe; returns whether its answer changed the status.
    bool run_one() {
        const fs::path path = queued_.front();
        queued_.pop_front();
        const auto answered = cache_.answer(path, probe_file_status(path));
        if (answered.probe_again) {
            queued_.push_back(path);
        }
        return answered.changed;
    }
    int run_all() {
        int changed = 0;
        while (!queued_.empty()) {
            changed += run_one() ? 1 : 0;
        }
        return changed;
    }

private:
    FileStatusCache& cache_;
    std::deque<fs::path> queued_;
};

class StatusCache : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("vantro-start-status-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path file(const std::string& name) {
        const auto path = folder_ / name;
        std::ofstream(path) << "take";
        return path;
    }
    FileStatusCache cache_;
    ManualProbes probes_{cache_};
    fs::path folder_;
};

TEST_F(StatusCache, MissingMovedAndNotARegularFile) {
    const fs::path take = file("take.wav");
    const fs::path missing = folder_ / "never.wav";
    const fs::path fifo = folder_ / "pipe.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<fs::path> recent = {take, missing, fifo};

    // First frame: every path is pending and probed once, however often
    // the frame asks.
    for (int frame_lookups = 0; frame_lookups < 2; ++frame_lookups) {
        for (const auto& path : recent) {
            EXPECT_EQ(probes_.look_up(path).kind, Kind::Pending);
        }
    }
    EXPECT_EQ(probes_.queued(), 3u);
    EXPECT_EQ(probes_.run_all(), 3);
    EXPECT_EQ(probes_.look_up(take).kind, Kind::Present);
    EXPECT_EQ(probes_.look_up(take).modified_ns,
              std::chrono::duration_cast<std::chrono::nanoseconds>(
                  fs::last_write_time(take).time_since_epoch() -
                  std::chrono::file_clock::from_sys(std::chrono::sys_seconds{}).time_since_epoch())
                  .count());
    EXPECT_EQ(probes_.look_up(missing).kind, Kind::Missing);
    // A FIFO is not waited on: it cannot be a recent document.
    EXPECT_EQ(probes_.look_up(fifo).kind, Kind::Unreadable);
    EXPECT_EQ(probes_.queued(), 0u);

    // The file is moved away: the next refresh finds it missing, and only
    // that answer asks for a redraw.
    fs::rename(take, folder_ / "moved.wav");
    probes_.refresh();
    EXPECT_EQ(probes_.queued(), 3u);
    EXPECT_EQ(probes_.run_all(), 1);
    EXPECT_EQ(probes_.look_up(take).kind, Kind::Missing);

    // A device in a recent path's place is refused the same way.
    EXPECT_EQ(probe_file_status("/dev/null").kind, Kind::Unreadable);
    EXPECT_EQ(probe_file_status("").kind, Kind::Missing);
}

TEST_F(StatusCache, ARequestDuringAProbeRunsOneMoreAfterIt) {
    const fs::path take = file("take.wav");
    probes_.look_up(take);
    EXPECT_FALSE(cache_.request_probe(take));  // one runs: asked again
    EXPECT_FALSE(cache_.request_probe(take));  // still only once more
    EXPECT_TRUE(probes_.run_one());
    EXPECT_EQ(probes_.queued(), 1u);
    // Same time stamp: stored again, no redraw.
    EXPECT_FALSE(probes_.run_one());
    EXPECT_EQ(probes_.queued(), 0u);

    // A touched file has a new time and draws again.
    fs::last_write_time(take, fs::last_write_time(take) + std::chrono::seconds(5));
    probes_.refresh();
    EXPECT_TRUE(probes_.run_one());
}

TEST_F(StatusCache, PathsCompareByComponentAndPrunedAnswersAreDropped) {
    const fs::path take = file("take.wav");
    const fs::path doubled = fs::path(folder_.string() + "//take.wav");
    probes_.look_up(doubled);
    EXPECT_EQ(probes_.look_up(take).kind, Kind::Pending);
    EXPECT_EQ(cache_.size(), 1u);
    EXPECT_EQ(probes_.queued(), 1u);

    // Pruned while its probe runs: the answer does not bring it back.
    cache_.retain({});
    EXPECT_FALSE(probes_.run_one());
    EXPECT_FALSE(cache_.contains(take));

    const fs::path other = file("other.wav");
    probes_.look_up(take);
    probes_.look_up(other);
    const std::vector<fs::path> keep = {doubled};
    cache_.retain(keep);
    EXPECT_TRUE(cache_.contains(take));
    EXPECT_FALSE(cache_.contains(other));
}

TEST_F(StatusCache, AFileInAFolderThatCannotBeReadIsUnreadable) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the superuser";
    }
    const fs::path locked = folder_ / "locked";
    fs::create_directories(locked);
    std::ofstream(locked / "take.wav") << "take";
    fs::permissions(locked, fs::perms::none);
    EXPECT_EQ(probe_file_status(locked / "take.wav").kind, Kind::Unreadable);
    fs::permissions(locked, fs::perms::owner_all);
}

}  // namespace
}  // namespace shell::home
