#pragma once
// The shell's side of on-device models: where they live, which this
// application offers, downloads as background jobs with progress and cancel,
// their outcome told as a toast, deletion, the download prompt, and the
// checked files a transcription loads. Headless: the toasts go through a
// small service the editor core installs (`Notices`), and the prompt is the
// window's own question.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/speech/error.hpp"
#include "app/speech/manifest.hpp"
#include "app/speech/net_agent.hpp"
#include "app/toasts/toasts.hpp"
#include "framework/core/app.hpp"
#include "framework/core/channel.hpp"
#include "framework/core/window.hpp"

namespace ml::models {

// What the commands say when this build has no model list (offer_download
// shows it instead of a prompt).
inline constexpr std::string_view NO_MODELS = "No models are available in this build.";

// "{identity up to its last '.'}.models": zz.zelm.sound gives zz.zelm.models.
std::string models_folder_name(std::string_view identity);
// The shared models folder in the roaming data folder; none when that is
// unknown. Not created here.
std::optional<std::filesystem::path> models_dir();

// How the manager tells the user; the editor core's toast layer implements it.
class Notices {
public:
    virtual ~Notices() = default;
    virtual void toast(fw::App& app, std::string message, toasts::Sticky sticky) = 0;
};

// The app global that holds the installed notices.
struct NoticeService {
    std::shared_ptr<Notices> notices{};
};

enum class JobState : std::uint8_t { Running, Done, Failed, Cancelled };

// One model job: progress and cancel request as atomics, the state under the
// list's lock.
struct ModelJob {
    std::string title{};
    std::uint64_t id = 0;
    std::atomic<float> progress{0.0F};
    std::atomic<bool> cancel_requested{false};
    JobState state = JobState::Running;
    std::string failure{};
};

// The job list of model downloads and its notification channel (job ids,
// at most 256 waiting; more are dropped).
class ModelJobs {
public:
    ModelJobs() : ModelJobs(fw::channel<std::uint64_t>(256)) {}
    std::shared_ptr<ModelJob> add(std::string title);
    void set_state(ModelJob& job, JobState state, std::string failure = {});
    void cancel(std::uint64_t id);
    std::optional<float> progress_of(std::uint64_t id) const;
    const fw::Sender<std::uint64_t>& notifier() const { return notify_; }
    fw::Receiver<std::uint64_t>& notifications() { return notifications_; }

private:
    explicit ModelJobs(std::pair<fw::Sender<std::uint64_t>, fw::Receiver<std::uint64_t>> channel)
        : notify_(std::move(channel.first)), notifications_(std::move(channel.second)) {}
    const ModelJob* find(std::uint64_t id) const;

    mutable std::mutex lock_;
    std::uint64_t last_id_ = 0;
    std::vector<std::shared_ptr<ModelJob>> jobs_;
    fw::Sender<std::uint64_t> notify_;
    fw::Receiver<std::uint64_t> notifications_;
};

// A job's hooks for the model package: progress stored on every report,
// told to the UI for changes of 0.01 or more and on reaching 1.
class JobHandle final : public ::ml::Progress {
public:
    JobHandle(std::shared_ptr<ModelJob> job, fw::Sender<std::uint64_t> notify)
        : job_(std::move(job)), notify_(std::move(notify)) {}
    void report(float fraction) override;
    bool is_cancelled() override { return job_->cancel_requested.load(); }

private:
    std::shared_ptr<ModelJob> job_;
    fw::Sender<std::uint64_t> notify_;
};

// Run in its window when a download ends (true only after success) or when
// its offer is declined.
using Waiter = fw::Fn<void(bool, fw::Window&, fw::App&)>;

enum class DownloadOutcome : std::uint8_t { Done, Cancelled, Failed };
struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::Failed;
    std::string reason{};
};

// The application's record of offered models and running downloads; UI
// thread only.
struct Models {
    std::vector<std::string> offered{};
    std::map<std::string, float> downloads{};
    std::map<std::string, std::uint64_t> cancels{};
    std::map<std::string, std::vector<std::pair<fw::AnyWindowHandle, Waiter>>> waiters{};
    std::set<std::string> prompts_open{};
    std::shared_ptr<ModelJobs> runner{};
    // The list the manager works from: the process's list, or a test's.
    const ::ml::ModelList* list = nullptr;
    // Plain http to the loopback address: only tests that serve models there
    // allow it.
    ::ml::http::LoopbackHttp loopback_http = ::ml::http::LoopbackHttp::Refused;

    static Models& global(fw::App& app);
    const ::ml::ModelList& model_list() const;
};

// Offered models in order, each followed by the model it needs (once).
std::vector<const ::ml::Model*> app_models(fw::App& app);
void download_model(fw::App& app, const std::string& id);
void cancel_download(fw::App& app, const std::string& id);
void delete_model(fw::App& app, const std::string& id);
// The model and what it needs are present with their sizes; no hashing.
bool is_installed(const ::ml::ModelList& list, std::string_view id);
bool is_installed(fw::App& app, std::string_view id);

struct CheckedModel {
    std::vector<std::filesystem::path> files{};
    std::optional<std::filesystem::path> needed_first_file{};
};
// For the transcription worker (any thread): proves the model and what it
// needs; a damaged one is removed and its id recorded in removed_damaged.
std::expected<CheckedModel, ::ml::Error> checked_model_files(const ::ml::ModelList& list,
                                                             std::string_view id);

// Ids of models removed as damaged, for the editor to tell the user about.
class RemovedDamaged {
public:
    void insert(std::string id);
    // True when the id was there.
    bool take(std::string_view id);

private:
    std::mutex lock_;
    std::set<std::string, std::less<>> ids_;
};
RemovedDamaged& removed_damaged();

// The sticky toast after a failed download: text 34 for checksum failures,
// else text 33 with the reason.
std::string failure_message(std::string_view reason);

void offer_download(fw::App& app, const std::string& id);
void show_download_prompt(fw::App& app, const std::string& id, fw::AnyWindowHandle window);

}  // namespace ml::models
