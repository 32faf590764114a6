#pragma once
// The threads the AI Connect endpoint starts. None is waited for while the
// program runs (each ends by itself); they are kept so that the finished ones
// are joined as new ones start, and so that tests can join them all.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace assistant {

class Threads {
public:
    Threads() = default;
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;
    // Threads still running are let go and end by themselves.
    ~Threads();

    // Runs `body` on a new thread with the given name (the system keeps its
    // first 15 bytes). False when the system cannot start a thread.
    bool start(std::string name, std::move_only_function<void()> body);

    // Waits until every thread started here has ended, also those started
    // meanwhile by the threads waited for. Never called from one of them.
    void join_all();

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void join_finished_locked();

    std::mutex lock_;
    std::list<Entry> entries_;
};

}  // namespace assistant
