/*
 * Exercises the logging functions from call to record: the fixture starts a capture, a test logs
 * through the free functions, then takes the captured records and compares level, target and text.
 * The maximum level outlives a single test, so the fixture puts it back to Trace after each one.
 * Costly makes formatting visible by counting it.
 */
#include "base/log.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/testing/captured_log/captured_log.hpp"

namespace {

using base::log::Level;
using base::testing_support::CapturedRecord;
using base::testing_support::start_capturing_log;
using base::testing_support::take_captured_log;

// Counts how often it is formatted, to show that a filtered record costs no
// formatting.
struct Costly {
    int* formatted;
};

}  // namespace

template <>
struct fmt::formatter<Costly> : fmt::formatter<int> {
    auto format(const Costly& costly, format_context& context) const {
        // The count rises before it is printed, so the first formatting yields 1, which is where
        // the expected text "seen 1" comes from. The pointer lets a const Costly change the test's
        // counter.
        return fmt::formatter<int>::format(++*costly.formatted, context);
    }
};

namespace {

class LogFacade : public ::testing::Test {
protected:
    void SetUp() override { start_capturing_log(); }
    void TearDown() override { base::log::set_max_level(Level::Trace); }
};

TEST_F(LogFacade, RecordsAboveTheFilterAreDroppedUnformatted) {
    base::log::set_max_level(Level::Warn);
    int formatted = 0;
    base::log::info("sound_app::editor", "unseen {}", Costly{&formatted});
    base::log::debug("sound_app::editor", "unseen {}", Costly{&formatted});
    base::log::warn("sound_app::editor", "seen {}", Costly{&formatted});
    base::log::error("shell::run", "startup failed");
    // Three records carry a Costly, but info and debug lie below Warn, so the warning alone
    // formats it.
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(take_captured_log(),
              (std::vector<CapturedRecord>{{Level::Warn, "sound_app::editor", "seen 1"},
                                           {Level::Error, "shell::run", "startup failed"}}));
}

TEST_F(LogFacade, OffLetsNothingThrough) {
    base::log::set_max_level(Level::Off);
    base::log::error("shell::run", "startup failed");
    EXPECT_TRUE(take_captured_log().empty());
}

TEST_F(LogFacade, TheFirstLoggerStaysInstalled) {
    struct Silent final : base::log::Logger {
        // Accepts each level, so that a record sent here would reach log() and fail the test.
        bool enabled(Level, std::string_view) const override { return true; }
        void log(const base::log::Record&) override { ADD_FAILURE() << "second logger used"; }
        void flush() override {}
    } silent;
    EXPECT_FALSE(base::log::install(silent));
    base::log::trace("shell::update", "still {}", "captured");
    EXPECT_EQ(take_captured_log(),
              (std::vector<CapturedRecord>{{Level::Trace, "shell::update", "still captured"}}));
}

TEST_F(LogFacade, RecordsFromManyThreadsAllArrive) {
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i) {
                base::log::info("sound_app::document", "record {}", i);
            }
        });
    }
    // Destroying a jthread joins it, so all 4 * 100 records are logged before the capture is read.
    threads.clear();
    EXPECT_EQ(take_captured_log().size(), 400U);
}

TEST(LogLevels, NamesFollowTheTable) {
    EXPECT_EQ(base::log::level_name(Level::Error), "ERROR");
    EXPECT_EQ(base::log::level_name(Level::Trace), "TRACE");
    EXPECT_EQ(base::log::level_name(Level::Off), "");
}

}  // namespace
