// The three roles of the one executable, as a command line picks them.

#include <signal.h>

#include <chrono>
#include <thread>

#include "app/main/tests/start_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using vantro_testing::ASKED_TO_QUIT;
using vantro_testing::StartFixture;
using vantro_testing::VANTRO;
using vantro_testing::WINDOW_OPEN;

using Roles = StartFixture;

struct RoleCase {
    std::vector<std::string> arguments;
    std::string err;
};

TEST_F(Roles, TheCommandLinePicksTheRole) {
    // The bridge, given an empty standard input, ends before any handshake,
    // silently; the editor opens its window until it is asked to quit.
    const std::string bridge;
    const std::string editor = std::string(WINDOW_OPEN) + std::string(ASKED_TO_QUIT);
    const RoleCase cases[] = {
        {{"--mcp"}, bridge},
        {{"--mcp", "--selftest"}, bridge},
        {{"x.wav", "--mcp"}, editor},
        {{"--SELFTEST"}, editor},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(data());
        auto program = start(VANTRO, c.arguments);
        const bool is_editor = c.err == editor;
        const auto end = is_editor ? quit_editor(*program) : program->finish(5s);
        EXPECT_EQ(end.exit_code, is_editor ? 0 : 1) << c.arguments[0];
        EXPECT_EQ(end.err, c.err) << c.arguments[0];
        // The bridge and the self-test set up no log, lock or inbox.
        EXPECT_EQ(std::filesystem::exists(data()), is_editor) << c.arguments[0];
    }
}

}  // namespace

namespace {

TEST_F(Roles, WithoutADisplayTheEditorSaysSoAndEnds) {
    auto environment = this->environment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment[name] = std::nullopt;
    }
    // A second start finds no hidden editor to hand its file to.
    for (int start = 0; start < 2; ++start) {
        base::testing_support::Process editor(VANTRO, {"/etc/hostname"}, environment);
        const auto end = editor.finish(10s);
        EXPECT_EQ(end.exit_code, 1) << start;
        EXPECT_EQ(end.err,
                  "Vantro needs a display to show its window: neither DISPLAY nor "
                  "WAYLAND_DISPLAY is set.\n")
            << start;
    }
    EXPECT_TRUE(waiting().empty());
}

// The X11 and Wayland platforms named without their display could not
// connect: Qt would end the process with an abort.
TEST_F(Roles, APlatformNamedWithoutItsDisplayIsNoDisplay) {
    for (const char* platform : {"xcb", "wayland", "wayland;xcb"}) {
        auto environment = this->environment();
        environment["DISPLAY"] = std::nullopt;
        environment["WAYLAND_DISPLAY"] = std::nullopt;
        environment["QT_QPA_PLATFORM"] = platform;
        base::testing_support::Process editor(VANTRO, {"/etc/hostname"}, environment);
        const auto end = editor.finish(10s);
        EXPECT_EQ(end.exit_code, 1) << platform;
        EXPECT_EQ(end.err,
                  "Vantro needs a display to show its window: neither DISPLAY nor "
                  "WAYLAND_DISPLAY is set.\n")
            << platform;
    }
    EXPECT_TRUE(waiting().empty());
}

// An X display nobody serves: Qt would abort on it.
TEST_F(Roles, ADisplayThatDoesNotAnswerIsToldAndEnds) {
    auto environment = this->environment();
    environment["DISPLAY"] = ":987";
    environment["WAYLAND_DISPLAY"] = std::nullopt;
    environment["QT_QPA_PLATFORM"] = std::nullopt;
    base::testing_support::Process editor(VANTRO, {"/etc/hostname"}, environment);
    const auto end = editor.finish(10s);
    EXPECT_EQ(end.exit_code, 1);
    EXPECT_EQ(end.err, "Vantro cannot show its window: the display :987 does not answer.\n");
    EXPECT_TRUE(waiting().empty());
}

TEST_F(Roles, WithoutAUsableDataFolderTheEditorStillStarts) {
    base::testing_support::write_text(data(), "a file where the data folder belongs");
    auto program = start(VANTRO, {"/etc/hostname"});
    // No log file tells when the window is open: its standard error does.
    ASSERT_TRUE(wait_for_said(*program, WINDOW_OPEN, 20s)) << program->errors_so_far();
    program->send_signal(SIGTERM);
    const auto end = program->finish(10s);
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_TRUE(end.err.contains(WINDOW_OPEN)) << end.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(data()));
}

}  // namespace
