/*
 * Checks the path from samples to transcript: the input check, the cut into pieces, the engine's
 * run on each piece, and the turning of its tokens into timed words and segments. The helpers for
 * cutting, collecting and moving boundaries are tested directly; the whole path runs through
 * Transcriber with a ScriptedBackend that returns prepared pieces and notes the language of each
 * run. Samples count at 16,000 a second, engine times in hundredths of a second, and finished
 * times in seconds. Recorded stands in for the caller, gathering progress and deciding when to
 * cancel.
 */
#include "app/speech/transcribe.hpp"

#include "app/speech/tests/scripted_backend.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

using ml::transcribe::EnginePiece;
using ml::transcribe::EngineSegment;
using ml::transcribe::EngineToken;
using ml::transcribe::Piece;

using speech_testing::END_OF_TEXT;
using speech_testing::ScriptedBackend;

// Keeps each reported fraction and hands itself to the cancel function, so a test can cancel by
// what has been reported so far. By default nothing is cancelled.
struct Recorded : ml::Progress {
    std::vector<float> reports;
    std::function<bool(const Recorded&)> cancel = [](const Recorded&) { return false; };
    void report(float fraction) override { reports.push_back(fraction); }
    bool is_cancelled() override { return cancel(*this); }
};

// Builds a token with no aligned time: the -1 makes its start and end count. The default id 1
// marks ordinary text, while ids from END_OF_TEXT upward are special tokens and yield no word.
EngineToken token(std::string text, std::int64_t start, std::int64_t end, float p = 0.5F,
                  std::int32_t id = 1) {
    return {id, std::move(text), p, start, end, -1};
}

std::vector<std::string> word_texts(const ml::transcribe::Segment& segment) {
    std::vector<std::string> texts;
    for (const auto& word : segment.words) {
        texts.push_back(word.text);
    }
    return texts;
}

TEST(Pieces, LongRecordingsAreCutAtTheQuietestTenthOfASecond) {
    std::vector<float> samples(1'600'000, 0.5F);
    // Exactly 100 s still fits in one piece; one sample more forces a cut.
    EXPECT_EQ(ml::transcribe::cut_into_pieces(samples), (std::vector<Piece>{{0, 1'600'000}}));

    samples.push_back(0.5F);  // 1,600,001: two pieces
    // A quiet frame at 85 s: the cut lands in its middle.
    std::fill_n(samples.begin() + 1'360'000, 1'600, 0.0F);
    EXPECT_EQ(ml::transcribe::cut_into_pieces(samples),
              (std::vector<Piece>{{0, 1'360'800}, {1'360'800, 1'600'001}}));

    // Silence over the whole window: the first frame wins the tie.
    std::vector<float> silence(3'000'000, 0.0F);
    // The search starts 80 s into a piece, at sample 1,280,000, and the cut falls 800 samples
    // later, in the middle of the 1,600-sample frame. The second piece repeats this from its own
    // start: 1,280,800 + 1,280,800 = 2,561,600. The 438,400 samples left are short enough to stay
    // whole.
    const auto pieces = ml::transcribe::cut_into_pieces(silence);
    ASSERT_EQ(pieces.size(), 3U);
    EXPECT_EQ(pieces[0], (Piece{0, 1'280'800}));
    EXPECT_EQ(pieces[1], (Piece{1'280'800, 2'561'600}));
    EXPECT_EQ(pieces[2], (Piece{2'561'600, 3'000'000}));
}

TEST(Transcribe, InputIsCheckedBeforeAnythingRuns) {
    ScriptedBackend engine;
    // The engine lives on the stack, so the deleter does nothing. The transcriber is declared
    // after it and therefore goes first.
    ml::Transcriber transcriber(std::shared_ptr<ScriptedBackend>(&engine, [](auto*) {}));
    Recorded progress;
    const std::vector<float> nan_inside{0.1F, std::nanf(""), 0.2F};
    const std::vector<float> infinite{std::numeric_limits<float>::infinity()};
    const std::vector<float> fine(160, 0.1F);
    using Kind = ml::Error::Kind;
    // The samples are a view, so the vectors above must outlive the cases.
    struct Case {
        std::span<const float> samples;
        std::optional<std::string> language;
        std::string text;
    };
    const std::vector<Case> cases{
        {{}, std::nullopt, "no audio"},
        {nan_inside, std::nullopt, "the audio holds samples that are not numbers"},
        {infinite, std::nullopt, "the audio holds samples that are not numbers"},
        {fine, "EN", "unknown language EN"},
        {fine, "eng", "unknown language eng"},
        {fine, "", "unknown language "},
    };
    for (const Case& c : cases) {
        auto result = transcriber.transcribe(c.samples, c.language, progress);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), (ml::Error{Kind::Input, c.text}));
    }
    // No run was started, so each refusal came before the engine was asked for anything.
    EXPECT_TRUE(engine.languages_asked.empty());
}

