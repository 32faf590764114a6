/*
 * Turns a whole recording into timed, worded segments. `Transcriber::transcribe` checks the input,
 * opens one decoding state and sends the cut pieces through it in order, each on a worker thread
 * while the calling thread reports progress and relays a cancel. Each piece's tokens become words
 * in recording seconds, are held to the piece's bounds and are appended to the transcript. Only
 * when every piece is in are the word boundaries moved onto loud audio, because that step looks at
 * the next word and the loudest frame across the whole recording.
 */
#include "app/speech/transcribe.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/utf8.hpp"

namespace ml::transcribe {
namespace {

// The search window closes 90 s into a piece, and a cut is made only while more than 100 s remain,
// so the searched frames always lie inside the samples. The latest cut falls at 1,439,200 samples,
// which leaves the last piece of a cut recording just over 10 s.
constexpr std::uint64_t CUT_WHILE_MORE_THAN = 1'600'000;  // 100 s
constexpr std::uint64_t SEARCH_FROM = 1'280'000;          // 80 s into the piece
constexpr std::uint64_t SEARCH_FRAME = 1'600;             // 0.1 s
constexpr std::uint64_t SEARCH_FRAMES = 100;
constexpr float NO_SPEECH_LIMIT = 0.8F;
constexpr double LONGEST_TOKEN = 1.0;
constexpr std::size_t ENERGY_FRAME = 160;  // 10 ms
constexpr double FRAME_SECONDS = 0.01;
constexpr double LONGEST_END_PUSH = 1.0;
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);

// Maximum and minimum where a NaN operand gives the other operand.
double larger(double a, double b) {
    // `std::max` alone gives a result that depends on operand order when one side is NaN. Only two
    // NaN operands give NaN here.
    return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b);
}
double smaller(double a, double b) {
    return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
}

// True for empty text as well, so the caller skips empty tokens first.
bool is_ascii_punctuation(std::string_view text) {
    return std::ranges::all_of(text, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) ||
               (u >= 123 && u <= 126);
    });
}

std::string clean_text(std::string_view bytes) {
    const std::string replaced = base::utf8::replace_invalid(bytes);
    return std::string(base::utf8::trim(replaced));
}

// A text token with its times in seconds from the start of the recording, no longer in
// centiseconds from the piece start.
struct Token {
    std::string text;
    double start = 0;
    double end = 0;
    float probability = 0;
    std::optional<double> aligned;
};

std::vector<Token> segment_tokens(const EngineSegment& segment, std::int32_t end_of_text,
                                  double offset) {
    std::vector<Token> tokens;
    for (const EngineToken& token : segment.tokens) {
        // Ids from the end-of-text token on are markers, not spoken text, and must not reach the
        // words.
        if (token.id >= end_of_text) {
            continue;
        }
        Token kept{base::utf8::replace_invalid(token.text),
                   static_cast<double>(token.start) / 100 + offset,
                   static_cast<double>(token.end) / 100 + offset, token.probability, std::nullopt};
        // A negative aligned time means none; leaving it unset makes `apply_alignment` skip the
        // whole segment.
        if (token.aligned >= 0) {
            kept.aligned = static_cast<double>(token.aligned) / 100 + offset;
        }
        tokens.push_back(std::move(kept));
    }
    return tokens;
}

// With an aligned time on every token, tokens follow each other without
// overlap and last at most a second.
void apply_alignment(std::vector<Token>& tokens, double segment_start) {
    // One token without an aligned time leaves all of them on the engine's own times, since a mix
    // could overlap.
    if (!std::ranges::all_of(tokens, [](const Token& t) { return t.aligned.has_value(); })) {
        return;
    }
    double previous_end = segment_start;
    for (Token& token : tokens) {
        // The aligned time is taken as the token's end. With a segment start of 10 s and aligned
        // times 10.4, 13.0 and 12.8, the tokens become 10–10.4, 12–13 and 13–13: the second is cut
        // to one second, the third cannot go back.
        token.end = larger(previous_end, *token.aligned);
        token.start = larger(previous_end, token.end - LONGEST_TOKEN);
        previous_end = token.end;
    }
}

