#include "sound/dsp/stretch/team.hpp"

#include <cassert>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sound/dsp/float_mode.hpp"

namespace dsp::stretch {
namespace {

// Some hundreds of microseconds of asking: longer than the gaps between a
// block's jobs (the longest while the calling thread chains the bands, when
// helpers that slept would then wake too late for the next job), far
// shorter than a scheduler's time slice.
constexpr int SPINS_BEFORE_SLEEP = 20000;

// A ticket: the job's number in the high half, then the first part not
// taken from the front and the one past the last not taken from the back.
constexpr std::uint64_t FRONT_ONE = std::uint64_t{1} << 16;

std::uint64_t job_of(std::uint64_t ticket) {
    return ticket >> 32;
}

std::size_t front_of(std::uint64_t ticket) {
    return static_cast<std::size_t>((ticket >> 16) & 0xffffu);
}

std::size_t back_of(std::uint64_t ticket) {
    return static_cast<std::size_t>(ticket & 0xffffu);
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
    assert(count < FRONT_ONE);
    call_.store(call, std::memory_order_relaxed);
    object_.store(object, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    const std::uint64_t job = job_of(ticket_.load(std::memory_order_relaxed)) + 1;
    ticket_.store(job << 32 | count);
    if (sleepers_.load() > 0) {
        ticket_.notify_all();
    }
}

// The calling thread takes parts from the front, the helpers from the
// back: what the caller waits for, it reaches last, and a helper that gets
// no processor takes nothing it would have to wait for.
void Team::run_job(std::size_t count, Call call, void* object, Call then, void* then_object) {
    if (count == 0) {
        return;
    }
    publish(count, call, object);
    const std::uint64_t job = job_of(ticket_.load(std::memory_order_relaxed));
    if (then != nullptr) {
        assert(count <= ORDERED_PARTS);
        for (std::size_t i = 0; i < count; ++i) {
            if (const auto part = claim(job, End::Front)) {
                run_part(job, *part);
            }
            await_part(i, job);
            then(then_object, i);
        }
    }
    while (const auto part = claim(job, End::Front)) {
        run_part(job, *part);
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

std::optional<std::size_t> Team::claim(std::uint64_t job, End end) {
    std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
        if (job_of(ticket) != job || front_of(ticket) >= back_of(ticket)) {
            return std::nullopt;
        }
        const std::uint64_t next = end == End::Front ? ticket + FRONT_ONE : ticket - 1;
        if (ticket_.compare_exchange_weak(ticket, next, std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
            return end == End::Front ? front_of(ticket) : back_of(ticket) - 1;
        }
    }
}

// The job's fields stay as they are until all its parts are done, this one
// too.
void Team::run_part(std::uint64_t job, std::size_t part) {
    call_.load(std::memory_order_relaxed)(object_.load(std::memory_order_relaxed), part);
    if (part < ORDERED_PARTS) {
        finished_[part].store(job, std::memory_order_release);
    }
    done_.fetch_add(1, std::memory_order_release);
}

void Team::help() {
    const SubnormalsFlushed flushed;
    for (;;) {
        const std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
        if (stopping_.load()) {
            return;
        }
        if (const auto part = claim(job_of(ticket), End::Back)) {
            run_part(job_of(ticket), *part);
            continue;
        }
        // Nothing left to take: wait for the next job.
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
