// "Write down the speech" through the real whisper.cpp engine on the tests'
// tiny model: a missing model asks the download question, the answer
// downloads it from a loopback server, and the transcription then resumes
// and adds its markers as one undo step.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/core/tests/file_fixture.hpp"
#include "app/services/app_info.hpp"
#include "app/speech/job_threads.hpp"
#include "app/speech/manager.hpp"
#include "app/speech/model_files.hpp"
#include "app/speech/testing/model_server.hpp"
#include "app/speech/testing/tiny_model.hpp"
#include "app/speech/transcription_editor.hpp"
#include "base/testing/environment/environment.hpp"
#include "base/tests/scratch_folder.hpp"
#include "framework/testing/test_app.hpp"
#include "framework/view/elements.hpp"
#include "sound/dsp/synth_voice.hpp"

namespace sound_app::editor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::testing_support::ScratchFolder;

// The threads of this process with that name (Linux keeps 15 bytes of it).
std::size_t threads_named(std::string_view name) {
    std::size_t count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        count += comm == name ? 1 : 0;
    }
    return count;
}

// The engine's threads inherit the job thread's name: more than one of them
// means the job is inside whisper.cpp.
constexpr std::string_view TRANSCRIBING_THREAD = "job: Write down";
constexpr std::string_view DOWNLOADING_THREAD = "job: download s";

struct BlankView {
    fw::Div render(fw::Window&, fw::Context<BlankView>&) { return fw::div(); }
};

// Opens a speech-like recording of that length, with one marker, and shows it.
void open_voice(Editor& editor, EditorContext& cx, std::string name, double seconds) {
    auto voice = dsp::synth_voice(seconds, 140.0F, 11);
    ASSERT_TRUE(voice.has_value());
    editor.push_document(
        cx,
        OpenDocument(session::document::Document(session::document::File{
                         session::document::AudioData::of(
                             std::make_shared<const audio::AudioBuffer>(std::move(*voice))),
                         session::into_shared(std::vector<session::Marker>{
                             {.name = "intro", .start = 0, .length = 0, .note = ""}})}),
                     std::nullopt, std::move(name), OpenDocument::standard_size_of()),
        OpenDocument::NO_TASK);
}

std::size_t markers_of(const OpenDocument& document) {
    return document.history.audio_file()->markers->size();
}

bool toasted_any(const editor::testing::Log& log, std::size_t from) {
    return std::ranges::any_of(std::ranges::subrange(log.begin() + from, log.end()),
                               [](const std::string& line) { return line.starts_with("toast"); });
}

// The one model list of this process (read once, from the file that
// VANTRO_MODEL_MANIFEST names): "speech-small", served on the loopback
// address, holding the tiny model.
struct SpeechSetup {
    ScratchFolder folder;
    base::testing_support::EnvironmentChanges environment;
    std::unique_ptr<speech_testing::ModelServer> server;
    fs::path served_model = folder / "served" / "speech-small" / "1" / "model.bin";
    ::ml::ModelList served_list;

    SpeechSetup() {
        services::set_app(services::APP_INFO);
        fs::create_directories(served_model.parent_path());
        speech_testing::write_file(
            served_model, speech_testing::tiny_model(speech_testing::tiny_parameters()).bytes);
        server = std::make_unique<speech_testing::ModelServer>(folder / "served",
                                                               folder / "served" / "requests.log");
        const auto sha = ::ml::sha256_of_file(served_model);
        const fs::path manifest = folder / "models.toml";
        std::ofstream(manifest) << fmt::format(
            R"(format = 1
base_url = "https://models.invalid/v1"

[[model]]
id = "speech-small"
name = "speech-small"
version = "1"
kind = "speech"
licence = "MIT"
weights_licence = "MIT"
project = ""
source = ""

[[model.file]]
name = "model.bin"
size = {}
sha256 = "{}"
)",
            fs::file_size(served_model), sha ? *sha : "");
        environment.set("VANTRO_MODEL_MANIFEST", manifest);
        // The worker finds the installed files through the process's list;
        // the download comes from the loopback server, which only a list of
        // the manager's own may name.
        served_list = ::ml::ModelList::builtin();
        served_list.base_url = fmt::format("http://127.0.0.1:{}/files", server->port());
    }
};

SpeechSetup& speech() {
    static SpeechSetup setup;
    return setup;
}

// Each test has a data home of its own, where no model is installed until
// it downloads one.
struct Transcribing : editor::testing::ScratchDataHome, editor::testing::EditorFixture {
    fw::testing::TestWindow<BlankView> window =
        app.open_window({200, 100}, fw::testing::builds_root<BlankView>());