TEST(Transcribe, SixHoursAreAcceptedAndOneSampleMoreIsRefusedUnread) {
    // Reserved, never touched: the length check must refuse without reading.
    const std::size_t bytes = (ml::transcribe::LONGEST_INPUT + 1) * sizeof(float);
    // PROT_NONE makes any read of these pages crash the test, which proves the check looks at the
    // length alone. MAP_NORESERVE keeps the large range from claiming memory or swap.
    void* memory =
        ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    ScriptedBackend engine;
    ml::Transcriber transcriber(std::shared_ptr<ScriptedBackend>(&engine, [](auto*) {}));
    Recorded progress;
    auto result = transcriber.transcribe(
        std::span(static_cast<const float*>(memory), ml::transcribe::LONGEST_INPUT + 1),
        std::nullopt, progress);
    ::munmap(memory, bytes);
    // Checked after the unmapping, because a failed ASSERT leaves the function at once.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, "the recording is longer than six hours");
}

TEST(Segments, TokensBecomeWordsByTheirLeadingSpaceAndPunctuation) {
    EngineSegment segment{
        0.1F,
        0,
        200,
        std::nullopt,
        {token(" Hello", 0, 40, 0.9F), token(" ,", 40, 45, 0.5F), token("world", 45, 90, 0.4F),
         token(" .", 90, 95, 0.2F), token("   ", 95, 96), token(" again", 100, 150, 0.8F),
         token("[_TT_5]", 150, 150, 1.0F, END_OF_TEXT + 3)}};
    // A leading space starts a new word, except before punctuation: " ," and " ." join the word in
    // front, as does "world", which has no space. The blank token and the special one add nothing.
    const auto segments = ml::transcribe::collect_segments({{segment}, "en"}, END_OF_TEXT, 10.0);
    ASSERT_EQ(segments.size(), 1U);
    EXPECT_EQ(word_texts(segments[0]), (std::vector<std::string>{"Hello,world.", "again"}));
    EXPECT_EQ(segments[0].text, "Hello,world. again");
    EXPECT_DOUBLE_EQ(segments[0].words[0].start, 10.0);
    // The word ends with its last token, 10 + 0.95; the blank token up to 0.96 does not stretch
    // it.
    EXPECT_DOUBLE_EQ(segments[0].words[0].end, 10.95);
    // The plain mean over the word's four tokens, punctuation included: 2.0 / 4 = 0.5.
    EXPECT_FLOAT_EQ(segments[0].words[0].probability, (0.9F + 0.5F + 0.4F + 0.2F) / 4);
    EXPECT_DOUBLE_EQ(segments[0].start, 10.0);
    // The segment keeps the engine's own end, 10 + 2.0, although its last word is over at 11.5.
    EXPECT_DOUBLE_EQ(segments[0].end, 12.0);
}

TEST(Segments, NoSpeechAndWordlessSegmentsAreDropped) {
    // A no-speech value of 0.81 drops the segment, while exactly 0.8 keeps it, with its text
    // trimmed. The last two have text of their own but no word left: END_OF_TEXT itself already
    // counts as special, and a blank token makes no word.
    const EnginePiece piece{
        {
            {0.81F, 0, 100, "loud noise", {token(" noise", 0, 100)}},
            {0.8F, 100, 200, " kept ", {token(" kept", 100, 200)}},
            {0.0F, 200, 300, "special", {token("<|x|>", 200, 300, 1, END_OF_TEXT)}},
            {0.0F, 300, 400, "blank", {token("  ", 300, 400)}},
        },
        ""};
    const auto segments = ml::transcribe::collect_segments(piece, END_OF_TEXT, 0.0);
    ASSERT_EQ(segments.size(), 1U);
    EXPECT_EQ(segments[0].text, "kept");
}

