/*
 * Checks the report a dying program leaves: version and process id, the scrambled place in hex,
 * and the message, each on its own line. report_of calls the writer directly, while die_with_hook
 * installs the hook in a forked child, lets it die and reads the file it left. The child's signal
 * is checked as well, since the hook must not change how the program ends.
 */
#include "app/services/panic.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/services/app_info.hpp"
#include "app/services/hidden.hpp"
#include "app/services/tests/child_process.hpp"
#include "base/tests/scratch_folder.hpp"

namespace {

using base::testing_support::read_text;
using base::testing_support::ScratchFolder;
using services_testing::run_in_child;

std::string report_of(std::string_view location, std::string_view message) {
    ScratchFolder scratch;
    const auto path = scratch / "report";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    services::write_panic_report(fd, 4242, location, message);
    ::close(fd);
    return read_text(path);
}

// Takes two digits at a time, so "6c36" gives the bytes 0x6c and 0x36; an odd last digit is
// ignored.
std::string unhex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return bytes;
}

std::string line(const std::string& text, int number) {
    std::size_t start = 0;
    for (int i = 0; i < number; ++i) {
        start = text.find('\n', start) + 1;
    }
    return text.substr(start, text.find('\n', start) - start);
}

TEST(PanicReport, ThreeLinesWithTheLocationScrambledInHex) {
    // The expected hex was worked out from the keystream's definition.
    EXPECT_EQ(report_of("abc.cpp:1:23", "failed to spawn thread"),
              "1.2.1 4242\n6c36cb53f3eda55db6e8328f\nfailed to spawn thread\n");
    // An empty location still takes up its line, so the message stays on the third.
    EXPECT_EQ(report_of("", "fatal signal SIGSEGV"), "1.2.1 4242\n\nfatal signal SIGSEGV\n");
}

// The child installs the hook over a data folder in `scratch` and then dies
// of `death`; gives the report it left.
struct Death {
    services_testing::ChildEnd end;
    std::string report;
};

template <class Die>
Death die_with_hook(const ScratchFolder& scratch, Die death) {
    Death result;
    result.end = run_in_child([&] {
        ::setenv("XDG_DATA_HOME", scratch.path().c_str(), 1);
        services::set_app(services::APP_INFO);
        services::install_panic_hook();
        // If this returned, the child would exit with 0 and its signal would stay 0, which the
        // tests' signal checks catch.
        death();
    });
    result.report = read_text(scratch / "zz.zelm.sound" / "last-panic.txt");
    return result;
}

TEST(PanicHook, AFatalSignalLeavesTheReportAndKeepsTheSignal) {
    ScratchFolder scratch;
    const auto death = die_with_hook(scratch, [] { ::raise(SIGBUS); });
    EXPECT_EQ(death.end.signal, SIGBUS);
    // A signal brings no source location, so the second line is empty. The process id ties the
    // report to this very child.
    EXPECT_EQ(death.report, "1.2.1 " + std::to_string(death.end.pid) + "\n\nfatal signal SIGBUS\n");
    EXPECT_EQ(death.end.err, "");
}

TEST(PanicHook, AnUncaughtExceptionOnAnyThreadIsReported) {
    struct Case {
        void (*thrower)();
        std::string message;
    };
    // A thrown value that carries no text, such as 42, gets a fixed message instead.
    const Case cases[] = {
        {[] { throw std::runtime_error("the device vanished"); }, "the device vanished"},
        {[] { throw 42; }, "non-string panic payload"},
        {[] { throw std::string("a text payload"); }, "a text payload"},
    };
    for (const auto& c : cases) {
        ScratchFolder scratch;
        // The exception leaves the thread's function, which ends the whole process through
        // std::terminate, so the join does not return.
        const auto death = die_with_hook(scratch, [&] { std::thread(c.thrower).join(); });
        EXPECT_EQ(death.end.signal, SIGABRT);
        EXPECT_EQ(death.report,
                  "1.2.1 " + std::to_string(death.end.pid) + "\n\n" + c.message + "\n");
        EXPECT_EQ(death.end.err, "");
    }
}

TEST(PanicHook, APanicNamesItsPlaceInScrambledForm) {
    ScratchFolder scratch;
    // The panic call must stay on the line right after this one, or the expected line number is
    // wrong.
    const int line_number = __LINE__ + 1;
    const auto death = die_with_hook(scratch, [] { services::panic("failed to spawn thread"); });
    EXPECT_EQ(death.end.signal, SIGABRT);
    EXPECT_EQ(line(death.report, 2), "failed to spawn thread");
    // Undoes the report's two steps in reverse: hex back to bytes, then decode with the seed the
    // hook scrambled with.
    const std::string scrambled = unhex(line(death.report, 1));
    const std::string location = services::hidden::decode(
        {reinterpret_cast<const unsigned char*>(scrambled.data()), scrambled.size()},
        services::PANIC_LOCATION_SEED);
    EXPECT_TRUE(
        location.starts_with(__FILE__ + std::string(":") + std::to_string(line_number) + ":"))
        << location;
}

TEST(PanicHook, WithoutTheHookAPanicSpeaksOnStandardError) {
    const auto end = run_in_child([] { services::panic("failed to spawn thread"); });
    EXPECT_EQ(end.signal, SIGABRT);
    // Without the hook the place comes on standard error, where the tests above expect nothing.
    EXPECT_TRUE(end.err.starts_with("panicked at ")) << end.err;
    EXPECT_TRUE(end.err.ends_with(": failed to spawn thread\n")) << end.err;
}

TEST(PanicHook, AFifoInPlaceOfTheReportIsLeftAlone) {
    ScratchFolder scratch;
    const auto data = scratch / "zz.zelm.sound";
    std::filesystem::create_directories(data);
    ASSERT_EQ(::mkfifo((data / "last-panic.txt").c_str(), 0600), 0);
    // die_with_hook does not fit here: it reads the report afterwards, and reading this FIFO would
    // wait for a writer.
    const auto end = run_in_child([&] {
        ::setenv("XDG_DATA_HOME", scratch.path().c_str(), 1);
        services::set_app(services::APP_INFO);
        services::install_panic_hook();
        ::raise(SIGSEGV);
    });
    EXPECT_EQ(end.signal, SIGSEGV);
    EXPECT_TRUE(std::filesystem::is_fifo(data / "last-panic.txt"));
}

TEST(PanicHook, TheDataFolderIsCreatedForTheReport) {
    ScratchFolder scratch;
    // Neither "deep" nor "share" exists yet, so the whole chain of folders has to be created.
    const auto nested = scratch / "deep/share";
    const auto end = run_in_child([&] {
        ::setenv("XDG_DATA_HOME", nested.c_str(), 1);
        services::set_app(services::APP_INFO);
        services::install_panic_hook();
        ::raise(SIGILL);
    });
    EXPECT_EQ(end.signal, SIGILL);
    EXPECT_TRUE(read_text(nested / "zz.zelm.sound" / "last-panic.txt").ends_with("SIGILL\n"));
}

}  // namespace
