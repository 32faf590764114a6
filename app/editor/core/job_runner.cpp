/*
 * Runs job bodies on the background executor and publishes their state through shared records. A
 * handle writes status and progress into its record, then sends the job's id as a wake-up; readers
 * get the values from a snapshot of the list. Since the channel carries only ids, a dropped notice
 * loses no stored state.
 */
#include "app/editor/core/job_runner.hpp"

#include <algorithm>
#include <cmath>

#include "framework/core/app.hpp"

namespace sound_app::editor {

void JobInfo::set_status(JobStatus status) {
    const std::lock_guard lock(status_lock_);
    status_ = std::move(status);
}

JobStatus JobInfo::status() const {
    const std::lock_guard lock(status_lock_);
    return status_;
}

void JobHandle::set_progress(float value) {
    // NaN would pass through both `std::max` and `std::min` below and be stored.
    if (std::isnan(value)) {
        return;
    }
    const float clamped = std::min(std::max(value, 0.0f), 1.0f);
    // Stores and fetches the old value in one atomic step. From 0.5, a move to 0.505 is stored
    // silently, while one to 0.52 also notifies.
    const float previous = info_->progress_.exchange(clamped);
    if (clamped >= 1.0f || std::fabs(clamped - previous) >= JOB_PROGRESS_STEP) {
        notify();
    }
}

void JobHandle::finish(JobStatus status) {
    // Read first, because the next line moves `status` away.
    const bool done = std::holds_alternative<JobDone>(status);
    info_->set_status(std::move(status));
    // The status is already set here, so a reader woken by progress 1 finds the job done.
    if (done) {
        set_progress(1.0f);
    }
    notify();
}

void JobHandle::notify() const {
    (void)notices_.try_send(info_->id);
}

JobHandle JobList::register_job(std::string title) {
    std::shared_ptr<JobInfo> info;
    {
        const std::lock_guard lock(lock_);
        // Numbering and appending under one lock keeps the list in id order.
        info = std::make_shared<JobInfo>(std::move(title), ++next_id_);
        jobs_.push_back(info);
    }
    return JobHandle(std::move(info), notices_);
}

void JobList::request_cancel(std::uint64_t id) {
    const std::lock_guard lock(lock_);
    // Only a flag is set: a running body has to poll it, and an unlisted id is ignored.
    const auto found = std::ranges::find(jobs_, id, [](const auto& job) { return job->id; });
    if (found != jobs_.end()) {
        (*found)->cancel_.store(true);
    }
}

std::vector<JobSnapshot> JobList::snapshot() const {
    const std::lock_guard lock(lock_);
    std::vector<JobSnapshot> entries;
    entries.reserve(jobs_.size());
    for (const auto& job : jobs_) {
        // Status and progress are read separately, so a job just finishing can appear as done with
        // progress still below 1.
        entries.push_back({.title = job->title,
                           .status = job->status(),
                           .id = job->id,
                           .progress = job->progress()});
    }
    return entries;
}

void JobList::prune_finished() {
    const std::lock_guard lock(lock_);
    // Removal drops only the list's reference; a handle still held keeps its record alive.
    std::erase_if(
        jobs_, [](const auto& job) { return !std::holds_alternative<JobRunning>(job->status()); });
}

JobRunner::JobRunner() : JobRunner(fw::channel<std::uint64_t>(JOB_NOTICE_CAPACITY)) {}

JobRunner::JobRunner(std::pair<fw::Sender<std::uint64_t>, fw::Receiver<std::uint64_t>> channel)
    : jobs(std::make_shared<JobList>(std::move(channel.first))),
      notices(std::move(channel.second)) {}

void run_job(JobHandle& handle, JobBody& body) {
    if (handle.is_cancelled()) {
        handle.finish(JobCancelled{});
        return;
    }
    // The body's return value decides the ending, so one that returns `Done` after a cancel
    // request still counts as done.
    auto ended = body(handle);
    if (!ended) {
        handle.finish(JobFailed{std::move(ended.error())});
    } else if (*ended == JobEnd::Cancelled) {
        handle.finish(JobCancelled{});
    } else {
        handle.finish(JobDone{});
    }
}

std::uint64_t JobRunner::start(fw::App& app, std::string title, JobBody body) {
    JobHandle handle = jobs->register_job(std::move(title));
    // Copied out before the handle is moved into the task.
    const std::uint64_t id = handle.info().id;
    // Nothing waits for the body: its end reaches the UI through the list
    // and the channel.
    (void)app.background().spawn(
        [handle = std::move(handle), body = std::move(body)]() mutable { run_job(handle, body); });
    return id;
}

}  // namespace sound_app::editor
