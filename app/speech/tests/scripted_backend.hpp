#pragma once
// A speech engine that plays back scripted pieces and records what it was
// asked, for the transcription logic without a model.

#include <chrono>
#include <thread>

#include "app/speech/transcribe.hpp"

namespace speech_testing {

using ml::transcribe::EnginePiece;

constexpr std::int32_t END_OF_TEXT = 50257;

// Plays back one scripted piece per run and records what it was asked.
struct ScriptedBackend : ml::transcribe::SpeechBackend {
    std::vector<EnginePiece> pieces;
    std::vector<std::string> languages_asked;
    std::vector<std::size_t> lengths_asked;
    bool wait_for_abort = false;

    struct State : ml::transcribe::DecodingState {
        ScriptedBackend& backend;
        explicit State(ScriptedBackend& b) : backend(b) {}
        std::expected<EnginePiece, std::string> run(const ml::transcribe::PieceRun& run) override {
            const std::size_t index = backend.languages_asked.size();
            backend.languages_asked.push_back(run.language);
            backend.lengths_asked.push_back(run.samples.size());
            run.percent->store(50);
            if (backend.wait_for_abort) {
                while (!run.abort->load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                return std::unexpected("aborted");
            }
            if (index >= backend.pieces.size()) {
                return EnginePiece{};
            }
            return backend.pieces[index];
        }
    };

    std::expected<std::unique_ptr<ml::transcribe::DecodingState>, std::string> new_state()
        override {
        return std::make_unique<State>(*this);
    }
    std::int32_t end_of_text_token() const override { return END_OF_TEXT; }
};

}  // namespace speech_testing
