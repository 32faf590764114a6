#include "base/fault_guard.hpp"

#include <csetjmp>
#include <csignal>

#include <atomic>
#include <mutex>

namespace base {
namespace {

// The read in progress on one thread. The handler runs on the faulting
// thread and reads only that thread's own target, which the thread itself
// set before it touched the bytes.
struct FaultTarget {
    sigjmp_buf jump;
    const std::byte* begin;
    const std::byte* end;
};

// Initial-exec: the handler must not reach the lazy allocation that a
// dynamic TLS access may make.
[[gnu::tls_model("initial-exec")]] thread_local std::atomic<FaultTarget*> current_target{nullptr};

// The handler found before ours, published once it is fully written, so
// that a handler running on any thread reads it whole or not at all.
struct sigaction previous_action{};
std::atomic<const struct sigaction*> previous{nullptr};

// The default action for a signal that is not ours: a fault returned from
// faults again and then ends the process as it would have without us; a
// signal sent by raise() or another process is raised again, pending until
// the handler returns.
void take_default_action(int signal, const siginfo_t* info) {
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    if (info->si_code <= 0) {
        ::raise(signal);
    }
}

void pass_on(int signal, siginfo_t* info, void* context) {
    const struct sigaction* before = previous.load(std::memory_order_acquire);
    if (before == nullptr || before->sa_handler == SIG_DFL) {
        take_default_action(signal, info);
    } else if (before->sa_flags & SA_SIGINFO) {
        before->sa_sigaction(signal, info, context);
    } else if (before->sa_handler == SIG_IGN) {
        // The kernel never lets a fault be ignored.
        if (info->si_code > 0) {
            take_default_action(signal, info);
        }
    } else {
        before->sa_handler(signal);
    }
}

void on_bus_fault(int signal, siginfo_t* info, void* context) {
    FaultTarget* target = current_target.load(std::memory_order_relaxed);
    const auto* at = static_cast<const std::byte*>(info->si_addr);
    // si_addr is an address only where the kernel raised the signal.
    if (target != nullptr && info->si_code > 0 && at >= target->begin && at < target->end) {
        siglongjmp(target->jump, 1);
    }
    pass_on(signal, info, context);
}

void install_handler() {
    // Asked first and published before ours is in place: the old action that
    // sigaction() hands back is written only after the new one is in force.
    ::sigaction(SIGBUS, nullptr, &previous_action);
    previous.store(&previous_action, std::memory_order_release);
    struct sigaction ours{};
    ours.sa_sigaction = on_bus_fault;
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    ::sigaction(SIGBUS, &ours, nullptr);
}

std::once_flag installed;

// Kept apart so that nothing with a destructor lives in the frame that
// sigsetjmp() marks.
GuardedRead run_guarded(FaultTarget& target, std::span<const std::byte> bytes, GuardedVisit visit,
                        void* context) {
    // A guarded read inside another's visit hands the outer one back after.
    FaultTarget* const outer = current_target.load(std::memory_order_relaxed);
    if (sigsetjmp(target.jump, 1) != 0) {
        current_target.store(outer, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        return GuardedRead::Faulted;
    }
    current_target.store(&target, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    visit(context, bytes);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    current_target.store(outer, std::memory_order_relaxed);
    return GuardedRead::Completed;
}

}  // namespace

GuardedRead read_guarded(std::span<const std::byte> bytes, GuardedVisit visit, void* context) {
    std::call_once(installed, install_handler);
    FaultTarget target{.jump = {}, .begin = bytes.data(), .end = bytes.data() + bytes.size()};
    return run_guarded(target, bytes, visit, context);
}

}  // namespace base