    Transcribing() {
        auto& models = ml::models::Models::global(app);
        models.loopback_http = ::ml::http::LoopbackHttp::Allowed;
        models.list = &speech().served_list;
        update([](Editor& editor, EditorContext& cx) { open_voice(editor, cx, "talk", 3.0); });
    }

    // A second document, opened and then put behind the first, which stays
    // the one transcribed.
    void open_another_behind() {
        update([](Editor& editor, EditorContext& cx) {
            open_voice(editor, cx, "other", 3.0);
            editor.activate_document(cx, 0);
        });
    }

    void transcribe() {
        update(
            [](Editor& editor, EditorContext& cx) { ml::transcribe::on_transcribe(editor, cx); });
        app.run_until_parked();
    }

    // Runs the UI thread until `done` holds, or fails after a minute.
    template <class F>
    bool run_until(F done) {
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (!done() && std::chrono::steady_clock::now() < until) {
            app.run_until_parked();
            std::this_thread::sleep_for(2ms);
        }
        app.run_until_parked();
        return done();
    }

    // Answers the question with "Download" and runs until the transcription
    // that follows has started.
    bool start_after_download() {
        transcribe();
        app.prompts().expect_question().answer(0);
        return run_until([&] { return read().transcription.model_id.has_value(); });
    }

    std::size_t markers() const { return markers_of(*read().active_document()); }
    std::size_t steps() const { return read().active_document()->history.steps().size(); }
};

TEST(Transcription, CancellingTheQuestionStartsNothingAndTheNextCommandAsksAgain) {
    ASSERT_GT(speech().server->port(), 0);
    Transcribing t;
    ASSERT_FALSE(ml::models::is_installed(t.app, "speech-small"));
    t.transcribe();
    t.app.prompts().expect_question().answer(1);
    t.app.run_until_parked();
    EXPECT_FALSE(t.read().transcription.model_id.has_value());
    EXPECT_TRUE(ml::models::Models::global(t.app).waiters["speech-small"].empty());
    t.transcribe();
    t.app.prompts().expect_question().dismiss();
    t.app.run_until_parked();
    EXPECT_FALSE(t.read().transcription.model_id.has_value());
    EXPECT_EQ(t.markers(), 1u);
}

TEST(Transcription, AMissingModelIsAskedForDownloadedAndTheMarkersComeInOneStep) {
    ASSERT_GT(speech().server->port(), 0) << "the model server did not start";
    Transcribing t;
    const std::size_t steps_before = t.steps();
    const auto& list = ml::models::Models::global(t.app).model_list();
    ASSERT_NE(::ml::find_model(list, "speech-small"), nullptr);
    ASSERT_TRUE(list.is_usable_here(*::ml::find_model(list, "speech-small")));
    ASSERT_TRUE(t.app.active_window().has_value());
    t.transcribe();
    // The question, once, however often the command is given meanwhile.
    t.transcribe();
    auto& question = t.app.prompts().expect_question();
    EXPECT_EQ(t.app.prompts().pending(), 1u);
    ASSERT_GE(question.question().answers.size(), 2u);
    EXPECT_EQ(question.question().answers[0], "Download");
    EXPECT_EQ(question.question().answers[1], "Cancel");
    EXPECT_FALSE(t.read().transcription.model_id.has_value());
    question.answer(0);

    ASSERT_TRUE(t.run_until([&] { return ml::models::is_installed(t.app, "speech-small"); }))
        << "the model never arrived";
    ASSERT_TRUE(t.run_until([&] {
        return t.read().transcription.model_id.has_value() || t.markers() > 1;
    })) << "the transcription did not resume";
    ASSERT_TRUE(t.run_until([&] { return !t.read().transcription.model_id.has_value(); }))
        << "the transcription did not end";
    ASSERT_GT(t.markers(), 1u) << ::testing::PrintToString(*t.log);
    EXPECT_EQ(t.steps(), steps_before + 1);
    EXPECT_NE(std::ranges::find(*t.log, "toast Markers added for the speech."), t.log->end());

    t.update([](Editor& editor, EditorContext& cx) {
        editor.step_history(cx, Editor::HistoryMove::Undo);
    });
    EXPECT_EQ(t.markers(), 1u);
}

