// The three roles of the one executable, as a command line picks them.

#include <chrono>

#include "app/main/tests/start_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using vantro_testing::NOT_BUILT_YET;
using vantro_testing::StartFixture;
using vantro_testing::VANTRO;

using Roles = StartFixture;

struct RoleCase {
    std::vector<std::string> arguments;
    std::string err;
};

TEST_F(Roles, TheCommandLinePicksTheRole) {
    // The bridge, given an empty standard input, ends before any handshake,
    // silently.
    const std::string bridge;
    const RoleCase cases[] = {
        {{"--mcp"}, bridge},
        {{"--mcp", "--selftest"}, bridge},
        {{"x.wav", "--mcp"}, std::string(NOT_BUILT_YET)},
        {{"--SELFTEST"}, std::string(NOT_BUILT_YET)},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(data());
        const auto end = start(VANTRO, c.arguments)->finish(5s);
        EXPECT_EQ(end.exit_code, 1) << c.arguments[0];
        EXPECT_EQ(end.err, c.err) << c.arguments[0];
        // The bridge and the self-test set up no log, lock or inbox.
        EXPECT_EQ(std::filesystem::exists(data()), c.err == NOT_BUILT_YET) << c.arguments[0];
    }
}

}  // namespace

namespace {

TEST_F(Roles, WithoutAUsableDataFolderTheEditorStillStarts) {
    base::testing_support::write_text(data(), "a file where the data folder belongs");
    const auto end = start(VANTRO, {"/etc/hostname"})->finish(5s);
    EXPECT_EQ(end.exit_code, 1);
    EXPECT_EQ(end.err, NOT_BUILT_YET);
    EXPECT_TRUE(std::filesystem::is_regular_file(data()));
}

}  // namespace
