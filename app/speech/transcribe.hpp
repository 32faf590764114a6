#pragma once
// Transcription of mono 16 kHz audio by a loaded speech model: the audio cut
// into pieces of at most 100 s at quiet spots, each piece run by the speech
// engine, its tokens turned into words, and word boundaries moved onto the
// audible speech. The engine sits behind `SpeechBackend`, so the logic is the
// same for whisper.cpp and for the scripted engine of the tests.

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/speech/error.hpp"

namespace ml::transcribe {

struct Word {
    std::string text;
    double start = 0;
    double end = 0;
    float probability = 0;
};

struct Segment {
    std::string text;
    std::vector<Word> words;
    double start = 0;
    double end = 0;
};

struct Transcript {
    std::string language;
    std::vector<Segment> segments;
};

inline constexpr std::uint32_t SAMPLE_RATE = 16000;
inline constexpr std::uint64_t LONGEST_INPUT = 345'600'000;  // six hours

// One piece: [first, end) in samples of the whole input.
struct Piece {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    friend bool operator==(const Piece&, const Piece&) = default;
};

// Where a recording is cut: pieces of at most 100 s, every one but the last
// ending in the middle of the quietest 0.1 s between 80 and 90 s in.
std::vector<Piece> cut_into_pieces(std::span<const float> samples);

// What the engine gives for one piece, in its own units: times in
// centiseconds from the piece start, an aligned time below zero when the
// token has none.
struct EngineToken {
    std::int32_t id = 0;
    std::string text;
    float probability = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t aligned = -1;
};

struct EngineSegment {
    float no_speech_probability = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::optional<std::string> text;
    std::vector<EngineToken> tokens;
};

struct EnginePiece {
    std::vector<EngineSegment> segments;
    std::string detected_language;  // empty when the engine names none
};

// How one piece is run. `percent` is written by the engine's thread while the
// caller polls it; `abort` is set by the caller to stop the engine inside the
// piece.
struct PieceRun {
    std::span<const float> samples;
    std::string language;  // a code, or "auto"
    int threads = 4;
    std::atomic<int>* percent = nullptr;
    const std::atomic<bool>* abort = nullptr;
};

// One decoding context, carried from piece to piece of one transcription.
class DecodingState {
public:
    virtual ~DecodingState() = default;
    // The engine's own description of a failure.
    virtual std::expected<EnginePiece, std::string> run(const PieceRun& run) = 0;
};

// A loaded model. Shared; used by one transcription at a time.
class SpeechBackend {
public:
    virtual ~SpeechBackend() = default;
    virtual std::expected<std::unique_ptr<DecodingState>, std::string> new_state() = 0;
    // Tokens from this id on are special (timestamps, task markers).
    virtual std::int32_t end_of_text_token() const = 0;
};

// Threads for the engine from the processor count: 0 → 4, 1 → 2, up to 8.
int engine_threads(unsigned processors);

// The segments of one engine piece, times moved by `offset` seconds.
std::vector<Segment> collect_segments(const EnginePiece& piece, std::int32_t end_of_text,
                                      double offset);

// Moves word starts and ends onto the loud frames of `samples`.
void move_boundaries(std::vector<Segment>& segments, std::span<const float> samples);

}  // namespace ml::transcribe

namespace ml {

class Transcriber {
public:
    explicit Transcriber(std::shared_ptr<transcribe::SpeechBackend> backend)
        : backend_(std::move(backend)) {}

    // Blocks until the whole recording is done; `progress` is called from
    // this thread only. A cancel is seen before each piece and, through the
    // engine's abort hook, within one.
    std::expected<transcribe::Transcript, Error> transcribe(
        std::span<const float> samples, const std::optional<std::string>& language,
        Progress& progress) const;

private:
    std::shared_ptr<transcribe::SpeechBackend> backend_;
};

}  // namespace ml