std::vector<Word> words_of(const std::vector<Token>& tokens) {
    std::vector<Word> words;
    std::size_t tokens_in_word = 0;
    for (const Token& token : tokens) {
        const std::string_view trimmed = base::utf8::trim(token.text);
        if (trimmed.empty()) {
            continue;
        }
        // Read from the untrimmed text, because the leading space is what marks a new word.
        const bool leading_space = token.text.starts_with(' ');
        // " Hel", "lo" and " ," give the single word "Hello,": punctuation joins even after a
        // space. Text whose tokens carry no spaces stays one word.
        const bool joins = !words.empty() && (!leading_space || is_ascii_punctuation(trimmed));
        if (joins) {
            Word& word = words.back();
            word.text += trimmed;
            word.end = larger(word.end, token.end);
            ++tokens_in_word;
            // Running mean over the word's tokens: 0.9 followed by 0.5 gives 0.9 + (0.5 - 0.9) / 2
            // = 0.7.
            word.probability +=
                (token.probability - word.probability) / static_cast<float>(tokens_in_word);
        } else {
            words.push_back({std::string(trimmed), token.start, larger(token.start, token.end),
                             token.probability});
            tokens_in_word = 1;
        }
    }
    return words;
}

std::string joined_words(const std::vector<Word>& words) {
    std::string text;
    for (const Word& word : words) {
        text += text.empty() ? "" : " ";
        text += word.text;
    }
    return text;
}

// The engine does not keep its times inside the audio it was given (with
// weak weights a segment may end at the close of its 30-second window or
// start before zero), so every time is held to its piece.
void clamp_to_piece(std::vector<Segment>& segments, double first, double last) {
    // NaN is tested first because `std::clamp` would hand it back, and the sort below needs starts
    // that compare.
    const auto clamp = [&](double& t) { t = std::isnan(t) ? first : std::clamp(t, first, last); };
    for (Segment& segment : segments) {
        clamp(segment.start);
        clamp(segment.end);
        // Clamping a reversed pair keeps it reversed, so the end is raised to the start.
        segment.end = std::max(segment.end, segment.start);
        for (Word& word : segment.words) {
            clamp(word.start);
            clamp(word.end);
            word.end = std::max(word.end, word.start);
        }
    }
    std::ranges::stable_sort(segments, {}, &Segment::start);
}

// Checks the form only: "en" passes, while "EN", "" and "auto" do not. Detection is asked for by
// giving no language.
bool is_valid_language(std::string_view code) {
    return code.size() == 2 &&
           std::ranges::all_of(code, [](char c) { return c >= 'a' && c <= 'z'; });
}

// Every sample is looked at, with no stop at the first that is not a number,
// so the loop runs as vector instructions over hours of audio.
bool all_finite(std::span<const float> samples) {
    bool finite = true;
    for (float sample : samples) {
        finite &= std::isfinite(sample);
    }
    return finite;
}

std::optional<ml::Error> check_input(std::span<const float> samples,
                                     const std::optional<std::string>& language) {
    if (samples.empty()) {
        return ml::Error{ml::Error::Kind::Input, "no audio"};
    }
    // Exactly six hours is accepted. The length is tested before the scan, so an oversized input
    // is refused without reading it.
    if (samples.size() > LONGEST_INPUT) {
        return ml::Error{ml::Error::Kind::Input, "the recording is longer than six hours"};
    }
    if (!all_finite(samples)) {
        return ml::Error{ml::Error::Kind::Input, "the audio holds samples that are not numbers"};
    }
    if (language && !is_valid_language(*language)) {
        return ml::Error{ml::Error::Kind::Input, fmt::format("unknown language {}", *language)};
    }
    return std::nullopt;
}

// The piece's outcome as the piece thread leaves it.
struct PieceOutcome {
    // Stays empty when the engine threw, and holds an error text when it reported a failure. As
    // empty is a real outcome, `finished` is what tells that the worker is done.
    std::optional<std::expected<EnginePiece, std::string>> result;
    bool finished = false;
    std::mutex lock;
    std::condition_variable done;
};

