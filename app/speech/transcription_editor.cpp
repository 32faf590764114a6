#include "app/speech/transcription_editor.hpp"

#include <algorithm>
#include <cmath>

#include "app/editor/core/job_texts.hpp"
#include "app/editor/core/texts.hpp"
#include "app/speech/job_threads.hpp"
#include "app/speech/manager.hpp"
#include "app/speech/manifest.hpp"
#include "app/speech/texts.hpp"
#include "base/log.hpp"

namespace ml::transcribe {
namespace {

using sound_app::editor::JobCancelled;
using sound_app::editor::JobDone;
using sound_app::editor::JobFailed;
using sound_app::editor::JobHandle;
using sound_app::editor::TranscriptionRecord;

// What the user is told when the worker went away without answering.
constexpr std::string_view NO_RESULT = "the job ended without a result";

// The job record seen as the model package's progress hooks.
class JobProgress final : public ml::Progress {
public:
    explicit JobProgress(JobHandle& handle) : handle_(handle) {}
    void report(float fraction) override { handle_.set_progress(fraction); }
    bool is_cancelled() override { return handle_.is_cancelled(); }

private:
    JobHandle& handle_;
};

void finish_status(JobHandle& handle, const Outcome& outcome) {
    if (std::holds_alternative<Done>(outcome)) {
        handle.set_progress(1.0F);
        handle.finish(JobDone{});
    } else if (const auto* failed = std::get_if<Failed>(&outcome)) {
        handle.finish(JobFailed{failed->text});
    } else {
        handle.finish(JobCancelled{});
    }
}

// The progress watcher of all the editor's transcriptions, for as long as
// the editor lives: the notice channel has one receiving task at a time, and
// a watcher per job would still be waiting on it when the next job starts.
void watch_progress(EditorContext& cx) {
    cx.app()
        .spawn([weak = cx.weak_self()](fw::AsyncApp app) -> fw::Task<> {
            for (;;) {
                auto next = weak.update(app, [](Editor& editor, EditorContext&) {
                    return editor.job_runner.notices.recv();
                });
                if (!next) {
                    co_return;
                }
                const auto notice = co_await std::move(*next);
                if (!notice) {
                    co_return;
                }
                const auto editor_open = weak.update(app, [](Editor& editor, EditorContext& inner) {
                    TranscriptionRecord& record = editor.transcription;
                    if (!record.model_id) {
                        return true;
                    }
                    for (const auto& job : editor.job_runner.jobs->snapshot()) {
                        if (job.id == record.job_id) {
                            record.percent = listening_percent(job.progress);
                        }
                    }
                    inner.notify();
                    return true;
                });
                if (!editor_open) {
                    co_return;
                }
            }
        })
        .detach();
}

void await_outcome(EditorContext& cx, fw::OneshotReceiver<Outcome> result,
                   std::uint32_t document_id, std::uint64_t generation,
                   sound_app::editor::Selection started_with) {
    cx.app()
        .spawn([weak = cx.weak_self(), result = std::move(result), document_id, generation,
                started_with = std::move(started_with)](fw::AsyncApp app) -> fw::Task<> {
            auto outcome = co_await result.recv();
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                finish(editor, inner, std::move(outcome).value_or(Failed{std::string(NO_RESULT)}),
                       document_id, generation, started_with);
            });
        })
        .detach();
}

// Starts the job on the open document with that id.
void start_on(Editor& editor, EditorContext& cx, std::uint32_t document_id, ModelSource models) {
    if (editor.transcription.model_id) {
        return;
    }
    fw::App& app = cx.app();
    const std::string_view model_id =
        choose_model([&](std::string_view model) { return models::is_installed(app, model); });
    const bool gpu = graphics_card_choice(models::models_dir());
    auto* document = editor.find_document(document_id);
    const session::document::File* file =
        document == nullptr ? nullptr : document->history.audio_file();
    if (file == nullptr) {
        return;
    }
    const JobTexts texts;
    Job job{.audio = file->audio->shared_buffer(),
            .markers = file->markers,
            .selection_start = document->selection.start,
            .selection_end = document->selection.end,
            .model_id = model_id,
            .gpu = gpu};
    // Job ids start at 1, so none yet means no watcher yet.
    const bool first_job = editor.transcription.job_id == 0;
    JobHandle handle = editor.job_runner.jobs->register_job(texts.title);
    const std::uint64_t job_id = handle.info().id;
    auto [sender, receiver] = fw::oneshot<Outcome>();
    // The thread owns all it uses; the app's end cancels it and waits a
    // short while, so it never runs on while the process tears down.
    auto started = models::JobThreads::global(app).start(
        "job: Write down",
        [jobs = editor.job_runner.jobs, job_id] { jobs->request_cancel(job_id); },
        [job = std::move(job), handle, sender = std::move(sender), models = std::move(models),
         texts]() mutable {
            JobProgress progress(handle);
            try {
                Outcome outcome = run_job(job, progress, models, texts);
                finish_status(handle, outcome);
                std::move(sender).send(std::move(outcome));
            } catch (const std::exception& error) {
                // The thread goes without an answer; the waiter tells.
                base::log::error("doc::jobs", "the speech job stopped: {}", error.what());
                handle.finish(JobFailed{std::string(NO_RESULT)});
            } catch (...) {
                // Whatever the speech library throws must not end the program.
                base::log::error("doc::jobs", "the speech job stopped on an unknown error");
                handle.finish(JobFailed{std::string(NO_RESULT)});
            }
        });
    if (!started) {
        base::log::error("doc::jobs", "could not start a job thread: {}", started.error().what());
        // No worker will end the job: it ends here, and the waiter, whose
        // channel closed with the thread's body, tells the user.
        handle.finish(JobFailed{std::string(NO_RESULT)});
    }
    editor.transcription = {.model_id = std::string(model_id),
                            .job_id = job_id,
                            .document_id = document->id,
                            .percent = 0};
    if (first_job) {
        watch_progress(cx);
    }
    await_outcome(cx, std::move(receiver), document->id, document->generation, document->selection);
    cx.notify();
}

}  // namespace

