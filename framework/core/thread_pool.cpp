/*
 * Worker threads share one deque behind a mutex: dispatch() appends a job and wakes one thread,
 * work() takes from the front, and the destructor stops them all.
 */
#include "framework/core/thread_pool.hpp"

#include <algorithm>

namespace fw {

ThreadPool::ThreadPool(std::size_t threads) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { work(); });
    }
}

ThreadPool::~ThreadPool() {
    // Outlives the lock below, so dropped jobs are destroyed with mutex_ free; a capture whose
    // destructor calls dispatch() would otherwise lock it twice.
    std::deque<Fn<void()>> unstarted;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        unstarted.swap(jobs_);
    }
    ready_.notify_all();
    // Destroying a jthread joins it, which waits for the running jobs.
    threads_.clear();
}

void ThreadPool::dispatch(Fn<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
}

std::size_t ThreadPool::default_size() {
    std::size_t cores = std::thread::hardware_concurrency();
    // Eight cores give 7 threads; an unknown count, reported as 0, gives 2.
    return std::max<std::size_t>(2, cores > 0 ? cores - 1 : 0);
}

void ThreadPool::work() {
    for (;;) {
        Fn<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs unlocked, so other threads can take jobs meanwhile.
        job();
    }
}

}  // namespace fw