TEST(Segments, AlignedTimesMakeTokensFollowEachOtherAtMostASecondLong) {
    EngineSegment segment{0.0F, 100, 500, "a b", {token(" a", 100, 300), token(" b", 300, 500)}};
    segment.tokens[0].aligned = 350;  // 3.5 s: 2.5 s after the segment start
    segment.tokens[1].aligned = 340;  // before the previous end: held there
    // An aligned time is where a token ends; the plain start and end are then ignored. A token
    // starts where the one before ended, or at the segment start, but no more than a second before
    // its own end: the first runs from 2.5 to 3.5, not from 1.0. The second is left with no
    // length.
    const auto segments = ml::transcribe::collect_segments({{segment}, ""}, END_OF_TEXT, 0.0);
    ASSERT_EQ(segments.size(), 1U);
    EXPECT_DOUBLE_EQ(segments[0].words[0].start, 2.5);
    EXPECT_DOUBLE_EQ(segments[0].words[0].end, 3.5);
    EXPECT_DOUBLE_EQ(segments[0].words[1].start, 3.5);
    EXPECT_DOUBLE_EQ(segments[0].words[1].end, 3.5);
}

TEST(Boundaries, WordsMoveOntoLoudFramesAndSilenceMovesNothing) {
    // 0.5 s of silence, 0.5 s of tone, 1 s of silence.
    std::vector<float> samples(32'000, 0.0F);
    for (std::size_t i = 8'000; i < 16'000; ++i) {
        samples[i] = 0.5F * std::sin(0.1F * static_cast<float>(i));
    }
    std::vector<ml::transcribe::Segment> segments{{"hi", {{"hi", 0.2, 0.7, 1}}, 0.2, 0.7}};
    // The tone fills 0.5 to 1.0 s. The word's start at 0.2 lies in silence and moves forward to
    // the tone; its end at 0.7 lies inside the tone and moves out to where it stops. The segment
    // takes over the times of its words.
    ml::transcribe::move_boundaries(segments, samples);
    EXPECT_NEAR(segments[0].words[0].start, 0.5, 1e-9);
    EXPECT_NEAR(segments[0].words[0].end, 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(segments[0].start, segments[0].words[0].start);
    EXPECT_DOUBLE_EQ(segments[0].end, segments[0].words[0].end);

    std::vector<ml::transcribe::Segment> unmoved{{"hi", {{"hi", 0.2, 0.7, 1}}, 0.2, 0.7}};
    // With no loud frame to move to, both times stay as they were.
    ml::transcribe::move_boundaries(unmoved, std::vector<float>(32'000, 0.0F));
    EXPECT_DOUBLE_EQ(unmoved[0].words[0].start, 0.2);
    EXPECT_DOUBLE_EQ(unmoved[0].words[0].end, 0.7);
}

TEST(Transcribe, TheFirstDetectedLanguageServesTheLaterPiecesAndTimesStayInTheAudio) {
    ScriptedBackend engine;
    engine.pieces = {
        // Times past the piece and before zero, as weak weights give them.
        {{{0.0F, -50, 10000, "late", {token(" late", -50, 10000)}},
          {0.0F, 100, 200, "early", {token(" early", 100, 200)}}},
         "de"},
        {{{0.0F, 0, 100, "second", {token(" second", 0, 100)}}}, "fr"},
    };
    ml::Transcriber transcriber(std::shared_ptr<ScriptedBackend>(&engine, [](auto*) {}));
    // Silence of 1,700,000 samples is cut once, at 1,280,800, so the engine runs twice.
    std::vector<float> samples(1'700'000, 0.0F);
    Recorded progress;
    auto transcript = transcriber.transcribe(samples, std::nullopt, progress);
    ASSERT_TRUE(transcript.has_value()) << transcript.error().display();
    // Only the first piece is detected. Its answer is passed on to the second run, and the "fr"
    // that run returns changes nothing.
    EXPECT_EQ(engine.languages_asked, (std::vector<std::string>{"auto", "de"}));
    EXPECT_EQ(transcript->language, "de");
    const double first_piece_end = 1'280'800.0 / 16'000;
    ASSERT_EQ(transcript->segments.size(), 3U);
    EXPECT_EQ(transcript->segments[0].text, "late");
    EXPECT_DOUBLE_EQ(transcript->segments[0].start, 0.0);
    // The engine claimed -0.5 s to 100 s; both ends are held inside the piece, which is over at
    // 80.05 s.
    EXPECT_DOUBLE_EQ(transcript->segments[0].end, first_piece_end);
    EXPECT_EQ(transcript->segments[1].text, "early");
    EXPECT_EQ(transcript->segments[2].text, "second");
    // Engine times restart at zero in each piece, so the piece's start is added.
    EXPECT_DOUBLE_EQ(transcript->segments[2].start, first_piece_end);
    for (std::size_t i = 1; i < progress.reports.size(); ++i) {
        EXPECT_LE(progress.reports[i - 1], progress.reports[i]);
    }
    EXPECT_EQ(progress.reports.back(), 1.0F);
}

TEST(Transcribe, ACancelIsSeenBeforeAPieceAndInsideOne) {
    std::vector<float> samples(3'500'000, 0.0F);  // three pieces
    {
        ScriptedBackend engine;
        ml::Transcriber transcriber(std::shared_ptr<ScriptedBackend>(&engine, [](auto*) {}));
        Recorded progress;
        // Cancelled from the outset: no piece may reach the engine.
        progress.cancel = [](const Recorded&) { return true; };
        auto result = transcriber.transcribe(samples, "en", progress);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), ml::Error::cancelled());
        EXPECT_TRUE(engine.languages_asked.empty());
    }
    {
        ScriptedBackend engine;
        engine.wait_for_abort = true;
        ml::Transcriber transcriber(std::shared_ptr<ScriptedBackend>(&engine, [](auto*) {}));
        Recorded progress;
        // Turns true with the first report. As the engine waits to be aborted, the cancel has to
        // reach it during the first piece, and the single language noted shows that no second
        // piece began.
        progress.cancel = [](const Recorded& p) { return !p.reports.empty(); };
        auto result = transcriber.transcribe(samples, "en", progress);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), ml::Error::cancelled());
        EXPECT_EQ(engine.languages_asked.size(), 1U);
    }
}

