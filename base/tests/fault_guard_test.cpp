// Reading a mapping under the fault guard: a page cut away is a value, and
// every SIGBUS that is not the guarded read's reaches the handler that was
// there before, or ends the process as it would have without the guard.

#include "base/fault_guard.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "base/tests/scratch_folder.hpp"

namespace base {
namespace {

using testing_support::ScratchFolder;

// A mapping of a file of `pages` pages of ones, and the file's descriptor.
class MappedFile {
public:
    MappedFile(const ScratchFolder& scratch, std::size_t pages)
        : size_(pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
        const auto path = scratch / "mapped";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        const std::string ones(size_, '\1');
        EXPECT_EQ(::write(fd_, ones.data(), ones.size()), static_cast<ssize_t>(size_));
        start_ = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
        EXPECT_NE(start_, MAP_FAILED);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        ::munmap(start_, size_);
        ::close(fd_);
    }

    std::span<const std::byte> bytes() const {
        return {static_cast<const std::byte*>(start_), size_};
    }
    void cut_to(std::size_t bytes) const { EXPECT_EQ(::ftruncate(fd_, off_t(bytes)), 0); }

private:
    std::size_t size_;
    int fd_ = -1;
    void* start_ = nullptr;
};

void add_up(void* sum, std::span<const std::byte> bytes) {
    for (const std::byte byte : bytes) {
        *static_cast<std::size_t*>(sum) += std::to_integer<std::size_t>(byte);
    }
}

TEST(FaultGuard, AMappingCutShortFaultsAndAWholeOneIsRead) {
    ScratchFolder scratch;
    const MappedFile file(scratch, 4);
    std::size_t sum = 0;
    EXPECT_EQ(read_guarded(file.bytes(), add_up, &sum), GuardedRead::Completed);
    EXPECT_EQ(sum, file.bytes().size());
    file.cut_to(file.bytes().size() / 4);
    sum = 0;
    EXPECT_EQ(read_guarded(file.bytes(), add_up, &sum), GuardedRead::Faulted);
    EXPECT_EQ(sum, file.bytes().size() / 4);  // stopped at the first page cut away
    // The guard stays in place for the next read.
    EXPECT_EQ(read_guarded(file.bytes(), add_up, &sum), GuardedRead::Faulted);
}

constexpr int PREVIOUS_HANDLER_RAN = 42;

void previous_handler(int /*signal*/, siginfo_t* /*info*/, void* /*context*/) {
    std::_Exit(PREVIOUS_HANDLER_RAN);
}

// How a SIGBUS that is not the guarded read's comes about.
enum class ForeignBus {
    FaultOutsideTheRead,  // a touch of a page cut away, with no read guarded
    RaisedDuringTheRead,  // raise() inside a guarded read: not a fault
};

void touch_after_cut(std::span<const std::byte> bytes) {
    volatile std::byte last = bytes.back();
    static_cast<void>(last);
}

void raise_bus(void* /*context*/, std::span<const std::byte> /*bytes*/) {
    ::raise(SIGBUS);
}

// Installs the guard, then brings about a SIGBUS that is not its own.
void foreign_bus(ForeignBus kind) {
    ScratchFolder scratch;
    const MappedFile file(scratch, 2);
    std::size_t sum = 0;
    read_guarded(file.bytes(), add_up, &sum);
    file.cut_to(0);
    if (kind == ForeignBus::FaultOutsideTheRead) {
        touch_after_cut(file.bytes());
    } else {
        read_guarded(file.bytes().first(1), raise_bus, nullptr);
    }
}

void install_previous_handler() {
    struct sigaction action{};
    action.sa_sigaction = previous_handler;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}

class FaultGuardForeign : public ::testing::TestWithParam<ForeignBus> {
protected:
    // A fresh process for each: the guard is installed once a process.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(FaultGuardForeign, GoesToThePreviousHandler) {
    EXPECT_EXIT(
        {
            install_previous_handler();
            foreign_bus(GetParam());
        },
        ::testing::ExitedWithCode(PREVIOUS_HANDLER_RAN), "");
}

TEST_P(FaultGuardForeign, EndsTheProcessWithoutOne) {
    EXPECT_EXIT(
        {
            // A sanitizer may have put a handler of its own in place.
            ::signal(SIGBUS, SIG_DFL);
            foreign_bus(GetParam());
        },
        ::testing::KilledBySignal(SIGBUS), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultGuardForeign,
                         ::testing::Values(ForeignBus::FaultOutsideTheRead,
                                           ForeignBus::RaisedDuringTheRead));

}  // namespace
}  // namespace base
