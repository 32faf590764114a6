// The self-test role of the real program: its report on standard output and
// in the report file, and its exit code.

#include <fmt/format.h>
#include <sys/stat.h>

#include <array>

#include <chrono>
#include <fstream>
#include <sstream>

#include "app/main/tests/start_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using vantro_testing::StartFixture;
using vantro_testing::VANTRO;

using SelfTestRole = StartFixture;

// In the order of the report, since the test pairs them with its lines by position. A new check
// also changes the line count and the "8 of 8" texts expected below.
constexpr std::array CHECK_NAMES{
    "WAV 24-bit save and open",
    "FLAC save and open",
    "Opus save and open",
    "Amplify and limiter",
    "Match loudness to the podcast target",
    "Remove a tone in the spectrum",
    "Mix the demo session",
    "Save and open a session",
};

// The newline that ends the text adds no empty last line: "a\nb\n" gives two lines, and an empty
// text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Reads the bytes as they are. A file that cannot be opened gives an empty string and no error, so
// a missing report shows up as a failed comparison.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The report path already holds text, so the run has to replace it and not append. Comparing the
// file with standard output byte for byte would reveal any leftover.
TEST_F(SelfTestRole, PassesAndWritesTheReport) {
    const auto report = home_.path() / "report.txt";
    std::ofstream(report) << "an earlier, much longer report that must not show through\n";
    const auto end = start(VANTRO, {"--selftest", report.string()})->finish(120s);
    EXPECT_EQ(end.exit_code, 0) << end.out << end.err;
    EXPECT_EQ(end.err, "");
    EXPECT_EQ(read_file(report), end.out);
    const auto lines = lines_of(end.out);
    // One heading, eight checks and one summary.
    ASSERT_EQ(lines.size(), 10u) << end.out;
    EXPECT_EQ(lines[0], "Vantro 1.2.1 self-test on linux x86_64");
    for (std::size_t i = 0; i < CHECK_NAMES.size(); ++i) {
        EXPECT_TRUE(lines[i + 1].starts_with(fmt::format("PASS  {} (", CHECK_NAMES[i])))
            << lines[i + 1];
        EXPECT_TRUE(lines[i + 1].ends_with(" ms)")) << lines[i + 1];
    }
    EXPECT_EQ(lines[9], "8 of 8 checks passed");
    // No log, lock or inbox: the data folder stays untouched.
    EXPECT_FALSE(std::filesystem::exists(data()));
}

// Three paths that fail in different ways: a folder that does not exist, a pipe without a reader,
// and a device that opens but is refused for its type. In each case the full report is still
// printed and only the exit code and standard error tell of the loss.
TEST_F(SelfTestRole, AReportThatCannotBeWrittenFailsTheRunAfterPrinting) {
    const auto missing = home_.path() / "no such folder" / "report.txt";
    const auto fifo = home_.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {missing, "No such file or directory"},
        // Opening does not wait for a reader that never comes.
        {fifo, "No such device or address"},
        {"/dev/null", "not a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        const auto end = start(VANTRO, {"--selftest", path.string()})->finish(120s);
        EXPECT_EQ(end.exit_code, 1);
        EXPECT_TRUE(end.out.ends_with("\n8 of 8 checks passed\n")) << end.out;
        EXPECT_EQ(end.err, fmt::format("the report could not be written to {}: {}\n", path.string(),
                                       reason));
    }
    // The pipe must still be a pipe: a run that put a regular file in its place would have
    // destroyed what stood at the path.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

TEST_F(SelfTestRole, AReportLostOnStandardOutputFailsTheRunAndStillReachesTheFile) {
    const auto report = home_.path() / "report.txt";
    for (const auto& arguments : {std::vector<std::string>{"--selftest"},
                                  std::vector<std::string>{"--selftest", report.string()}}) {
        // Writes to /dev/full fail with "No space left on device", which stands in for a full disk
        // behind a redirected output.
        base::testing_support::Process run(
            VANTRO, arguments, environment(), {},
            {.input = base::testing_support::Input::Empty, .output_file = "/dev/full"});
        const auto end = run.finish(120s);
        EXPECT_EQ(end.exit_code, 1) << arguments.size();
        EXPECT_EQ(end.err,
                  "the report could not be written to standard output: No space left on device\n");
    }
    // Written by the second run, the one given a path. Losing standard output must not keep the
    // report from its file, although the run as a whole fails.
    EXPECT_TRUE(read_file(report).ends_with("\n8 of 8 checks passed\n")) << read_file(report);
}

// The working folder is the test's home folder, so a report dropped there under some default name
// would be counted by the last check, which expects no entries.
TEST_F(SelfTestRole, WithoutAReportPathPrintsOnly) {
    const auto end = start(VANTRO, {"--selftest"}, home_.path().string())->finish(120s);
    EXPECT_EQ(end.exit_code, 0) << end.out << end.err;
    EXPECT_TRUE(end.out.starts_with("Vantro 1.2.1 self-test on linux x86_64\n"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_.path()), {}), 0);
}

}  // namespace