// Runs one piece on a thread of its own while this thread reports progress
// and passes a cancel on to the engine.
std::expected<EnginePiece, ml::Error> run_piece(DecodingState& state, PieceRun run, Piece piece,
                                                std::uint64_t total, ml::Progress& progress) {
    // The worker uses these locals by reference, so they must outlive it; the join comes before
    // every return that follows.
    std::atomic<int> percent{0};
    std::atomic<bool> abort{false};
    run.percent = &percent;
    run.abort = &abort;
    PieceOutcome outcome;
    std::thread worker([&] {
        std::optional<std::expected<EnginePiece, std::string>> result;
        try {
            result = state.run(run);
        } catch (...) {
            result.reset();
        }
        const std::scoped_lock guard(outcome.lock);
        outcome.result = std::move(result);
        outcome.finished = true;
        outcome.done.notify_all();
    });
    const auto length = static_cast<float>(piece.end - piece.first);
    for (;;) {
        // Progress counts over the whole recording: halfway through a piece from 80 s to 160 s of
        // a 200 s input gives (0.5 * 80 + 80) / 200 = 0.6.
        const float fraction = (static_cast<float>(percent.load()) / 100.0F * length +
                                static_cast<float>(piece.first)) /
                               static_cast<float>(total);
        progress.report(fraction);
        if (!abort.load() && progress.is_cancelled()) {
            abort.store(true);
        }
        std::unique_lock guard(outcome.lock);
        // The timeout only paces the polling. The predicate also catches a worker that finished
        // before the wait began.
        if (outcome.done.wait_for(guard, POLL_INTERVAL, [&] { return outcome.finished; })) {
            break;
        }
    }
    worker.join();
    // Tested before the result, so a cancelled piece counts as cancelled whether the engine
    // stopped with an error or still finished.
    if (abort.load()) {
        return std::unexpected(ml::Error::cancelled());
    }
    if (!outcome.result) {
        return std::unexpected(ml::Error{ml::Error::Kind::Model, "whisper stopped unexpectedly"});
    }
    if (!*outcome.result) {
        return std::unexpected(
            ml::Error{ml::Error::Kind::Model, fmt::format("whisper: {}", outcome.result->error())});
    }
    return std::move(**outcome.result);
}

}  // namespace

std::vector<Piece> cut_into_pieces(std::span<const float> samples) {
    std::vector<Piece> pieces;
    std::uint64_t start = 0;
    const std::uint64_t total = samples.size();
    while (total - start > CUT_WHILE_MORE_THAN) {
        std::uint64_t quietest = start + SEARCH_FROM;
        float quietest_energy = 0;
        for (std::uint64_t k = 0; k < SEARCH_FRAMES; ++k) {
            const std::uint64_t first = start + SEARCH_FROM + k * SEARCH_FRAME;
            float energy = 0;
            for (float sample : samples.subspan(first, SEARCH_FRAME)) {
                energy += sample * sample;
            }
            // The strict comparison keeps the earliest of equally quiet frames, so in full silence
            // the cut falls at 80.05 s.
            if (k == 0 || energy < quietest_energy) {
                quietest = first;
                quietest_energy = energy;
            }
        }
        const std::uint64_t end = std::max(quietest + SEARCH_FRAME / 2, start + 1);
        pieces.push_back({start, end});
        start = end;
    }
    // The rest becomes the last piece, so the pieces cover the input without gap or overlap; a
    // short recording is this one piece.
    pieces.push_back({start, total});
    return pieces;
}

int engine_threads(unsigned processors) {
    // `hardware_concurrency` gives 0 when the count is unknown.
    if (processors == 0) {
        return 4;
    }
    if (processors == 1) {
        return 2;
    }
    return static_cast<int>(std::min(processors, 8U));
}

std::vector<Segment> collect_segments(const EnginePiece& piece, std::int32_t end_of_text,
                                      double offset) {
    std::vector<Segment> segments;
    for (const EngineSegment& engine : piece.segments) {
        if (engine.no_speech_probability > NO_SPEECH_LIMIT) {
            continue;
        }
        std::vector<Token> tokens = segment_tokens(engine, end_of_text, offset);
        Segment segment;
        segment.start = static_cast<double>(engine.start) / 100 + offset;
        segment.end = static_cast<double>(engine.end) / 100 + offset;
        // Runs before the words are built, since they copy their times from the tokens, and takes
        // the segment start with the offset already added.
        apply_alignment(tokens, segment.start);
        segment.words = words_of(tokens);
        // Segments without words are dropped, and `move_boundaries` relies on it when it takes the
        // first and last word.
        if (segment.words.empty()) {
            continue;
        }
        // The engine's own text wins when present; the words are joined only as a substitute.
        segment.text = engine.text ? clean_text(*engine.text) : joined_words(segment.words);
        segments.push_back(std::move(segment));
    }
    return segments;
}

