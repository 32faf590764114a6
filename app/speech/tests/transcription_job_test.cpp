/*
 * Checks the transcription job from audio to markers, along with the helpers that cut marker
 * names, pick a model and read the graphics card setting. The job tests build a Job around a
 * generated tone, pass it to run_job with a progress object and a model source, and look at which
 * outcome comes back. Fixture links the two ends: its model source wraps the scripted engine the
 * test still holds, so a test can set the engine's answers first and inspect it afterwards. The
 * remaining tests call their helper directly with tables of input and expected result.
 */
#include "app/speech/transcription_job.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "app/speech/tests/scripted_backend.hpp"

namespace {

namespace fs = std::filesystem;
using ml::transcribe::EngineSegment;
using ml::transcribe::EngineToken;
using speech_testing::ScriptedBackend;

// The cancel answer is a flag the test sets before the run. Reports are dropped, so with the
// default false nothing here can end a job early.
struct Asked : ml::Progress {
    bool cancelled = false;
    void report(float) override {}
    bool is_cancelled() override { return cancelled; }
};

// One channel pair at 48 kHz with a tone in every second.
std::shared_ptr<const audio::AudioBuffer> tone_audio(double seconds, float level = 0.3F) {
    // Frames per channel: 3.0 seconds give 144,000 and 1.0 second gives 48,000.
    const auto frames = static_cast<std::size_t>(seconds * 48'000);
    std::vector<float> left(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = level * std::sin(0.05F * static_cast<float>(i));
    }
    // The copy must come before left is moved into the buffer below; both channels then hold the
    // same samples.
    std::vector<float> right = left;
    return std::make_shared<const audio::AudioBuffer>(
        *audio::AudioBuffer::create(48'000, {std::move(left), std::move(right)}));
}

// Needs at least one word, because the segment takes its start from the first token and its end
// from the last. Times are in hundredths of a second: 150 stands for 1.5 seconds.
EngineSegment spoken(std::vector<std::pair<std::string, std::pair<int, int>>> words) {
    EngineSegment segment;
    for (auto& [text, times] : words) {
        // The leading space separates words when tokens are joined: " Hello" and " there." are
        // expected to come out as "Hello there.", without the space at the front.
        segment.tokens.push_back({1, " " + text, 0.9F, times.first, times.second, -1});
    }
    segment.start = segment.tokens.front().start;
    segment.end = segment.tokens.back().end;
    return segment;
}

struct Fixture {
    std::shared_ptr<ScriptedBackend> engine = std::make_shared<ScriptedBackend>();
    int models_asked = 0;
    // The returned source captures this, so the Fixture has to outlive every use of it. Calls are
    // counted, which lets a test tell whether a job got as far as asking for a model.
    ml::transcribe::ModelSource models() {
        return [this](std::string_view, bool, const ml::transcribe::JobTexts&)
                   -> std::expected<std::shared_ptr<const ml::Transcriber>, std::string> {
            ++models_asked;
            return std::make_shared<const ml::Transcriber>(engine);
        };
    }
};

TEST(TranscriptionJob, LinesBecomeMarkersBesideTheOnesTheDocumentHad) {
    Fixture f;
    f.engine->pieces = {
        {{spoken({{"Hello", {0, 50}}, {"there.", {50, 100}}}), spoken({{"Again", {150, 200}}})},
         "en"}};
    ml::transcribe::Job job;
    job.audio = tone_audio(3.0);
    // Given out of order on purpose: the result is expected sorted by start, with "early" at 0
    // first and "late" at 96,000 last, and the spoken lines between them.
    job.markers =
        session::into_shared<session::Marker>({{"late", 96'000, 0, ""}, {"early", 0, 10, ""}});
    job.selection_start = job.selection_end = 4'800;  // empty: the whole file
    Asked progress;
    const auto outcome = ml::transcribe::run_job(job, progress, f.models());
    ASSERT_TRUE(std::holds_alternative<ml::transcribe::Done>(outcome));
    const auto& done = std::get<ml::transcribe::Done>(outcome);
    EXPECT_EQ(done.text, "Hello there.\nAgain");
    ASSERT_EQ(done.markers->size(), 4U);
    EXPECT_EQ((*done.markers)[0]->name, "early");
    EXPECT_EQ((*done.markers)[1]->name, "Hello there.");
    EXPECT_EQ((*done.markers)[1]->note, "Hello there.");
    EXPECT_EQ((*done.markers)[2]->name, "Again");
    // "Again" starts at 150 hundredths, and 1.5 seconds at 48,000 frames per second is frame
    // 72,000.
    EXPECT_GE((*done.markers)[2]->start, 72'000U);
    EXPECT_EQ((*done.markers)[3]->name, "late");
    // Three seconds are 144,000 frames in the file but 48,000 samples at 16 kHz, the rate whisper
    // works at. The single entry means the audio went over in one piece.
    EXPECT_EQ(f.engine->lengths_asked, (std::vector<std::size_t>{48'000}));
}

TEST(TranscriptionJob, FailuresEndWithTheirTextAndACancelWins) {
    struct Case {
        const char* name;
        std::uint64_t start;
        std::uint64_t end;
        float level;
        bool model_fails;
        bool engine_empty;
        bool cancel_before;
        std::optional<std::string> failed;  // none: Cancelled
        // 0 shows that the job ended before it looked for a model; 1 shows that it got that far
        // and failed later or right there.
        int models_asked;
    };
    const std::vector<Case> cases{
        {"selection beyond the audio", 500'000, 600'000, 0.3F, false, false, false,
         "No speech was heard.", 0},
        {"silence", 0, 0, 0.00005F, false, false, false, "No speech was heard.", 0},
        {"no model", 0, 0, 0.3F, true, false, false, "the model speech-small is not downloaded", 1},
        {"no segment", 0, 0, 0.3F, false, true, false, "No speech was heard.", 1},
        {"cancelled first", 0, 0, 0.3F, false, false, true, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Fixture for each case, so that models_asked starts from 0.
        Fixture f;
        ml::transcribe::Job job;
        job.audio = tone_audio(1.0, c.level);
        job.selection_start = c.start;
        job.selection_end = c.end;
        Asked progress;
        progress.cancelled = c.cancel_before;
        // The failing source has to count its call too, or the "no model" case could not be told
        // from a job that stopped earlier.
        ml::transcribe::ModelSource models =
            c.model_fails
                ? ml::transcribe::ModelSource(
                      [&](std::string_view, bool, const auto&)
                          -> std::expected<std::shared_ptr<const ml::Transcriber>, std::string> {
                          ++f.models_asked;
                          return std::unexpected(
                              ml::Error::not_installed("speech-small").display());
                      })
                : f.models();
        const auto outcome = ml::transcribe::run_job(job, progress, models);
        if (c.failed) {
            ASSERT_TRUE(std::holds_alternative<ml::transcribe::Failed>(outcome));
            EXPECT_EQ(std::get<ml::transcribe::Failed>(outcome).text, *c.failed);
        } else {
            EXPECT_TRUE(std::holds_alternative<ml::transcribe::Cancelled>(outcome));
        }
        EXPECT_EQ(f.models_asked, c.models_asked);
    }
}

TEST(TranscriptionJob, AnEngineFailureIsToldInTheJobSentence) {
    Fixture f;
    f.engine->wait_for_abort = true;
    ml::transcribe::Job job;
    job.audio = tone_audio(1.0);
    // Turns to cancelled only at the first report, so the job is already under way. It must report
    // at least once and ask again afterwards to end as Cancelled.
    struct CancelOnReport : ml::Progress {
        bool asked = false;
        void report(float) override { asked = true; }
        bool is_cancelled() override { return asked; }
    } progress;
    EXPECT_TRUE(std::holds_alternative<ml::transcribe::Cancelled>(
        ml::transcribe::run_job(job, progress, f.models())));

    struct Failing : ml::transcribe::SpeechBackend {
        std::expected<std::unique_ptr<ml::transcribe::DecodingState>, std::string> new_state()
            override {
            return std::unexpected("no memory");
        }
        std::int32_t end_of_text_token() const override { return 0; }
    };
    // Not cancelled at any point, so the outcome can come only from the engine's error.
    Asked never;
    const auto outcome = ml::transcribe::run_job(
        job, never,
        [](std::string_view, bool,
           const auto&) -> std::expected<std::shared_ptr<const ml::Transcriber>, std::string> {
            return std::make_shared<const ml::Transcriber>(std::make_shared<Failing>());
        });
    ASSERT_TRUE(std::holds_alternative<ml::transcribe::Failed>(outcome));
    // Each layer puts its own words in front, and the engine's "no memory" stays readable at the
    // end.
    EXPECT_EQ(std::get<ml::transcribe::Failed>(outcome).text,
              "Speech to text did not work: the model could not run: whisper state: no memory");
}

TEST(LineMarkers, NamesAreCutAt48CharactersAndTimesHeldInTheRange) {
    const std::string line_48(48, 'a');
    // One character over the limit: the name becomes the 48 b's and an ellipsis, while the note
    // keeps the whole line.
    const std::string line_49 = std::string(48, 'b') + "c";
    const std::vector<ml::transcribe::CaptionLine> lines{
        {line_48, 1.0, 2.0, 1},
        {line_49, 2.0, 1.5, 1},  // ends before it starts
        {"late", 9.0, 20.0, 1},  // past the range end
        {"neg", -5.0, -1.0, 1},
    };
    // The range runs from frame 1,000 to 9,000 at 1,000 frames per second. A line at 1.0 second
    // lands on 1,000 + 1,000 = 2,000; one at 9.0 seconds would be 10,000 and is held at 9,000 with
    // length 0.
    const auto markers = ml::transcribe::line_markers(lines, 1'000, 9'000, 1'000);
    ASSERT_EQ(markers.size(), 4U);
    EXPECT_EQ(markers[0], (session::Marker{line_48, 2'000, 1'000, line_48}));
    EXPECT_EQ(markers[1], (session::Marker{std::string(48, 'b') + "\u2026", 3'000, 0, line_49}));
    EXPECT_EQ(markers[2], (session::Marker{"late", 9'000, 0, "late"}));
    EXPECT_EQ(markers[3], (session::Marker{"neg", 1'000, 0, "neg"}));
}

TEST(ModelChoice, TheBestInstalledModelElseTheSmallOne) {
    using Installed = std::vector<std::string_view>;
    // With nothing installed the small model is still named. When both are there, small is
    // preferred to base, and best to base.
    const std::vector<std::pair<Installed, std::string_view>> cases{
        {{}, "speech-small"},
        {{"speech-base"}, "speech-base"},
        {{"speech-base", "speech-small"}, "speech-small"},
        {{"speech-base", "speech-best"}, "speech-best"},
    };
    for (const auto& [installed, chosen] : cases) {
        EXPECT_EQ(ml::transcribe::choose_model([&](std::string_view id) {
                      return std::ranges::find(installed, id) != installed.end();
                  }),
                  chosen);
    }
}

TEST(GraphicsCardChoice, OnlyABooleanGpuMemberSaysNo) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path folder =
        fs::temp_directory_path() / ("gpu-choice-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Well-formed JSON, but nested so deeply that the whole file is expected to be refused; the
    // false in front of it then does not count.
    const std::string deep = std::string(129, '[') + std::string(129, ']');
    const std::vector<std::pair<std::optional<std::string>, bool>> cases{
        {std::nullopt, true},
        {"{\"gpu\": false}", false},
        {"{\"gpu\": false}  \n", false},
        {"{\"gpu\": true}", true},
        {"{\"gpu\": 0}", true},
        {"{\"other\": false}", true},
        {"[false]", true},
        {"{\"gpu\": false", true},
        {"{\"gpu\": false, \"x\": " + deep + "}", true},
    };
    for (const auto& [text, choice] : cases) {
        // Clears the previous case's file, so that the case without text really runs with no file.
        // Removing a missing file is not an error.
        fs::remove(folder / "settings.json");
        if (text) {
            // The temporary stream closes at the end of this statement, so the text is on disk
            // before the choice is read.
            std::ofstream(folder / "settings.json") << *text;
        }
        EXPECT_EQ(ml::transcribe::graphics_card_choice(folder), choice) << text.value_or("(none)");
    }
    EXPECT_TRUE(ml::transcribe::graphics_card_choice(std::nullopt));
    fs::remove_all(folder);
}

}  // namespace
