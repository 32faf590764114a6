/*
 * Offers, downloads, checks and deletes the app's speech models. A question put over a window
 * leads, on a yes, to a job thread that fetches the files; its result returns through a oneshot
 * channel to a task of the app, which clears the entries, tells the user and runs the waiters. The
 * Models global holds the state per model id and is never touched by the job thread, which shares
 * only its ModelJob and the ModelJobs runner with the app. Progress wakes one watcher task that
 * copies the fractions over and redraws.
 */
#include "app/speech/manager.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/services/app_info.hpp"
#include "app/speech/job_threads.hpp"
#include "app/speech/model_files.hpp"
#include "app/speech/net_agent.hpp"
#include "app/speech/texts.hpp"
#include "base/log.hpp"
#include "framework/core/app_windows.hpp"
#include "platform/folders.hpp"

namespace ml::models {
namespace {

constexpr std::string_view TARGET = "shell::ml";
constexpr std::string_view NO_RESULT = "the job ended without a result";

const ::ml::Model* find_in(const ::ml::ModelList& list, std::string_view id) {
    return ::ml::find_model(list, id);
}

// Without a notice service the message goes to the log, so it is not lost.
void tell(fw::App& app, std::string message, toasts::Sticky sticky) {
    const NoticeService* service = app.try_global<NoticeService>();
    if (service != nullptr && service->notices) {
        service->notices->toast(app, std::move(message), sticky);
        return;
    }
    base::log::info(TARGET, "{}", message);
}

void run_waiters(fw::App& app, const std::string& id, bool succeeded) {
    Models& models = Models::global(app);
    // The whole entry is taken out before any callback runs. A callback that asks for the same
    // model again then adds to a new entry, not to the one being walked, and no waiter is called
    // twice.
    auto taken = models.waiters.extract(id);
    if (taken.empty()) {
        return;
    }
    for (auto& [window, callback] : taken.mapped()) {
        // A window that closed meanwhile is skipped; one being updated runs
        // the callback after that update, so it owns what it calls.
        (void)window.update(
            app, [callback = std::move(callback), succeeded](fw::Window& in, fw::App& cx) mutable {
                // Entries may hold an empty callback, as those added by show_download_prompt do.
                if (callback) {
                    callback(succeeded, in, cx);
                }
            });
    }
}

// Looks at presence only and hashes nothing, so it is cheap enough for the interface. It is also
// true for a model without files for this computer, which is why is_installed asks is_usable_here
// first.
bool files_present(const std::filesystem::path& dir, const ::ml::Model& model) {
    const auto files = model.files_for_this_computer();
    return std::ranges::all_of(
        files, [&](const ::ml::ModelFile* file) { return model.file_is_present(dir, *file); });
}

void refresh_progress(fw::App& app) {
    Models& models = Models::global(app);
    // `cancels` maps a model id to its job id, `downloads` a model id to its fraction. The
    // contains test keeps operator[] from bringing back an entry for a download that is no longer
    // listed.
    for (const auto& [id, job] : models.cancels) {
        if (auto progress = models.runner->progress_of(job);
            progress && models.downloads.contains(id)) {
            models.downloads[id] = *progress;
        }
    }
    app.refresh_windows();
}

// One watcher for all downloads: a channel has one receiving task at a time,
// and each wake-up refreshes every running download's progress.
void watch_progress(fw::App& app, std::shared_ptr<ModelJobs> runner) {
    app.spawn([runner](fw::AsyncApp cx) -> fw::Task<> {
           while (true) {
               // The received job id serves only as a wake-up. The loop ends when the channel
               // gives nothing more or the app can no longer be updated.
               const std::optional<std::uint64_t> job = co_await runner->notifications().recv();
               if (!job || !cx.update([](fw::App& app) { refresh_progress(app); })) {
                   co_return;
               }
           }
       })
        .detach();
}

void finish_download(fw::App& app, const std::string& id, const DownloadResult& result) {
    Models& models = Models::global(app);
    // Both entries go before the waiters run, so a callback that asks for this model again does
    // not find it still downloading.
    models.cancels.erase(id);
    models.downloads.erase(id);
    switch (result.outcome) {
        case DownloadOutcome::Done:
            tell(app, fill(ml::model_text(32), "name", model_title(id).first), toasts::Sticky::No);
            break;
        // No message: the user asked for this end. The waiters still hear that it did not succeed.
        case DownloadOutcome::Cancelled:
            break;
        case DownloadOutcome::Failed:
            tell(app, failure_message(result.reason), toasts::Sticky::Yes);
            break;
    }
    run_waiters(app, id, result.outcome == DownloadOutcome::Done);
    app.refresh_windows();
}

// Everything the job thread needs, held by value or shared ownership, so that it never reaches
// into the Models global from outside the app's thread.
struct JobInput {
    std::string user_agent;
    ::ml::http::LoopbackHttp loopback_http;
    std::filesystem::path models_dir;
    ::ml::Model model;
    // A copy: the manager's list may be a test's, gone before the thread.
    ::ml::ModelList list;
    std::shared_ptr<ModelJob> job;
    std::shared_ptr<ModelJobs> runner;
};

DownloadResult run_download_job(const JobInput& input) {
    ModelJob& job = *input.job;
    // A cancel that came before the thread got going ends the job before an agent is made.
    if (job.cancel_requested.load()) {
        input.runner->set_state(job, JobState::Cancelled);
        return {DownloadOutcome::Cancelled, {}};
    }
    ::ml::http::Agent agent(input.user_agent, input.loopback_http);
    JobHandle handle(input.job, input.runner->notifier());
    auto fetched =
        input.model.download(input.models_dir, input.list.base_url, input.list, agent, handle);
    if (fetched) {
        // Stored directly, without a notification of its own; the thread's body sends one after
        // this function returns.
        job.progress.store(1.0F);
        input.runner->set_state(job, JobState::Done);
        return {DownloadOutcome::Done, {}};
    }
    if (fetched.error().kind == ::ml::Error::Kind::Cancelled) {
        input.runner->set_state(job, JobState::Cancelled);
        return {DownloadOutcome::Cancelled, {}};
    }
    input.runner->set_state(job, JobState::Failed, fetched.error().display());
    return {DownloadOutcome::Failed, fetched.error().display()};
}

void start_job_thread(fw::App& app, JobInput input, fw::OneshotSender<DownloadResult> result) {
    // JobThreads cuts the thread name to 15 bytes: "job: download tiny" becomes "job: download t".
    std::string name = fmt::format("job: {}", input.job->title);
    // The thread owns all it uses; the app's end cancels it and waits a
    // short while, so it never runs on while the process tears down.
    auto started = JobThreads::global(app).start(
        name, [job = input.job] { job->cancel_requested.store(true); },
        [input = std::move(input), result = std::move(result)]() mutable {
            const DownloadResult outcome = run_download_job(input);
            (void)input.runner->notifier().try_send(input.job->id);
            // Sent after the job's state is set, so whoever receives the outcome finds the job
            // already in its final state.
            std::move(result).send(outcome);
        });
    // Logging is enough here: the sender goes away with the body that never ran, and await_result
    // turns a missing result into a failure, which clears the entries.
    if (!started) {
        base::log::error("doc::jobs", "could not start a job thread: {}", started.error().what());
    }
}

void await_result(fw::App& app, std::string id, fw::OneshotReceiver<DownloadResult> receiver) {
    app.spawn([id = std::move(id), receiver = std::move(receiver)](fw::AsyncApp cx) -> fw::Task<> {
           // Empty when the sender was dropped without sending; that counts as Failed with the
           // NO_RESULT text.
           const std::optional<DownloadResult> got = co_await receiver.recv();
           const DownloadResult result =
               got.value_or(DownloadResult{DownloadOutcome::Failed, std::string(NO_RESULT)});
           (void)cx.update([&](fw::App& app) { finish_download(app, id, result); });
       })
        .detach();
}

void await_prompt_answer(fw::App& app, std::string id, fw::Task<std::optional<std::size_t>> asked) {
    app.spawn([id = std::move(id), asked = std::move(asked)](fw::AsyncApp cx) -> fw::Task<> {
           const std::optional<std::size_t> answer = co_await asked;
           (void)cx.update([&](fw::App& app) {
               Models& models = Models::global(app);
               // Erased whatever the answer was, so that the question can be asked again later.
               models.prompts_open.erase(id);
               // 0 is the first button given to the prompt. Another button, or no answer at all,
               // starts nothing and releases the waiters below.
               if (answer == 0) {
                   download_model(app, id);
               }
               // A download that could not start would leave its waiters
               // waiting for ever.
               if (!models.downloads.contains(id)) {
                   run_waiters(app, id, false);
               }
           });
       })
        .detach();
}

}  // namespace

// Replaces the last part of the identity: "org.example.notes" gives "org.example.models", so
// applications that differ only in that part share one folder. Without a dot rfind returns npos
// and the whole identity is kept: "notes" gives "notes.models".
std::string models_folder_name(std::string_view identity) {
    const auto dot = identity.rfind('.');
    return fmt::format("{}.models", identity.substr(0, dot));
}

std::optional<std::filesystem::path> models_dir() {
    const std::string name = models_folder_name(services::app().id);
    auto roaming = platform::roaming_data_folder();
    if (!roaming) {
        return std::nullopt;
    }
    return *roaming / name;
}

// Takes no lock itself, so the caller must hold `lock_`. The pointer stays good after the lock is
// released, since the list shares ownership of its jobs and nothing here removes one.
const ModelJob* ModelJobs::find(std::uint64_t id) const {
    const auto found = std::ranges::find(jobs_, id, [](const auto& job) { return job->id; });
    return found == jobs_.end() ? nullptr : found->get();
}

// Ids count upwards and are not reused, so an old id cannot come to mean a newer job.
std::shared_ptr<ModelJob> ModelJobs::add(std::string title) {
    const std::lock_guard guard(lock_);
    auto job = std::make_shared<ModelJob>();
    job->title = std::move(title);
    job->id = ++last_id_;
    jobs_.push_back(job);
    return job;
}

// State and failure text change under one lock, so a reader that holds it sees them match.
void ModelJobs::set_state(ModelJob& job, JobState state, std::string failure) {
    const std::lock_guard guard(lock_);
    job.state = state;
    job.failure = std::move(failure);
}

void ModelJobs::cancel(std::uint64_t id) {
    const std::lock_guard guard(lock_);
    if (const ModelJob* job = find(id)) {
        // The cast is valid because add() creates each job as a non-const object; find() is const
        // only so that progress_of can use it. Only a flag is set, and the job ends when its
        // thread next looks at it.
        const_cast<ModelJob*>(job)->cancel_requested.store(true);
    }
}

std::optional<float> ModelJobs::progress_of(std::uint64_t id) const {
    const std::lock_guard guard(lock_);
    const ModelJob* job = find(id);
    return job ? std::optional(job->progress.load()) : std::nullopt;
}

void JobHandle::report(float fraction) {
    if (std::isnan(fraction)) {
        return;  // no change, rather than a progress nobody can show
    }
    const float clamped = std::clamp(fraction, 0.0F, 1.0F);
    const float previous = job_->progress.exchange(clamped);
    // A fraction of 1 is announced however small the last step was.
    if (clamped < 1.0F && std::abs(clamped - previous) < 0.01F) {
        return;
    }
    (void)notify_.try_send(job_->id);
}

Models& Models::global(fw::App& app) {
    return app.default_global<Models>();
}

// `list` is a borrowed pointer that replaces the built-in list when set.
const ::ml::ModelList& Models::model_list() const {
    return list != nullptr ? *list : ::ml::ModelList::builtin();
}

// Keeps the offered order and puts a needed model right after the first one that needs it: if A
// and B are offered and both need C, the result is A, C, B. Ids the list does not know are
// skipped. The pointers belong to the list.
std::vector<const ::ml::Model*> app_models(fw::App& app) {
    const Models& models = Models::global(app);
    const ::ml::ModelList& list = models.model_list();
    std::vector<const ::ml::Model*> shown;
    for (const std::string& id : models.offered) {
        const ::ml::Model* model = find_in(list, id);
        if (model == nullptr) {
            continue;
        }
        shown.push_back(model);
        if (!model->needs) {
            continue;
        }
        const ::ml::Model* needed = find_in(list, *model->needs);
        if (needed != nullptr && std::ranges::find(shown, needed) == shown.end()) {
            shown.push_back(needed);
        }
    }
    return shown;
}

void download_model(fw::App& app, const std::string& id) {
    const auto dir = models_dir();
    Models& models = Models::global(app);
    const ::ml::Model* model = find_in(models.model_list(), id);
    // Returns without a message; a caller learns whether a download is under way from `downloads`,
    // as await_prompt_answer does.
    if (!dir || model == nullptr || models.downloads.contains(id)) {
        return;
    }
    // Made with the first download and kept, so that the watcher is started only once.
    if (!models.runner) {
        models.runner = std::make_shared<ModelJobs>();
        watch_progress(app, models.runner);
    }
    // Entered before the thread starts: from here on a second call for this id returns early,
    // until finish_download erases the entry.
    models.downloads[id] = 0.0F;
    auto job = models.runner->add(fmt::format("download {}", id));
    auto [sender, receiver] = fw::oneshot<DownloadResult>();
    models.cancels[id] = job->id;
    start_job_thread(
        app,
        {.user_agent = fmt::format("{}/{} models", services::app().agent_name, services::VERSION),
         .loopback_http = models.loopback_http,
         .models_dir = *dir,
         .model = *model,
         .list = models.model_list(),
         .job = job,
         .runner = models.runner},
        std::move(sender));
    app.refresh_windows();
    await_result(app, id, std::move(receiver));
}

void cancel_download(fw::App& app, const std::string& id) {
    Models& models = Models::global(app);
    if (const auto found = models.cancels.find(id); found != models.cancels.end()) {
        // The runner exists whenever `cancels` has an entry, since download_model creates it
        // first. The entries stay until the job has really ended and finish_download runs.
        models.runner->cancel(found->second);
    }
}

void delete_model(fw::App& app, const std::string& id) {
    const auto dir = models_dir();
    const ::ml::Model* model = find_in(Models::global(app).model_list(), id);
    if (dir && model != nullptr) {
        // Deletes by the model's name, not by a version. A model that this one needs is left
        // alone, as others may need it too.
        if (auto deleted = ::ml::delete_model_folder(*dir, model->name); !deleted) {
            base::log::warn(TARGET, "a model could not be deleted: {}", deleted.error().display());
        }
    }
    app.refresh_windows();
}

// A quick answer from the files' presence, for the model and the one it needs; checked_model_files
// is the call that checks them before use.
bool is_installed(const ::ml::ModelList& list, std::string_view id) {
    const auto dir = models_dir();
    const ::ml::Model* model = find_in(list, id);
    if (!dir || model == nullptr || !list.is_usable_here(*model) || !files_present(*dir, *model)) {
        return false;
    }
    if (model->needs) {
        if (const ::ml::Model* needed = find_in(list, *model->needs)) {
            return files_present(*dir, *needed);
        }
    }
    return true;
}

bool is_installed(fw::App& app, std::string_view id) {
    return is_installed(Models::global(app).model_list(), id);
}

namespace {

// Removes a model found damaged and records the id that was asked for.
void remove_if_damaged(const std::filesystem::path& dir, const ::ml::Model& checked,
                       std::string_view asked, const ::ml::Error& error) {
    // Other errors, such as a file that could not be read, leave the model on disk.
    if (error.kind != ::ml::Error::Kind::Damaged) {
        return;
    }
    base::log::warn(TARGET, "{}: {}; removed", checked.id, error.display());
    (void)::ml::delete_model_folder(dir, checked.name);
    // The asked id can differ from the removed model: if A needs B and B is damaged, B's folder
    // goes and A is recorded, because A is what the user tried to use.
    removed_damaged().insert(std::string(asked));
}

}  // namespace

std::expected<CheckedModel, ::ml::Error> checked_model_files(const ::ml::ModelList& list,
                                                             std::string_view id) {
    const auto dir = models_dir();
    if (!dir) {
        return std::unexpected(::ml::Error::unavailable("no data folder"));
    }
    const ::ml::Model* model = find_in(list, id);
    if (model == nullptr) {
        return std::unexpected(::ml::Error::not_installed(std::string(id)));
    }
    CheckedModel checked;
    // The model's own files come first, then those of the needed one; a failure in either returns
    // an error and no paths.
    auto own = model->check_installed(*dir);
    if (!own) {
        remove_if_damaged(*dir, *model, id, own.error());
        return std::unexpected(own.error());
    }
    checked.files = std::move(*own);
    if (model->needs) {
        if (const ::ml::Model* needed = find_in(list, *model->needs)) {
            auto theirs = needed->check_installed(*dir);
            if (!theirs) {
                remove_if_damaged(*dir, *needed, id, theirs.error());
                return std::unexpected(theirs.error());
            }
            // Only the first file of the needed model is handed on; with none, the field keeps its
            // default.
            if (!theirs->empty()) {
                checked.needed_first_file = theirs->front();
            }
        }
    }
    return checked;
}

void RemovedDamaged::insert(std::string id) {
    const std::lock_guard guard(lock_);
    ids_.insert(std::move(id));
}

// Finding an id also removes it, so one recorded removal is answered with true once, however many
// times it was inserted before.
bool RemovedDamaged::take(std::string_view id) {
    const std::lock_guard guard(lock_);
    const auto found = ids_.find(id);
    if (found == ids_.end()) {
        return false;
    }
    ids_.erase(found);
    return true;
}

RemovedDamaged& removed_damaged() {
    // One set for the whole process, created at the first call; its own lock guards its use across
    // threads.
    static RemovedDamaged ids;
    return ids;
}

std::string failure_message(std::string_view reason) {
    // Relies on the wording of Error::display(): the text for Damaged contains "checksum".
    // Rewording it there would send damaged files to the general message below.
    if (reason.find("checksum") != std::string_view::npos) {
        return std::string(ml::model_text(34));
    }
    return fill(ml::model_text(33), "reason", reason);
}

void offer_download(fw::App& app, const std::string& id) {
    if (Models::global(app).model_list().empty()) {
        tell(app, std::string(NO_MODELS), toasts::Sticky::No);
        run_waiters(app, id, false);
        return;
    }
    // The active window is preferred; otherwise the question goes over the first open one.
    std::optional<fw::AnyWindowHandle> window = app.active_window();
    if (!window) {
        const auto open = app.windows();
        if (open.empty()) {
            return;
        }
        window = open.front();
    }
    show_download_prompt(app, id, *window);
}

void show_download_prompt(fw::App& app, const std::string& id, fw::AnyWindowHandle window) {
    if (app.window_busy(window.id())) {
        // Asked while the window handles the click that asks: the question
        // goes over it once that is done.
        app.defer([id, window](fw::App& later) { show_download_prompt(later, id, window); });
        return;
    }
    Models& models = Models::global(app);
    const ::ml::ModelList& list = models.model_list();
    const ::ml::Model* model = find_in(list, id);
    // Nothing to ask: the model is already there, unknown, or not usable on this computer. No
    // waiter has been added yet at this point.
    if (is_installed(list, id) || model == nullptr || !list.is_usable_here(*model)) {
        return;
    }
    const bool busy = models.prompts_open.contains(id) || models.downloads.contains(id);
    // Added before the busy test, so a window that asks while a question or download for this
    // model is under way opens no second question but is still told the result.
    models.waiters[id].emplace_back(window, Waiter{});
    if (busy) {
        return;
    }
    if (!models_dir()) {
        // Nothing could be downloaded: do not ask, and let the waiters go.
        run_waiters(app, id, false);
        return;
    }
    // Set before the prompt opens, so that a further request made while it is open counts as busy.
    models.prompts_open.insert(id);
    const std::string detail =
        fill(ml::model_text(31), "size", format_size(model->download_size(list)));
    // The order of the two buttons matters: await_prompt_answer takes index 0 as the yes.
    auto asked = window.update(app, [&](fw::Window& in, fw::App&) {
        return in.prompt(fw::PromptLevel::Info, prompt_title(id), detail,
                         {std::string(ml::model_text(22)), std::string(ml::model_text(24))});
    });
    if (!asked) {  // the window closed meanwhile: no answer
        models.prompts_open.erase(id);
        run_waiters(app, id, false);
        return;
    }
    await_prompt_answer(app, id, std::move(*asked));
}

}  // namespace ml::models
