/*
 * Keeps each started thread next to a shared flag that the thread sets after its body returns, so
 * finished threads can be found and joined without a long wait. Starting a thread first joins the
 * finished ones, join_all waits for the rest, and destruction detaches whatever still runs.
 */
#include "app/assistant/threads.hpp"

#include <pthread.h>

#include <system_error>

namespace assistant {

Threads::~Threads() {
    for (Entry& entry : entries_) {
        // A thread cannot join itself, so if this runs on one of the kept threads, that one is
        // detached.
        if (entry.thread.get_id() == std::this_thread::get_id() || !entry.done->load()) {
            entry.thread.detach();
        } else {
            entry.thread.join();
        }
    }
}

bool Threads::start(std::string name, std::move_only_function<void()> body) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(lock_);
    join_finished_locked();
    try {
        std::thread thread([name = std::move(name), body = std::move(body), done]() mutable {
            ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
            body();
            // The thread shares ownership of the flag, so this store is valid even after its Entry
            // is gone.
            done->store(true);
        });
        entries_.push_back(Entry{std::move(thread), std::move(done)});
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Threads::join_all() {
    while (true) {
        std::list<Entry> taken;
        {
            // The lock is dropped before the joins, so a thread being waited for can still call
            // start; the next round takes what it added.
            std::lock_guard lock(lock_);
            taken.swap(entries_);
        }
        if (taken.empty()) {
            return;
        }
        for (Entry& entry : taken) {
            entry.thread.join();
        }
    }
}

void Threads::join_finished_locked() {
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->done->load()) {
            entry->thread.join();
            entry = entries_.erase(entry);
        } else {
            ++entry;
        }
    }
}

}  // namespace assistant