std::int32_t listening_percent(float progress) {
    return static_cast<std::int32_t>(std::lround(std::clamp(progress, 0.0F, 1.0F) * 100.0F));
}

void on_transcribe(Editor& editor, EditorContext& cx) {
    const auto* document = editor.active_document();
    if (editor.transcription.model_id || document == nullptr ||
        document->history.audio_file() == nullptr) {
        return;
    }
    fw::App& app = cx.app();
    const std::string id(
        choose_model([&](std::string_view model) { return models::is_installed(app, model); }));
    if (models::is_installed(app, id)) {
        start_job(editor, cx);
        return;
    }
    models::Models& models = models::Models::global(app);
    const ::ml::ModelList& list = models.model_list();
    const ::ml::Model* model = ::ml::find_model(list, id);
    if (list.empty()) {
        // A build without a model list: say so rather than do nothing.
        models::offer_download(app, id);
        return;
    }
    const auto window = app.active_window();
    if (model == nullptr || !list.is_usable_here(*model) || !window) {
        return;
    }
    // Resumes on the document it was asked for when the download ends well;
    // a closed editor or document is skipped. The download itself goes on
    // after such a close: the model serves every document, and the user
    // agreed to fetch it.
    models.waiters[id].emplace_back(
        *window, models::Waiter([weak = cx.weak_self(), document_id = document->id](
                                    bool succeeded, fw::Window&, fw::App& in) {
            if (succeeded) {
                (void)weak.update(in, [document_id](Editor& editor, EditorContext& inner) {
                    start_on(editor, inner, document_id, installed_models());
                });
            }
        }));
    models::show_download_prompt(app, id, *window);
}

void start_job(Editor& editor, EditorContext& cx, ModelSource models) {
    if (const auto* document = editor.active_document()) {
        start_on(editor, cx, document->id, std::move(models));
    }
}

namespace {

// The done toast's action: the new lines on the clipboard as plain text.
toasts::ToastAction copy_text_action(const std::string& label, std::string text) {
    return {.label = std::make_shared<const std::string>(label),
            .handler = std::make_shared<fw::Fn<void(fw::Window&, fw::App&)>>(
                [text = std::move(text)](fw::Window&, fw::App& app) {
                    app.platform().write_clipboard_text(text);
                })};
}

}  // namespace

void finish(Editor& editor, EditorContext& cx, Outcome outcome, std::uint32_t document_id,
            std::uint64_t generation, const sound_app::editor::Selection& started_with) {
    const std::string model_id = editor.transcription.model_id.value_or("");
    editor.transcription.model_id.reset();
    editor.job_runner.jobs->prune_finished();
    const OutcomeTexts texts;
    auto* document = editor.find_document(document_id);
    auto& toasts = *editor.services.toasts;
    if (const auto* failed = std::get_if<Failed>(&outcome)) {
        if (models::removed_damaged().take(model_id)) {
            sound_app::editor::show_sticky_toast(toasts, std::string(ml::model_text(35)));
            models::offer_download(cx.app(), model_id);
        } else {
            sound_app::editor::show_sticky_toast(toasts, failed->text);
        }
    } else if (document == nullptr || document->history.audio_file() == nullptr) {
        // Closed meanwhile, which cancels the job: nobody is left to tell.
    } else if (std::holds_alternative<Cancelled>(outcome)) {
        sound_app::editor::show_toast(toasts, texts.cancelled);
    } else if (document->generation != generation) {
        sound_app::editor::show_sticky_toast(
            toasts,
            std::string(sound_app::editor::texts::tr(sound_app::editor::texts::FILE_CHANGED)));
    } else {
        session::document::Document state = document->history.current_state();
        std::get<session::document::File>(state.content).markers =
            std::move(std::get<Done>(outcome).markers);
        // The selection the job started from, kept within the audio.
        sound_app::editor::Selection selection = started_with;
        const std::uint64_t frames = document->history.length_frames();
        selection.start = std::min(selection.start, frames);
        selection.end = std::clamp(selection.end, selection.start, frames);
        auto committed = document->commit(JobTexts{}.title, std::move(state), selection,
                                          editor.services.clock->now());
        if (!committed) {
            sound_app::editor::show_sticky_toast(toasts, committed.error());
        } else {
            toasts.show({.text = std::make_shared<const std::string>(texts.done),
                         .sticky = toasts::Sticky::No,
                         .action = copy_text_action(texts.copy_text,
                                                    std::move(std::get<Done>(outcome).text))});
        }
        if (document == editor.active_document()) {
            editor.refresh_after_edit(cx);
        }
    }
    cx.notify();
}

}  // namespace ml::transcribe