TEST(Transcribe, AnEngineFailureOrThrowIsAModelError) {
    // A backend whose runs fail, by an error value or by an exception. The flag is copied into
    // each new state, so changing it affects only states made afterwards.
    struct Failing : ml::transcribe::SpeechBackend {
        bool throws = false;
        struct State : ml::transcribe::DecodingState {
            bool throws;
            explicit State(bool t) : throws(t) {}
            std::expected<EnginePiece, std::string> run(const ml::transcribe::PieceRun&) override {
                if (throws) {
                    throw std::runtime_error("boom");
                }
                return std::unexpected("out of memory");
            }
        };
        std::expected<std::unique_ptr<ml::transcribe::DecodingState>, std::string> new_state()
            override {
            return std::make_unique<State>(throws);
        }
        std::int32_t end_of_text_token() const override { return END_OF_TEXT; }
    };
    std::vector<float> samples(16'000, 0.1F);
    Recorded progress;
    auto failing = std::make_shared<Failing>();
    auto result = ml::Transcriber(failing).transcribe(samples, std::nullopt, progress);
    ASSERT_FALSE(result.has_value());
    // A returned error keeps its text behind a prefix, whereas a thrown one is replaced by a fixed
    // sentence and "boom" is lost.
    EXPECT_EQ(result.error(), (ml::Error{ml::Error::Kind::Model, "whisper: out of memory"}));
    failing->throws = true;
    result = ml::Transcriber(failing).transcribe(samples, std::nullopt, progress);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), (ml::Error{ml::Error::Kind::Model, "whisper stopped unexpectedly"}));
}

TEST(Transcribe, ThreadsFollowTheProcessorCount) {
    // The count is held between 2 and 8. Zero, which the standard library reports when the number
    // of processors is unknown, gives 4.
    const std::vector<std::pair<unsigned, int>> cases{{0, 4}, {1, 2}, {2, 2},
                                                      {7, 7}, {8, 8}, {64, 8}};
    for (const auto& [processors, threads] : cases) {
        EXPECT_EQ(ml::transcribe::engine_threads(processors), threads) << processors;
    }
}

}  // namespace
