#pragma once
// The work of "Write down the speech": the selection mixed to one channel at
// 16 kHz, transcribed by the best installed speech model (loaded once per
// process), grouped into caption lines and turned into one marker each.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/speech/captions.hpp"
#include "app/speech/error.hpp"
#include "app/speech/transcribe.hpp"
#include "sound/buffer/sample_buffer.hpp"
#include "sound/document/session.hpp"

namespace ml::transcribe {

// Best first.
inline constexpr std::string_view SPEECH_MODEL_IDS[] = {"speech-best", "speech-small",
                                                        "speech-base"};
inline constexpr std::string_view FALLBACK_MODEL = "speech-small";

// The first installed of the three, else "speech-small".
std::string_view choose_model(const std::function<bool(std::string_view)>& is_installed);

// The "gpu" member of the models folder's "settings.json" when it is a
// boolean; true in every other case.
bool graphics_card_choice(const std::optional<std::filesystem::path>& models_dir);

// The job's English texts; the editor gives them in the interface language.
struct JobTexts {
    std::string title = "Write down the speech";
    std::string no_speech = "No speech was heard.";
    std::string failed = "Speech to text did not work: {reason}";
    std::string no_files = "That did not work.";
};

struct Job {
    std::shared_ptr<const audio::AudioBuffer> audio;
    session::SharedList<session::Marker> markers;
    std::uint64_t selection_start = 0;
    std::uint64_t selection_end = 0;
    std::string_view model_id = FALLBACK_MODEL;
    bool gpu = true;
};

struct Done {
    session::SharedList<session::Marker> markers;  // the document's and the new ones, sorted
    std::string text;                              // the new lines, one per line
};
struct Failed {
    std::string text;
};
struct Cancelled {};
using Outcome = std::variant<Done, Failed, Cancelled>;

// Gives the loaded model for (id, graphics-card choice), or the text that
// fails the job.
using ModelSource =
    std::function<std::expected<std::shared_ptr<const ml::Transcriber>, std::string>(
        std::string_view id, bool gpu, const JobTexts& texts)>;

// The process's source: a cache of loaded models (kept for the run), filled
// from the proven model files.
ModelSource installed_models();

// Runs the job on the calling thread. `progress` is the job's progress and
// cancel request; a failure after a cancel request ends as `Cancelled`.
Outcome run_job(const Job& job, ml::Progress& progress, const ModelSource& models,
                const JobTexts& texts = {});

// The markers of caption lines over [range_first, range_end) at `rate`.
std::vector<session::Marker> line_markers(const std::vector<CaptionLine>& lines,
                                          std::uint64_t range_first, std::uint64_t range_end,
                                          std::uint32_t rate);

}  // namespace ml::transcribe
