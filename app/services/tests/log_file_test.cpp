/*
 * Checks which records the log lets through and what it writes to standard error and to app.log.
 * The level word is parsed in this process, but setting up the log changes the whole process, so
 * log_in_child does that in a forked child with its own data home. Lines on standard error carry
 * no time and are compared exactly; those in the file start with one and are matched by a pattern.
 */
#include "app/services/log_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "app/services/app_info.hpp"
#include "app/services/tests/child_process.hpp"
#include "base/tests/scratch_folder.hpp"

namespace {

using base::log::Level;
using base::testing_support::read_text;
using base::testing_support::ScratchFolder;
using services_testing::run_in_child;

struct SettingCase {
    // Null stands for an unset variable.
    const char* value;
    Level level;
};

TEST(LogFilter, OnlyAWholeLevelWordInAnyCaseCounts) {
    // Spaces are not trimmed and beginnings such as "inf" do not count. Whatever is no level word
    // falls back to Warn, and so does "off", which therefore does not silence the log.
    const SettingCase cases[] = {
        {nullptr, Level::Warn},  {"trace", Level::Trace},  {"TrAcE", Level::Trace},
        {"ERROR", Level::Error}, {"info", Level::Info},    {"Debug", Level::Debug},
        {" info", Level::Warn},  {"info ", Level::Warn},   {"inf", Level::Warn},
        {"", Level::Warn},       {"verbose", Level::Warn}, {"\xff", Level::Warn},
        {"off", Level::Warn},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(services::level_from_setting(c.value), c.level)
            << (c.value ? c.value : "(unset)");
    }
}

// Sets the log up in a child with `setting` as PLIX_LOG, writes `records`,
// and gives the child's standard error; the file stays in `scratch`.
services_testing::ChildEnd log_in_child(const ScratchFolder& scratch, const char* setting,
                                        void (*records)()) {
    return run_in_child([&] {
        ::setenv("XDG_DATA_HOME", scratch.path().c_str(), 1);
        ::setenv("PLIX_LOG", setting, 1);
        // The order matters: the log's folder is named after the descriptor's id and lies under
        // the data home, so both must be in place before the log is set up.
        services::set_app(services::APP_INFO);
        services::set_up_log();
        records();
    });
}

TEST(LogFile, LinesCarryTheLocalTimeLevelAndTarget) {
    ScratchFolder scratch;
    const auto end = log_in_child(scratch, "info", [] {
        base::log::info("sound_app::document", "an edit would not open again: {}", "9 channels");
        base::log::debug("sound_app::document", "not at info");
        base::log::warn("sound_app::editor", "no autosave journal: {}", "disk full");
    });
    EXPECT_EQ(end.err,
              "[INFO sound_app::document] an edit would not open again: 9 channels\n"
              "[WARN sound_app::editor] no autosave journal: disk full\n");
    const std::string file = read_text(scratch / "zz.zelm.sound/logs/app.log");
    const std::regex layout(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[INFO sound_app::document\] an edit would not open again: 9 channels\n)"
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[WARN sound_app::editor\] no autosave journal: disk full\n)");
    // The pattern must cover the whole file, so a debug line that slipped through would fail the
    // test.
    EXPECT_TRUE(std::regex_match(file, layout)) << file;
}

TEST(LogFile, TheHttpClientsChatterIsDroppedButNotItsWarnings) {
    ScratchFolder scratch;
    // At trace level the setting holds nothing back, so whatever is missing below was dropped for
    // its target. That applies to "curl" and "curl::multi" under warning level, but not to
    // "curly", which merely begins with the same letters.
    const auto end = log_in_child(scratch, "TRACE", [] {
        base::log::debug("curl", "chatter");
        base::log::trace("curl::multi", "chatter");
        base::log::warn("curl", "certificate expired");
        base::log::debug("curly", "a module of ours");
        base::log::debug("shell::update", "checking");
    });
    EXPECT_EQ(end.err,
              "[WARN curl] certificate expired\n"
              "[DEBUG curly] a module of ours\n"
              "[DEBUG shell::update] checking\n");
}

TEST(LogFile, FoldersAreCreatedPrivate) {
    ScratchFolder scratch;
    // No record is written: setting up the log is enough to create the folders.
    log_in_child(scratch, "warn", [] {});
    for (const char* folder : {"zz.zelm.sound", "zz.zelm.sound/logs"}) {
        struct stat status{};
        ASSERT_EQ(::stat((scratch / folder).c_str(), &status), 0) << folder;
        EXPECT_EQ(status.st_mode & 0777, 0700U) << folder;
    }
}

TEST(LogFile, WithoutAFileRecordsStillReachStandardError) {
    ScratchFolder scratch;
    // A file where the data folder belongs.
    base::testing_support::write_text(scratch / "zz.zelm.sound", "in the way");
    const auto end =
        log_in_child(scratch, "error", [] { base::log::error("shell::run", "startup failed"); });
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(end.err, "[ERROR shell::run] startup failed\n");
}

TEST(LogFile, AFifoInPlaceOfTheLogIsNotOpened) {
    ScratchFolder scratch;
    std::filesystem::create_directories(scratch / "zz.zelm.sound/logs");
    // Opening a FIFO for writing normally waits for a reader. A log that did so would hang the
    // child, and run_in_child with it.
    ASSERT_EQ(::mkfifo((scratch / "zz.zelm.sound/logs/app.log").c_str(), 0600), 0);
    const auto end =
        log_in_child(scratch, "error", [] { base::log::error("shell::run", "startup failed"); });
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(end.err, "[ERROR shell::run] startup failed\n");
}

}  // namespace
