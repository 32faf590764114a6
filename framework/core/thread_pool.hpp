#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/core/fn.hpp"

namespace fw {

// A fixed set of threads running jobs in the order they were dispatched.
// Jobs may block; they must not throw.
class ThreadPool {
public:
    explicit ThreadPool(std::size_t threads = default_size());
    // Drops the jobs that have not started and waits for the running ones.
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Any thread.
    void dispatch(Fn<void()> job);

    // One thread per core but one, leaving a core to the UI thread, and at
    // least two so that one blocking job never stalls the rest.
    static std::size_t default_size();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Fn<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::jthread> threads_;
};

}  // namespace fw
