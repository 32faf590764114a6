// The real program's log file: its lines and its rotation at start-up.

#include <sys/stat.h>

#include <chrono>
#include <regex>

#include "app/main/tests/start_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using base::testing_support::read_text;
using base::testing_support::write_text;
using vantro_testing::NOT_BUILT_YET;
using vantro_testing::StartFixture;
using vantro_testing::VANTRO;

using LogFile = StartFixture;

const std::regex ONE_LINE(
    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[ERROR shell::run\] the editor window is not built yet\n)");

TEST_F(LogFile, AStartWritesItsLineToStandardErrorAndTheFile) {
    const auto end = start(VANTRO)->finish(5s);
    EXPECT_EQ(end.exit_code, 1);
    EXPECT_EQ(end.err, NOT_BUILT_YET);
    const std::string log = read_text(data() / "logs/app.log");
    EXPECT_TRUE(std::regex_match(log, ONE_LINE)) << log;
    for (const auto& folder : {data(), data() / "logs"}) {
        struct stat status{};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700U) << folder;
    }
}

struct RotationCase {
    std::uintmax_t size;
    bool rotated;
};

TEST_F(LogFile, RotatesAtStartOnlyAboveOneMebibyte) {
    const auto logs = data() / "logs";
    for (const RotationCase c : {RotationCase{1048576, false}, RotationCase{1048577, true}}) {
        std::filesystem::remove_all(logs);
        std::filesystem::create_directories(logs);
        const std::string old(c.size, 'x');
        write_text(logs / "app.log", old);
        write_text(logs / "app.1.log", "the generation before");
        EXPECT_EQ(start(VANTRO)->finish(5s).exit_code, 1);
        const std::string current = read_text(logs / "app.log");
        const std::string earlier = read_text(logs / "app.1.log");
        if (c.rotated) {
            EXPECT_EQ(earlier, old);
            EXPECT_TRUE(std::regex_match(current, ONE_LINE)) << current;
        } else {
            EXPECT_EQ(earlier, "the generation before");
            ASSERT_GT(current.size(), old.size());
            EXPECT_EQ(current.substr(0, old.size()), old);
            EXPECT_TRUE(std::regex_match(current.substr(old.size()), ONE_LINE));
        }
    }
}

TEST_F(LogFile, TheLevelWordDoesNotSilenceErrors) {
    auto environment = this->environment();
    environment["PLIX_LOG"] = "ERROR";
    vantro_testing::Process program(VANTRO, {}, environment);
    EXPECT_EQ(program.finish(5s).err, NOT_BUILT_YET);
}

}  // namespace