// The job notices have one receiving task at a time: what followed the
// first job's progress must not be in the second one's way.
TEST(Transcription, ASecondTranscriptionAfterTheFirstAddsItsMarkersToo) {
    ASSERT_GT(speech().server->port(), 0);
    Transcribing t;
    ASSERT_TRUE(t.start_after_download()) << "the transcription did not start";
    ASSERT_TRUE(t.run_until([&] { return !t.read().transcription.model_id.has_value(); }));
    const std::size_t first_markers = t.markers();
    ASSERT_GT(first_markers, 1u);
    t.transcribe();
    ASSERT_TRUE(t.read().transcription.model_id.has_value());
    ASSERT_TRUE(t.run_until([&] { return !t.read().transcription.model_id.has_value(); }));
    EXPECT_GT(t.markers(), first_markers) << ::testing::PrintToString(*t.log);
}

TEST(Transcription, QuittingWhileTheSpeechIsWrittenDownStopsTheJobBeforeTheAppIsGone) {
    ASSERT_GT(speech().server->port(), 0);
    auto t = std::make_unique<Transcribing>();
    ASSERT_TRUE(t->start_after_download()) << "the transcription did not start";
    ASSERT_TRUE(t->run_until([] { return threads_named(TRANSCRIBING_THREAD) > 1; }));
    t.reset();
    // On a loaded machine one step of the engine can outlast the app's wait:
    // the job is then counted as left running, and ends on its own.
    EXPECT_TRUE(threads_named(TRANSCRIBING_THREAD) == 0 ||
                ml::models::JobThreads::left_running() == 1)
        << "the job outlived the app uncounted";
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (threads_named(TRANSCRIBING_THREAD) > 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(threads_named(TRANSCRIBING_THREAD), 0u) << "the job never ended";
    EXPECT_EQ(ml::models::JobThreads::left_running(), 0u);
}

// The app's end waits only so long; a job inside one long step of the engine
// (a whole window's encoding, which it does not break off) is left running,
// here at once. The program's end must not tear the libraries down under it.
TEST(TranscriptionDeathTest, QuittingBeforeTheJobStopsEndsTheProgramCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto t = std::make_unique<Transcribing>();
            t->app.set_global(ml::models::JobThreads(0ms));
            if (!t->start_after_download() ||
                !t->run_until([] { return threads_named(TRANSCRIBING_THREAD) > 1; })) {
                std::_Exit(3);
            }
            t.reset();
            if (ml::models::JobThreads::left_running() != 1) {
                std::_Exit(4);
            }
            ml::models::end_process(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Transcription, ClosingTheDocumentWhileTheSpeechIsWrittenDownEndsTheJobSilently) {
    ASSERT_GT(speech().server->port(), 0);
    Transcribing t;
    ASSERT_TRUE(t.start_after_download()) << "the transcription did not start";
    ASSERT_TRUE(t.run_until([] { return threads_named(TRANSCRIBING_THREAD) > 1; }));
    const std::size_t told_before = t.log->size();
    t.update([](Editor& editor, EditorContext& cx) { editor.close_document(cx, 0); });
    ASSERT_TRUE(t.run_until([&] { return !t.read().transcription.model_id.has_value(); }));
    EXPECT_TRUE(t.read().job_runner.jobs->snapshot().empty());
    EXPECT_FALSE(toasted_any(*t.log, told_before)) << ::testing::PrintToString(*t.log);
    EXPECT_TRUE(t.run_until([] { return threads_named(TRANSCRIBING_THREAD) == 0; }));
}

TEST(Transcription, QuittingWhileTheModelDownloadsStopsTheDownloadBeforeTheAppIsGone) {
    ASSERT_GT(speech().server->port(), 0);
    auto t = std::make_unique<Transcribing>();
    // Served slowly, from a list that goes with the app, as a test's may.
    auto slow_list = std::make_unique<::ml::ModelList>(speech().served_list);
    slow_list->base_url = fmt::format("http://127.0.0.1:{}/slow", speech().server->port());
    ml::models::Models::global(t->app).list = slow_list.get();
    t->transcribe();
    t->app.prompts().expect_question().answer(0);
    ASSERT_TRUE(t->run_until([] { return threads_named(DOWNLOADING_THREAD) == 1; }))
        << "the download did not start";
    t.reset();
    slow_list.reset();
    EXPECT_EQ(threads_named(DOWNLOADING_THREAD), 0u) << "the download outlived the app";
}

// The job's end as its worker sets it, which needs no turn of the UI thread;
// none after a minute.
std::optional<JobSnapshot> job_end(const Editor& editor, std::uint64_t job_id) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until) {
        for (const JobSnapshot& job : editor.job_runner.jobs->snapshot()) {
            if (job.id == job_id && !std::holds_alternative<JobRunning>(job.status)) {
                return job;
            }
        }
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

// The engine does not break off the encoding of a 30 s window, which on a
// loaded machine takes seconds. The bound is three times the whole of a
// one-window recording's run (the model's load included), measured here
// first; the ten minutes' twenty windows would take several times longer.
TEST(Transcription, ClosingTheDocumentStopsItsSpeechJobAtOnceAndSilently) {
    ASSERT_GT(speech().server->port(), 0);
    Transcribing t;
    ASSERT_TRUE(t.start_after_download()) << "the transcription did not start";
    const auto talk_started = std::chrono::steady_clock::now();
    ASSERT_TRUE(t.run_until([&] { return !t.read().transcription.model_id.has_value(); }));
    const auto bound = 3 * (std::chrono::steady_clock::now() - talk_started);
    t.update([](Editor& editor, EditorContext& cx) { open_voice(editor, cx, "lecture", 600.0); });
    t.transcribe();
    ASSERT_TRUE(t.read().transcription.model_id.has_value());
    const std::uint64_t lecture = t.read().transcription.job_id;
    ASSERT_TRUE(t.run_until([&] {
        return t.read().job_runner.jobs->snapshot().back().progress > 0.0F;
    })) << "the lecture's job never got into the engine";
    const std::size_t told_before = t.log->size();

    const auto closed_at = std::chrono::steady_clock::now();
    t.update([](Editor& editor, EditorContext& cx) { editor.close_document(cx, 1); });
    const std::optional<JobSnapshot> ended = job_end(t.read(), lecture);
    const auto stopped_after = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - closed_at);
    ASSERT_TRUE(ended.has_value()) << "the closed document's job ran on";
    EXPECT_EQ(ended->status, JobStatus(JobCancelled{}));
    EXPECT_LT(ended->progress, 0.5F) << "the job went through most of the recording";
    EXPECT_LT(stopped_after.count(),
              std::chrono::duration_cast<std::chrono::milliseconds>(bound).count());

    ASSERT_TRUE(t.run_until([&] { return !t.read().transcription.model_id.has_value(); }));
    EXPECT_FALSE(toasted_any(*t.log, told_before)) << ::testing::PrintToString(*t.log);
    EXPECT_TRUE(t.read().job_runner.jobs->snapshot().empty());
    EXPECT_TRUE(t.run_until([] { return threads_named(TRANSCRIBING_THREAD) == 0; }));
}

TEST(Transcription, ClosingAnotherDocumentLetsTheSpeechJobEndWithItsMarkers) {
    ASSERT_GT(speech().server->port(), 0);
    Transcribing t;
    t.open_another_behind();
    ASSERT_TRUE(t.start_after_download()) << "the transcription did not start";
    ASSERT_TRUE(t.run_until([] { return threads_named(TRANSCRIBING_THREAD) > 1; }));
    t.update([](Editor& editor, EditorContext& cx) { editor.close_document(cx, 1); });
    ASSERT_TRUE(t.run_until([&] { return !t.read().transcription.model_id.has_value(); }));
    EXPECT_GT(t.markers(), 1u) << ::testing::PrintToString(*t.log);
    EXPECT_NE(std::ranges::find(*t.log, "toast Markers added for the speech."), t.log->end());
}

// The model serves every document and the user agreed to fetch it, so the
// download goes on; what waited for it on the closed document does not
// start, neither there nor on the document shown instead.
TEST(Transcription, ClosingTheDocumentWhileItsModelDownloadsKeepsTheDownloadAndStartsNothing) {
    ASSERT_GT(speech().server->port(), 0);
    Transcribing t;
    t.open_another_behind();
    t.transcribe();
    t.app.prompts().expect_question().answer(0);
    t.app.run_until_parked();
    // The download's end reaches the app only through this thread.
    ASSERT_TRUE(ml::models::Models::global(t.app).downloads.contains("speech-small"))
        << "the download did not start";
    t.update([](Editor& editor, EditorContext& cx) { editor.close_document(cx, 0); });

    ASSERT_TRUE(t.run_until([&] { return ml::models::is_installed(t.app, "speech-small"); }))
        << "closing the document stopped the download";
    ASSERT_TRUE(t.run_until(
        [&] { return !ml::models::Models::global(t.app).downloads.contains("speech-small"); }));
    EXPECT_FALSE(t.read().transcription.model_id.has_value());
    EXPECT_TRUE(t.read().job_runner.jobs->snapshot().empty());
    EXPECT_EQ(t.markers(), 1u);
}

}  // namespace
}  // namespace sound_app::editor
