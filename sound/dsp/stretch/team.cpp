#include "sound/dsp/stretch/team.hpp"

#include <cassert>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sound/dsp/float_mode.hpp"

namespace dsp::stretch {
namespace {

// About a tenth of a millisecond of asking: longer than the gaps between a
// block's jobs, far shorter than a scheduler's time slice.
constexpr int SPINS_BEFORE_SLEEP = 2000;

std::uint64_t job_of(std::uint64_t ticket) {
    return ticket >> 32;
}

std::size_t part_of(std::uint64_t ticket) {
    return static_cast<std::size_t>(ticket & 0xffffffffu);
}

void pause() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

}  // namespace

Team::Team(std::size_t helpers) {
    threads_.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        threads_.emplace_back([this] { help(); });
    }
}

Team::~Team() {
    stopping_.store(true);
    ticket_.fetch_add(std::uint64_t{1} << 32);
    ticket_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void Team::publish(std::size_t count, Call call, void* object) {
    count_.store(count, std::memory_order_relaxed);
    call_.store(call, std::memory_order_relaxed);
    object_.store(object, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    const std::uint64_t job = job_of(ticket_.load(std::memory_order_relaxed)) + 1;
    ticket_.store(job << 32);
    if (sleepers_.load() > 0) {
        ticket_.notify_all();
    }
}

void Team::run_job(std::size_t count, Call call, void* object, Call then, void* then_object) {
    if (count == 0) {
        return;
    }
    publish(count, call, object);
    const std::uint64_t job = job_of(ticket_.load());
    if (then != nullptr) {
        assert(count <= ORDERED_PARTS);
        for (std::size_t i = 0; i < count; ++i) {
            // The parts are taken in order, so part i is the next one to take
            // unless a helper took it.
            const std::uint64_t ticket = ticket_.load();
            if (part_of(ticket) == i) {
                take_part(ticket);
            }
            await_part(i, job);
            then(then_object, i);
        }
    }
    while (take_part(ticket_.load())) {
    }
    while (done_.load(std::memory_order_acquire) < count) {
        pause();
    }
}

void Team::await_part(std::size_t part, std::uint64_t job) {
    while (finished_[part].load(std::memory_order_acquire) != job) {
        pause();
    }
}

bool Team::take_part(std::uint64_t ticket) {
    const std::size_t count = count_.load(std::memory_order_relaxed);
    const Call call = call_.load(std::memory_order_relaxed);
    void* const object = object_.load(std::memory_order_relaxed);
    if (part_of(ticket) >= count ||
        !ticket_.compare_exchange_strong(ticket, ticket + 1, std::memory_order_acq_rel)) {
        return false;
    }
    const std::size_t part = part_of(ticket);
    call(object, part);
    if (part < ORDERED_PARTS) {
        finished_[part].store(job_of(ticket), std::memory_order_release);
    }
    done_.fetch_add(1, std::memory_order_release);
    return true;
}

void Team::help() {
    const SubnormalsFlushed flushed;
    for (;;) {
        const std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
        if (stopping_.load()) {
            return;
        }
        if (take_part(ticket)) {
            continue;
        }
        // Nothing left at this ticket: wait for the next job.
        int spins = 0;
        while (ticket_.load(std::memory_order_acquire) == ticket && spins < SPINS_BEFORE_SLEEP) {
            pause();
            ++spins;
        }
        if (spins == SPINS_BEFORE_SLEEP) {
            sleepers_.fetch_add(1);
            ticket_.wait(ticket);
            sleepers_.fetch_sub(1);
        }
    }
}

}  // namespace dsp::stretch
