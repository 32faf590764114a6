#pragma once
// Long-running jobs outside the edit path (speech transcription, model
// downloads): a shared list of their titles, states and progress, and a
// bounded channel of job ids through which a job wakes the UI thread. The
// UI never waits for a job: a foreground task waits on the channel, takes a
// snapshot of the list and shows what it finds; the job's body writes its
// progress and status and reads a cancel flag that the UI may set.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "framework/core/channel.hpp"
#include "framework/core/fn.hpp"
#include "framework/core/task.hpp"

namespace fw {
class App;
}

namespace sound_app::editor {

// The channel holds this many ids; a send beyond it is dropped.
inline constexpr std::size_t JOB_NOTICE_CAPACITY = 256;
// Progress steps smaller than this are stored without a notification.
inline constexpr float JOB_PROGRESS_STEP = 0.01f;

struct JobFailed {
    std::string message;
    friend bool operator==(const JobFailed&, const JobFailed&) = default;
};

// Running, then exactly one of the final states.
struct JobRunning {
    friend bool operator==(const JobRunning&, const JobRunning&) = default;
};
struct JobDone {
    friend bool operator==(const JobDone&, const JobDone&) = default;
};
struct JobCancelled {
    friend bool operator==(const JobCancelled&, const JobCancelled&) = default;
};
using JobStatus = std::variant<JobRunning, JobDone, JobFailed, JobCancelled>;

// Shared by the list and every handle of the job.
class JobInfo {
public:
    JobInfo(std::string title, std::uint64_t id) : title(std::move(title)), id(id) {}

    void set_status(JobStatus status);
    JobStatus status() const;
    float progress() const { return progress_.load(); }
    bool cancel_requested() const { return cancel_.load(); }

    const std::string title;
    const std::uint64_t id;

private:
    friend class JobList;
    friend class JobHandle;

    mutable std::mutex status_lock_;
    JobStatus status_ = JobRunning{};
    std::atomic<float> progress_ = 0.0f;
    std::atomic<bool> cancel_ = false;
};

// What a job's body holds: its record and a sender of its id.
class JobHandle {
public:
    JobHandle(std::shared_ptr<JobInfo> info, fw::Sender<std::uint64_t> notices)
        : info_(std::move(info)), notices_(std::move(notices)) {}

    // Stores the value clamped to 0..1 and notifies when it reaches 1 or
    // moved by at least 0.01 from the value stored before. A value that is
    // not a number changes nothing, so a later step is still compared with
    // a real value.
    void set_progress(float value);
    bool is_cancelled() const { return info_->cancel_requested(); }
    // Sets a final status and sends the id, so that every ending is seen.
    void finish(JobStatus status);
    // Sends the id; a full or closed channel drops it.
    void notify() const;

    const JobInfo& info() const { return *info_; }

private:
    std::shared_ptr<JobInfo> info_;
    fw::Sender<std::uint64_t> notices_;
};

struct JobSnapshot {
    std::string title;
    JobStatus status;
    std::uint64_t id = 0;
    float progress = 0.0f;
};

// The runner's jobs in registration order. Lock order: the list's lock,
// then a job's status lock, never the other way round.
class JobList {
public:
    explicit JobList(fw::Sender<std::uint64_t> notices) : notices_(std::move(notices)) {}

    // Registers a running job; ids start at 1 and are never reused.
    JobHandle register_job(std::string title);
    // Sets the cancel flag of the job with that id, if it is listed.
    void request_cancel(std::uint64_t id);
    std::vector<JobSnapshot> snapshot() const;
    // Keeps only the running jobs, in their order.
    void prune_finished();

private:
    mutable std::mutex lock_;
    std::uint64_t next_id_ = 0;
    std::vector<std::shared_ptr<JobInfo>> jobs_;
    fw::Sender<std::uint64_t> notices_;
};

// How a job's body ends when it did not fail.
enum class JobEnd : std::uint8_t { Done, Cancelled };
using JobBody = fw::Fn<std::expected<JobEnd, std::string>(JobHandle&)>;

class JobRunner {
public:
    JobRunner();

    std::shared_ptr<JobList> jobs;
    fw::Receiver<std::uint64_t> notices;

    // Registers the job and runs `body` on the app's background executor
    // with the duties of every job: a job cancelled before it began does no
    // work; the body's end becomes the one final status (progress 1 after
    // `Done`, the error's text after a failure) and the id is sent again.
    // Gives the job's id.
    std::uint64_t start(fw::App& app, std::string title, JobBody body);

private:
    explicit JobRunner(std::pair<fw::Sender<std::uint64_t>, fw::Receiver<std::uint64_t>> channel);
};

// Runs a registered job's body on the calling thread with the duties above.
void run_job(JobHandle& handle, JobBody& body);

}  // namespace sound_app::editor
