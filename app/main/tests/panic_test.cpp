// The panic report of the real program, killed by a fatal signal while it
// waits for the running editor to take its files.

#include <chrono>
#include <thread>

#include "app/main/tests/start_fixture.hpp"
#include "platform/file_lock.hpp"

namespace {

using namespace std::chrono_literals;
using base::testing_support::read_text;
using vantro_testing::StartFixture;
using vantro_testing::VANTRO;

using PanicReport = StartFixture;

TEST_F(PanicReport, AFatalSignalLeavesLastPanicTxt) {
    std::filesystem::create_directories(inbox());
    auto lock = platform::lock_exclusively(data() / "instance.lock");
    ASSERT_TRUE(lock);
    for (const int signal : {SIGSEGV, SIGFPE}) {
        auto program = start(VANTRO);
        // Its message in the inbox shows it is past the hook's installation.
        for (int tries = 0; tries < 200 && waiting().empty(); ++tries) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_FALSE(waiting().empty());
        ::kill(program->pid(), signal);
        const auto end = program->finish(5s);
        EXPECT_EQ(end.signal, signal);
        EXPECT_EQ(end.err, "");
        const std::string name = signal == SIGSEGV ? "SIGSEGV" : "SIGFPE";
        EXPECT_EQ(read_text(data() / "last-panic.txt"),
                  "1.2.1 " + std::to_string(program->pid()) + "\n\nfatal signal " + name + "\n");
        for (const auto& left : waiting()) {
            std::filesystem::remove(left);
        }
    }
}

}  // namespace
