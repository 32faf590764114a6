#include "app/speech/job_threads.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/log.hpp"

namespace ml::models {
namespace {

// Trivially destructible, so it is still there for a job that ends while the
// process exits.
std::atomic<std::size_t> left_running_jobs{0};

bool has_ended(std::mutex& lock, const bool& ended) {
    const std::scoped_lock guard(lock);
    return ended;
}

}  // namespace

JobThreads& JobThreads::global(fw::App& app) {
    return app.default_global<JobThreads>();
}

std::size_t JobThreads::left_running() {
    return left_running_jobs.load();
}

std::expected<void, std::system_error> JobThreads::start(const std::string& name,
                                                         fw::Fn<void()> cancel,
                                                         fw::Fn<void()> body) {
    reap();
    auto ending = std::make_shared<Ending>();
    try {
        // Room first: a started thread must not be dropped by a failed push.
        running_.reserve(running_.size() + 1);
        std::thread thread([ending, body = std::move(body), name = name.substr(0, 15)]() mutable {
            ::pthread_setname_np(::pthread_self(), name.c_str());
            body();
            // What the body held goes with it, before the app's end is told.
            body = nullptr;
            const std::scoped_lock guard(ending->lock);
            ending->ended = true;
            if (ending->left_running) {
                left_running_jobs.fetch_sub(1);
            }
            ending->ended_signal.notify_all();
        });
        running_.push_back({std::move(thread), std::move(ending), std::move(cancel)});
    } catch (const std::system_error& error) {
        return std::unexpected(error);
    }
    return {};
}

void JobThreads::reap() {
    std::erase_if(running_, [](Running& job) {
        if (!has_ended(job.ending->lock, job.ending->ended)) {
            return false;
        }
        job.thread.join();
        return true;
    });
}

JobThreads::~JobThreads() {
    for (Running& job : running_) {
        job.cancel();
    }
    const auto until = std::chrono::steady_clock::now() + stop_wait_;
    for (Running& job : running_) {
        std::unique_lock guard(job.ending->lock);
        const bool ended =
            job.ending->ended_signal.wait_until(guard, until, [&] { return job.ending->ended; });
        if (!ended) {
            // Counted under the lock the job ends under, so its end is never missed.
            job.ending->left_running = true;
            left_running_jobs.fetch_add(1);
        }
        guard.unlock();
        if (ended) {
            job.thread.join();
        } else {
            // It owns what it uses; joining could hold the quit for ever.
            base::log::error("doc::jobs", "a speech job did not stop in time");
            job.thread.detach();
        }
    }
}

void end_process(int status) {
    if (JobThreads::left_running() > 0) {
        base::log::warn("doc::jobs", "the program ends with a speech job still running");
        std::fflush(nullptr);
        std::_Exit(status);
    }
    std::exit(status);
}

}  // namespace ml::models