void move_boundaries(std::vector<Segment>& segments, std::span<const float> samples) {
    std::vector<double> rms;
    for (std::size_t first = 0; first < samples.size(); first += ENERGY_FRAME) {
        const auto frame = samples.subspan(first, std::min(ENERGY_FRAME, samples.size() - first));
        double sum = 0;
        for (float s : frame) {
            sum += static_cast<double>(s) * s;
        }
        rms.push_back(std::sqrt(sum / static_cast<double>(frame.size())));
    }
    const double loudest = rms.empty() ? 0 : *std::ranges::max_element(rms);
    // Silent or empty audio gives nothing to move to, so all times stay as they are.
    if (!(loudest > 0)) {
        return;
    }
    // A loudest frame of 0.5 sets the threshold at 0.025; one of 0.02 would give 0.001 and is
    // raised to 0.002. Audio wholly below 0.002 has no loud frame.
    const double threshold = std::max(0.05 * loudest, 0.002);
    const auto frames = static_cast<std::int64_t>(rms.size());
    const double total_time = static_cast<double>(frames) * FRAME_SECONDS;
    const auto loud = [&](std::int64_t f) { return f < frames && rms[f] >= threshold; };

    // One flat list in word order, so the last word of a segment finds the first start of the next
    // segment.
    std::vector<double> starts;
    for (const Segment& segment : segments) {
        for (const Word& word : segment.words) {
            starts.push_back(word.start);
        }
    }
    std::size_t index = 0;
    for (Segment& segment : segments) {
        for (Word& word : segment.words) {
            const auto f0 = std::max<std::int64_t>(
                0, static_cast<std::int64_t>(std::floor(word.start / FRAME_SECONDS)));
            const auto fe = std::max<std::int64_t>(
                0, static_cast<std::int64_t>(std::floor(word.end / FRAME_SECONDS)));
            // Looks at one frame at least, even for a word shorter than a frame. The start moves
            // to the first loud frame, never earlier and never past the word's end; without a loud
            // frame it stays.
            for (std::int64_t f = f0; f < std::max(f0 + 1, fe) && f < frames; ++f) {
                if (loud(f)) {
                    word.start = smaller(
                        word.end, larger(word.start, static_cast<double>(f) * FRAME_SECONDS));
                    break;
                }
            }
            ++index;
            const double next_start = index < starts.size() ? starts[index] : total_time;
            // The end may grow by a second at most and not into the next word.
            const double limit = smaller(next_start, word.end + LONGEST_END_PUSH);
            double candidate = static_cast<double>(fe) * FRAME_SECONDS;
            // For an end of 3.205 s the scan begins at frame 320. If frames 320 to 329 are loud
            // and the next word starts at 3.6 s, the end becomes 3.30 s; with a next start of 3.25
            // s it stops there.
            for (std::int64_t f = fe; loud(f) && candidate < limit; ++f) {
                candidate = static_cast<double>(f + 1) * FRAME_SECONDS;
            }
            // An end is only ever pushed later, even if the next word starts before it.
            word.end = larger(word.end, smaller(candidate, limit));
        }
        // The segment follows its moved words, replacing the engine's segment times.
        segment.start = segment.words.front().start;
        segment.end = segment.words.back().end;
    }
}

}  // namespace ml::transcribe

namespace ml {

std::expected<transcribe::Transcript, Error> Transcriber::transcribe(
    std::span<const float> samples, const std::optional<std::string>& language,
    Progress& progress) const {
    using namespace transcribe;
    if (auto refused = check_input(samples, language)) {
        return std::unexpected(std::move(*refused));
    }
    auto state = backend_->new_state();
    if (!state) {
        return std::unexpected(
            Error{Error::Kind::Model, fmt::format("whisper state: {}", state.error())});
    }
    const int threads = engine_threads(std::thread::hardware_concurrency());
    Transcript transcript;
    if (language) {
        transcript.language = *language;
    }
    for (const Piece& piece : cut_into_pieces(samples)) {
        if (progress.is_cancelled()) {
            return std::unexpected(Error::cancelled());
        }
        // The span views the caller's samples without copying them. The two null pointers are
        // filled in by `run_piece`.
        PieceRun run{samples.subspan(piece.first, piece.end - piece.first),
                     transcript.language.empty() ? "auto" : transcript.language, threads, nullptr,
                     nullptr};
        auto result = run_piece(**state, std::move(run), piece, samples.size(), progress);
        if (!result) {
            return std::unexpected(std::move(result.error()));
        }
        // The first language the engine names is kept for all later pieces; while it names none,
        // the next piece is run with "auto" again.
        if (transcript.language.empty()) {
            transcript.language = result->detected_language;
        }
        const double offset = static_cast<double>(piece.first) / SAMPLE_RATE;
        std::vector<Segment> segments =
            collect_segments(*result, backend_->end_of_text_token(), offset);
        // Pieces follow each other in time, so holding and sorting each one keeps the combined
        // list ordered by start.
        clamp_to_piece(segments, offset, static_cast<double>(piece.end) / SAMPLE_RATE);
        std::ranges::move(segments, std::back_inserter(transcript.segments));
    }
    move_boundaries(transcript.segments, samples);
    progress.report(1.0F);
    return transcript;
}

}  // namespace ml
