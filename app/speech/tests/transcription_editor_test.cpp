/*
 * Runs the transcription job inside an editor, from its start to the markers, toasts and job
 * status it leaves behind. The job works on a worker thread and its result is delivered on the UI
 * thread, which here is the test's own. The Transcription fixture holds the worker back at the
 * model source until finish_job is called, so a test can edit, close or cancel between start and
 * finish_job with a known order of events. Both threads share the fixture, so a started job should
 * be finished before the fixture goes.
 */
#include "app/speech/transcription_editor.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <thread>

#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/core/tests/file_fixture.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "app/services/app_info.hpp"
#include "app/speech/tests/scripted_backend.hpp"
#include "framework/testing/test_app.hpp"
#include "framework/view/elements.hpp"

namespace {

using namespace std::chrono_literals;
using sound_app::editor::Editor;
using sound_app::editor::EditorContext;
using sound_app::editor::JobCancelled;
using sound_app::editor::JobDone;
using sound_app::editor::JobFailed;
using speech_testing::ScriptedBackend;

// Two seconds of a steady tone in one channel at 48,000 samples a second.
session::document::SharedAudio spoken_audio() {
    audio::AudioBuffer::Channels channels(1, std::vector<float>(96'000));
    for (std::size_t i = 0; i < channels[0].size(); ++i) {
        channels[0][i] = 0.3F * std::sin(0.05F * static_cast<float>(i));
    }
    return *session::document::AudioData::create(48'000, std::move(channels));
}

// One segment of a second with no text of its own, so the line "Hello there." is put together from
// the two tokens.
ml::transcribe::EngineSegment sentence() {
    return {0.0F,
            0,
            100,
            std::nullopt,
            {{1, " Hello", 0.9F, 0, 50, -1}, {1, " there.", 0.8F, 50, 100, -1}}};
}

// An editor with one spoken file open and a model source that waits for the
// test's go. The model list and folder come from the descriptor and a data
// folder of the test's own, where no model is installed.
struct Transcription : sound_app::editor::testing::ScratchDataHome,
                       sound_app::editor::testing::EditorFixture {
    std::shared_ptr<ScriptedBackend> engine = std::make_shared<ScriptedBackend>();
    std::promise<void> go;
    // Made from the promise above, so the two must stay in this order.
    std::shared_future<void> gone = go.get_future().share();
    std::optional<std::string> model_failure;
    // What the model source throws instead of answering, if anything.
    enum class Throws : std::uint8_t { Nothing, StandardError, OtherValue };
    Throws model_throws = Throws::Nothing;
    // The status read by finish_job before the delivery removes the job from the list; empty until
    // then.
    std::optional<sound_app::editor::JobStatus> final_status;

    Transcription() {
        services::set_app(services::APP_INFO);
        // A single prepared piece is enough, as two seconds of audio are never cut.
        engine->pieces = {{{sentence()}, "en"}};
        update([](Editor& editor, EditorContext& cx) {
            // The file starts with one marker at 48,000, one second in, which the tests see under
            // the name "m".
            editor.push_document(
                cx,
                sound_app::editor::OpenDocument(
                    sound_app::editor::testing::file_with_markers(spoken_audio(), {48'000}),
                    std::nullopt, "take", sound_app::editor::OpenDocument::standard_size_of()),
                sound_app::editor::OpenDocument::NO_TASK);
        });
    }

    void start() {
        update([this](Editor& editor, EditorContext& cx) {
            // The function passed here is the model source and runs on the worker. It reads the
            // fixture's fields only after the wait, so whatever a test sets before finish_job is
            // seen.
            ml::transcribe::start_job(
                editor, cx,
                [this](std::string_view, bool, const ml::transcribe::JobTexts&)
                    -> std::expected<std::shared_ptr<const ml::Transcriber>, std::string> {
                    gone.wait();
                    if (model_throws == Throws::StandardError) {
                        throw std::runtime_error("out of memory");
                    }
                    if (model_throws == Throws::OtherValue) {
                        throw 42;  // as a library that throws no std::exception would
                    }
                    if (model_failure) {
                        return std::unexpected(*model_failure);
                    }
                    return std::make_shared<const ml::Transcriber>(engine);
                });
        });
    }

    // Lets the worker go and runs the UI thread until the editor is idle.
    void finish_job() {
        // A promise can be set only once, so each fixture can finish a single job. The deadline
        // keeps a stuck worker from hanging the test run.
        go.set_value();
        const auto until = std::chrono::steady_clock::now() + 10s;
        // The worker ends its job before it answers; the delivery, which
        // runs on this thread, then lets the finished job go.
        while (std::holds_alternative<sound_app::editor::JobRunning>(
                   read().job_runner.jobs->snapshot().back().status) &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(1ms);
        }
        // Taken before the UI thread runs anything: the delivery empties the job list, and back()
        // would then have no element to return.
        final_status = read().job_runner.jobs->snapshot().back().status;
        while (read().transcription.model_id && std::chrono::steady_clock::now() < until) {
            app.run_until_parked();
            std::this_thread::sleep_for(1ms);
        }
        app.run_until_parked();
    }

    // The job's status when the worker ended it.
    sound_app::editor::JobStatus job_status() const { return final_status.value(); }

    std::vector<std::string> marker_names() const {
        std::vector<std::string> names;
        for (const auto& marker : *read().active_document()->history.audio_file()->markers) {
            names.push_back(marker->name);
        }
        return names;
    }

    bool toasted(const std::string& text) const {
        // Compares the whole log line, so a sticky toast does not pass for a plain one, nor the
        // other way round.
        return std::ranges::find(*log, "toast " + text) != log->end();
    }
    bool sticky_toasted(const std::string& text) const {
        return std::ranges::find(*log, "sticky toast " + text) != log->end();
    }
};

// A window for an action's handler to act in.
struct BlankView {
    // Draws nothing; it is there because a toast's action handler needs a window.
    fw::Div render(fw::Window&, fw::Context<BlankView>&) { return fw::div(); }
};

TEST(TranscriptionInEditor, ListeningShowsTheNearestWholePercent) {
    // Halves go up and anything past the end stays at 100. 0.005F is stored slightly below 0.005,
    // and the product with 100 reaches 0.5 only when rounded to float; in double it would stay
    // under and give 0.
    const std::pair<float, std::int32_t> cases[] = {
        {0.0F, 0}, {0.004F, 0}, {0.005F, 1}, {0.5F, 50}, {0.996F, 100}, {1.0F, 100}, {1.5F, 100},
    };
    for (const auto& [progress, percent] : cases) {
        EXPECT_EQ(ml::transcribe::listening_percent(progress), percent) << progress;
    }
}

TEST(TranscriptionInEditor, LinesBecomeMarkersInOneUndoStep) {
    Transcription t;
    t.start();
    // The model and the job are in place as soon as start returns, while the worker is still
    // waiting.
    EXPECT_EQ(t.read().transcription.model_id, "speech-small");
    EXPECT_EQ(t.read().job_runner.jobs->snapshot().back().title, "Write down the speech");
    t.finish_job();
    EXPECT_FALSE(t.read().transcription.model_id.has_value());
    // The new line starts at 0 and so comes before "m" at one second.
    EXPECT_EQ(t.marker_names(), (std::vector<std::string>{"Hello there.", "m"}));
    EXPECT_TRUE(t.toasted("Markers added for the speech."));
    EXPECT_EQ(t.job_status(), sound_app::editor::JobStatus(JobDone{}));
    EXPECT_TRUE(t.read().job_runner.jobs->snapshot().empty()) << "the finished job stayed";
    // "Copy the text" puts the new lines on the clipboard.
    const auto& toasts =
        static_cast<const sound_app::editor::testing::FakeToasts&>(*t.read().services.toasts);
    ASSERT_TRUE(toasts.last_action.has_value());
    EXPECT_EQ(*toasts.last_action->label, "Copy the text");
    auto window = t.app.open_window({100, 100}, fw::testing::builds_root<BlankView>());
    // The handler is run directly, as a click on the toast's button would do.
    window.update([&](auto&, fw::Window& w, auto&) { (*toasts.last_action->handler)(w, t.app); });
    // Only the new line is copied, not the marker that was there before.
    EXPECT_EQ(t.app.clipboard_text(), "Hello there.");
    t.update([](Editor& editor, EditorContext& cx) {
        editor.step_history(cx, Editor::HistoryMove::Undo);
    });
    // One undo takes back the added line and leaves the marker the file came with.
    EXPECT_EQ(t.marker_names(), (std::vector<std::string>{"m"}));
}

TEST(TranscriptionInEditor, AFileEditedMeanwhileIsLeftAlone) {
    Transcription t;
    t.start();
    t.update([](Editor& editor, EditorContext&) {
        auto* document = editor.active_document();
        session::document::Document state = document->history.current_state();
        // Emptying the markers makes the outcome plain: a result applied by mistake would show up
        // as a name in the list.
        std::get<session::document::File>(state.content).markers =
            session::SharedList<session::Marker>();
        (void)document->commit("Delete markers", std::move(state), document->selection,
                               editor.services.clock->now());
    });
    t.finish_job();
    // Still empty, so neither the new line nor the old marker came back.
    EXPECT_TRUE(t.marker_names().empty());
    EXPECT_TRUE(t.sticky_toasted("The file changed while this was working; nothing was applied."));
}

TEST(TranscriptionInEditor, FailuresAndCancelsEndTheJobWithTheirText) {
    {
        Transcription t;
        t.model_failure = "the model speech-small is not downloaded";
        t.start();
        t.finish_job();
        EXPECT_TRUE(t.sticky_toasted("the model speech-small is not downloaded"));
        // The same text goes to the job and to the toast. Failures are sticky, while the cancel
        // below gets a plain toast.
        EXPECT_EQ(t.job_status(), sound_app::editor::JobStatus(
                                      JobFailed{"the model speech-small is not downloaded"}));
        EXPECT_EQ(t.marker_names(), (std::vector<std::string>{"m"}));
    }
    {
        Transcription t;
        t.start();
        // Asked while the worker is still held at the model source, so the cancel is already there
        // when it goes on.
        t.read().job_runner.jobs->request_cancel(t.read().transcription.job_id);
        t.finish_job();
        EXPECT_TRUE(t.toasted("Writing down the speech stopped."));
        EXPECT_EQ(t.job_status(), sound_app::editor::JobStatus(JobCancelled{}));
    }
}

TEST(TranscriptionInEditor, AWorkerGoneWithoutAnAnswerIsToldAndFinishedJobsGo) {
    // The second kind throws an int, which a handler for std::exception does not catch. Both must
    // still clear the model, tell the user and let the job go.
    for (const auto thrown :
         {Transcription::Throws::StandardError, Transcription::Throws::OtherValue}) {
        SCOPED_TRACE(static_cast<int>(thrown));
        Transcription t;
        t.model_throws = thrown;
        t.start();
        t.finish_job();
        EXPECT_FALSE(t.read().transcription.model_id.has_value());
        EXPECT_TRUE(t.sticky_toasted("the job ended without a result"));
        EXPECT_TRUE(t.read().job_runner.jobs->snapshot().empty()) << "the finished job stayed";
    }
}

TEST(TranscriptionInEditor, TheSelectionIsTheOneTheJobStartedWith) {
    Transcription t;
    t.update([](Editor& editor, EditorContext&) {
        // This range is in place when the job starts, and it is the one expected back at the end.
        editor.active_document()->selection.start = 1000;
        editor.active_document()->selection.end = 90'000;
    });
    t.start();
    t.update([](Editor& editor, EditorContext&) {
        // Moving the selection is no edit of the file: the result is still applied, and the
        // earlier range replaces this one.
        editor.active_document()->selection.start = 5;
        editor.active_document()->selection.end = 5;
    });
    t.finish_job();
    const auto& selection = t.read().active_document()->selection;
    EXPECT_EQ(selection.start, 1000u);
    EXPECT_EQ(selection.end, 90'000u);
    // The marker from the file and the one for the new line.
    EXPECT_EQ(t.marker_names().size(), 2u);
}

TEST(TranscriptionInEditor, AFileClosedMeanwhileIsNotTold) {
    Transcription t;
    t.start();
    t.update([](Editor& editor, EditorContext& cx) { editor.close_document(cx, 0); });
    // Cleared after the close, so that only what the end of the job logs is checked.
    t.log->clear();
    t.finish_job();
    for (const std::string& line : *t.log) {
        // Looks for the bare word, which finds plain and sticky toasts alike.
        EXPECT_FALSE(line.find("toast") != std::string::npos) << line;
    }
    // The job's state is cleared even though its document is gone.
    EXPECT_FALSE(t.read().transcription.model_id.has_value());
}

// An engine that only ends when asked to: the close must be what ends it.
TEST(TranscriptionInEditor, ClosingTheFileCancelsItsJobWithoutAWord) {
    Transcription t;
    // Set before the worker is let go, since the engine is run only after that.
    t.engine->wait_for_abort = true;
    t.start();
    t.update([](Editor& editor, EditorContext& cx) { editor.close_document(cx, 0); });
    t.log->clear();
    t.finish_job();
    // Cancelled rather than done shows that the close reached the job; no test code asks for a
    // cancel here.
    EXPECT_EQ(t.job_status(), sound_app::editor::JobStatus(JobCancelled{}));
    EXPECT_FALSE(t.read().transcription.model_id.has_value());
    for (const std::string& line : *t.log) {
        EXPECT_FALSE(line.find("toast") != std::string::npos) << line;
    }
}

TEST(TranscriptionInEditor, ASecondStartWhileOneRunsDoesNothing) {
    Transcription t;
    t.start();
    t.start();
    // The first job is still held at the model source, so a second one would show up in the list
    // beside it.
    EXPECT_EQ(t.read().job_runner.jobs->snapshot().size(), 1U);
    // Lets the waiting worker end while the fixture it refers to is still alive.
    t.finish_job();
}

}  // namespace
