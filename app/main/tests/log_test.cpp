// The real program's log file: its lines and its rotation at start-up.

#include <sys/stat.h>

#include <signal.h>

#include <chrono>
#include <regex>
#include <thread>

#include "app/main/tests/start_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using base::testing_support::read_text;
using base::testing_support::write_text;
using vantro_testing::ASKED_TO_QUIT;
using vantro_testing::StartFixture;
using vantro_testing::VANTRO;
using vantro_testing::WINDOW_OPEN;

using LogFile = StartFixture;

// The lines of a start that a signal ends.
const std::regex START_LINES(
    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[INFO shell::window\] the main window is open\n)"
    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[INFO shell::window\] the first frame is painted\n)"
    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[INFO shell::run\] signal 15 asks to quit\n)");

// The pointer returned by start lives until the end of the full expression, so the process object
// is still there while quit_editor works on it. The regular expression must match the whole file,
// so one extra line in the log fails the test.
TEST_F(LogFile, AStartWritesItsLineToStandardErrorAndTheFile) {
    const auto end = quit_editor(*start(VANTRO));
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(end.err, std::string(WINDOW_OPEN) + std::string(ASKED_TO_QUIT));
    const std::string log = read_text(data() / "logs/app.log");
    EXPECT_TRUE(std::regex_match(log, START_LINES)) << log;
    for (const auto& folder : {data(), data() / "logs"}) {
        struct stat status{};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        // The mask drops the file type bits and leaves the permissions: both folders must be open
        // to their owner alone.
        EXPECT_EQ(status.st_mode & 0777, 0700U) << folder;
    }
}

// The size of app.log before a start, and whether that start must move it to app.1.log.
struct RotationCase {
    std::uintmax_t size;
    bool rotated;
};

// The limit itself still fits: 1048576 bytes (1024 * 1024) are appended to, and one byte more
// makes the start rotate. The older app.1.log is there to show both outcomes: replaced by a
// rotation, untouched without one.
TEST_F(LogFile, RotatesAtStartOnlyAboveOneMebibyte) {
    const auto logs = data() / "logs";
    for (const RotationCase c : {RotationCase{1048576, false}, RotationCase{1048577, true}}) {
        // The case before left its own logs, whose sizes and contents would blur this one.
        std::filesystem::remove_all(logs);
        std::filesystem::create_directories(logs);
        const std::string old(c.size, 'x');
        write_text(logs / "app.log", old);
        write_text(logs / "app.1.log", "the generation before");
        EXPECT_EQ(quit_editor(*start(VANTRO)).exit_code, 0);
        const std::string current = read_text(logs / "app.log");
        const std::string earlier = read_text(logs / "app.1.log");
        if (c.rotated) {
            EXPECT_EQ(earlier, old);
            EXPECT_TRUE(std::regex_match(current, START_LINES)) << current;
        } else {
            EXPECT_EQ(earlier, "the generation before");
            // The old text must still be the beginning of the file, with the new lines right after
            // it. The size is asserted first because substr throws when its start lies past the
            // end.
            ASSERT_GT(current.size(), old.size());
            EXPECT_EQ(current.substr(0, old.size()), old);
            EXPECT_TRUE(std::regex_match(current.substr(old.size()), START_LINES));
        }
    }
}

TEST_F(LogFile, TheLevelWordIsReadInAnyLetterCase) {
    struct LevelCase {
        const char* word;
        std::string err;
    };
    // The two words differ in letter case and in effect: at INFO both lines reach standard error,
    // while at "Error" these information lines are held back and nothing is printed.
    const LevelCase cases[] = {
        {"INFO", std::string(WINDOW_OPEN) + std::string(ASKED_TO_QUIT)},
        {"Error", ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(data());
        auto environment = this->environment();
        environment["PLIX_LOG"] = c.word;
        // Built directly and not through start, which takes no environment from its caller.
        base::testing_support::Process program(VANTRO, {}, environment);
        // At the error level no line tells when the window is open: it is
        // given the time.
        std::this_thread::sleep_for(1500ms);
        // A signal sent before the program handles it would kill the process by default, and the
        // exit code would not be 0. The pause above therefore has to outlast the start.
        program.send_signal(SIGTERM);
        const auto end = program.finish(10s);
        EXPECT_EQ(end.exit_code, 0) << c.word;
        EXPECT_EQ(end.err, c.err) << c.word;
    }
}

}  // namespace
