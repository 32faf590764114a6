/*
 * Turns a model file into a Transcriber backed by whisper.cpp, and routes the library's log into
 * the program's. load_speech_model installs the log sink, checks the file, picks the
 * word-alignment preset from its name and dimensions, and loads the weights through the same open
 * file. The resulting WhisperBackend owns the library context and makes WhisperState objects, each
 * with its own decoding memory over the shared weights. A state keeps a plain pointer to the
 * context, so it must not run after the backend is gone.
 */
#include "app/speech/speech_model.hpp"

#include <fmt/format.h>
#include <ggml.h>
#include <whisper.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <mutex>

#include "app/speech/model_file.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"

namespace ml {
namespace {

constexpr std::string_view LOG_TARGET = "whisper";
constexpr std::string_view CONTEXT_FAILED = "Failed to create a new whisper context.";
// 128 MiB (128 × 1,024 × 1,024 bytes), passed to the library as its working memory for aligning
// tokens with the audio.
constexpr std::size_t ALIGNMENT_MEMORY = 134'217'728;

// One row ties a file name's beginning to the program's preset, the library's preset and the
// smallest text decoder that preset fits.
struct PresetPrefix {
    std::string_view prefix;
    AlignmentPreset preset;
    whisper_alignment_heads_preset library;
    // The text layers and heads a model needs for the library's preset: one
    // more than the highest of each that its list of heads names. With
    // fewer, the library cannot make a decoding state.
    std::int32_t text_layers;
    std::int32_t text_heads;
};
// First match wins, so the English-only names come before their stems.
constexpr std::array<PresetPrefix, 5> PRESETS{{
    {"ggml-large-v3-turbo", AlignmentPreset::LargeV3Turbo, WHISPER_AHEADS_LARGE_V3_TURBO, 4, 15},
    {"ggml-small.en", AlignmentPreset::SmallEnglish, WHISPER_AHEADS_SMALL_EN, 12, 12},
    {"ggml-small", AlignmentPreset::Small, WHISPER_AHEADS_SMALL, 11, 10},
    {"ggml-base.en", AlignmentPreset::BaseEnglish, WHISPER_AHEADS_BASE_EN, 6, 8},
    {"ggml-base", AlignmentPreset::Base, WHISPER_AHEADS_BASE, 6, 8},
}};

// None has no row, so it gives a null pointer, which both callers treat as no alignment. Other
// results point into the constant table and stay valid.
const PresetPrefix* preset_entry(AlignmentPreset preset) {
    const auto found = std::ranges::find(PRESETS, preset, &PresetPrefix::preset);
    return found == PRESETS.end() ? nullptr : &*found;
}

whisper_alignment_heads_preset library_preset(AlignmentPreset preset) {
    const PresetPrefix* entry = preset_entry(preset);
    return entry == nullptr ? WHISPER_AHEADS_NONE : entry->library;
}

// Notices the library prints on every machine without anything being wrong.
constexpr std::array<std::string_view, 3> HARMLESS_ANYWHERE{
    "the tensor API is not supported", "the tensor API does not support bfloat",
    "tensor API disabled for"};
constexpr std::string_view HARMLESS_START =
    "ggml_metal_library_init_from_source: error compiling source";

// The known notices are tested before the level, so they drop to Debug even when the library
// reports them as errors. Levels without a counterpart, such as ggml's continuation of a line,
// become Trace.
base::log::Level program_level(int level, std::string_view text) {
    if (text.starts_with(HARMLESS_START) ||
        std::ranges::any_of(HARMLESS_ANYWHERE,
                            [&](std::string_view notice) { return text.contains(notice); })) {
        return base::log::Level::Debug;
    }
    switch (level) {
        case GGML_LOG_LEVEL_DEBUG:
            return base::log::Level::Debug;
        case GGML_LOG_LEVEL_INFO:
            return base::log::Level::Info;
        case GGML_LOG_LEVEL_WARN:
            return base::log::Level::Warn;
        case GGML_LOG_LEVEL_ERROR:
            return base::log::Level::Error;
        default:
            return base::log::Level::Trace;
    }
}

// Reads the checked file through the same open file, so what the library
// loads is what was checked.
whisper_model_loader file_loader(speech::ModelFile& file) {
    // The loader holds only a pointer to the file, so the file must live until the library's load
    // call returns. Closing does nothing here because the ModelFile object stays with the caller;
    // the library must not end its life.
    whisper_model_loader loader{};
    loader.context = &file;
    loader.read = [](void* context, void* output, std::size_t size) {
        return static_cast<speech::ModelFile*>(context)->read(output, size);
    };
    loader.eof = [](void* context) { return static_cast<speech::ModelFile*>(context)->ended(); };
    loader.close = [](void*) {};
    return loader;
}

// Owns one whisper_state and frees it once; copying is deleted because two owners would free it
// twice. The context is only borrowed from the backend.
class WhisperState final : public transcribe::DecodingState {
public:
    WhisperState(whisper_context* context, whisper_state* state)
        : context_(context), state_(state) {}
    ~WhisperState() override { whisper_free_state(state_); }
    WhisperState(const WhisperState&) = delete;
    WhisperState& operator=(const WhisperState&) = delete;

    // Blocks until the samples are decoded. The results stay inside the library's state, from
    // which piece() gathers them; the next run on the same state replaces them.
    std::expected<transcribe::EnginePiece, std::string> run(
        const transcribe::PieceRun& run) override {
        whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_BEAM_SEARCH);
        params.beam_search.beam_size = 5;
        params.beam_search.patience = -1.0F;
        params.n_threads = run.threads;
        params.print_special = false;
        params.print_progress = false;
        params.print_realtime = false;
        params.print_timestamps = false;
        // Makes the library fill the start and end time of each token, which piece() passes on.
        params.token_timestamps = true;
        params.suppress_blank = true;
        // The library gets a bare pointer into run.language, which is enough because run outlives
        // this blocking call.
        params.language = run.language.c_str();
        // The library takes plain C function pointers, so the lambdas capture nothing and reach
        // their data through the user pointer. The store is unconditional: run.percent must point
        // to a live atomic, and so must run.abort.
        params.progress_callback = [](whisper_context*, whisper_state*, int percent, void* cell) {
            static_cast<std::atomic<int>*>(cell)->store(percent);
        };
        params.progress_callback_user_data = run.percent;
        params.abort_callback = [](void* flag) {
            return static_cast<const std::atomic<bool>*>(flag)->load();
        };
        // The library wants a non-const pointer; the callback casts it back to const and only
        // reads it.
        params.abort_callback_user_data = const_cast<std::atomic<bool>*>(run.abort);
        const int status = whisper_full_with_state(context_, state_, params, run.samples.data(),
                                                   static_cast<int>(run.samples.size()));
        // A run stopped through the abort flag also ends here: the library reports it as a failed
        // encode or decode, so the caller has to look at its own flag to tell a cancel from a
        // failure.
        if (status != 0) {
            return std::unexpected(fmt::format("the transcription failed (code {})", status));
        }
        return piece();
    }

private:
    transcribe::EnginePiece piece() const {
        transcribe::EnginePiece piece;
        // A negative id means no language; the library's lookup may also give null for an unknown
        // id. In both cases detected_language keeps its initial value.
        const int language = whisper_full_lang_id_from_state(state_);
        if (const char* code = language >= 0 ? whisper_lang_str(language) : nullptr) {
            piece.detected_language = code;
        }
        const int segments = whisper_full_n_segments_from_state(state_);
        for (int s = 0; s < segments; ++s) {
            transcribe::EngineSegment segment;
            segment.no_speech_probability =
                whisper_full_get_segment_no_speech_prob_from_state(state_, s);
            // Times are the library's hundredths of a second, passed on unscaled: 150 stands for
            // 1.5 s.
            segment.start = whisper_full_get_segment_t0_from_state(state_, s);
            segment.end = whisper_full_get_segment_t1_from_state(state_, s);
            if (const char* text = whisper_full_get_segment_text_from_state(state_, s)) {
                segment.text = text;
            }
            const int tokens = whisper_full_n_tokens_from_state(state_, s);
            for (int t = 0; t < tokens; ++t) {
                const whisper_token_data data =
                    whisper_full_get_token_data_from_state(state_, s, t);
                const char* text = whisper_full_get_token_text_from_state(context_, state_, s, t);
                // The probability, the two token times and the aligned time go over as they are.
                // Without an alignment preset the library leaves t_dtw at -1, so a reader must not
                // take it for a time.
                segment.tokens.push_back({whisper_full_get_token_id_from_state(state_, s, t),
                                          text != nullptr ? text : "", data.p, data.t0, data.t1,
                                          data.t_dtw});
            }
            piece.segments.push_back(std::move(segment));
        }
        return piece;
    }

    whisper_context* context_;
    whisper_state* state_;
};

// Sole owner of the context, which holds the weights. Its destructor frees them, so whoever runs a
// state has to keep the backend alive.
class WhisperBackend final : public transcribe::SpeechBackend {
public:
    explicit WhisperBackend(whisper_context* context) : context_(context) {}
    ~WhisperBackend() override { whisper_free(context_); }
    WhisperBackend(const WhisperBackend&) = delete;
    WhisperBackend& operator=(const WhisperBackend&) = delete;

    // The context was loaded without a state, so each call allocates a new one. This is also where
    // a preset naming layers or heads the model lacks would fail, which the size check in
    // alignment_preset prevents. The raw state goes straight into its owner.
    std::expected<std::unique_ptr<transcribe::DecodingState>, std::string> new_state() override {
        whisper_state* state = whisper_init_state(context_);
        if (state == nullptr) {
            return std::unexpected("the library could not make a decoding state");
        }
        return std::make_unique<WhisperState>(context_, state);
    }

    // In Whisper's vocabulary the ids below this one are text, while special and timestamp tokens
    // lie from it upward.
    std::int32_t end_of_text_token() const override { return whisper_token_eot(context_); }

private:
    whisper_context* context_;
};

Error model_error(std::string_view text) {
    return Error{Error::Kind::Model, std::string(text)};
}

}  // namespace

AlignmentPreset alignment_preset(std::string_view file_name) {
    if (!base::utf8::is_valid(file_name)) {
        return AlignmentPreset::None;
    }
    // The order of the table decides: "ggml-small.en-q5_1.bin" also begins with "ggml-small" but
    // meets the English row first. "ggml-large-v3.bin" matches no row, as the only large one
    // requires "-turbo".
    for (const PresetPrefix& entry : PRESETS) {
        if (file_name.starts_with(entry.prefix)) {
            return entry.preset;
        }
    }
    return AlignmentPreset::None;
}

AlignmentPreset alignment_preset(std::string_view file_name,
                                 const speech::HyperParameters& params) {
    const AlignmentPreset named = alignment_preset(file_name);
    const PresetPrefix* entry = preset_entry(named);
    // Equal counts pass. A file named "ggml-base.bin" with 6 text layers and 8 heads keeps Base;
    // with 4 layers it gets None, since 4 < 6.
    if (entry == nullptr || params.n_text_layer < entry->text_layers ||
        params.n_text_head < entry->text_heads) {
        return AlignmentPreset::None;
    }
    return named;
}

std::expected<std::shared_ptr<Transcriber>, Error> load_speech_model(std::string_view path) {
    // Comes before everything else, so that whatever the library prints while loading already goes
    // to the program's log.
    speech::install_log_sink();
    if (!base::utf8::is_valid(path)) {
        return std::unexpected(model_error("the model path is not text"));
    }
    // A C string ends at its first zero byte, so such a path could open a different, shorter one.
    // For "ab", a zero byte and "c", the reported index is 2.
    if (const auto zero = path.find('\0'); zero != std::string_view::npos) {
        return std::unexpected(model_error(fmt::format(
            "whisper: A null byte was detected in a user-provided string. Index: {}", zero)));
    }
    // The detailed reason goes to the log only; the caller gets the same fixed text for a file
    // that cannot be opened, is damaged or is refused by the library.
    const auto failed = [](std::string_view reason) {
        base::log::error(LOG_TARGET, "{}", reason);
        return std::unexpected(model_error(fmt::format("whisper: {}", CONTEXT_FAILED)));
    };
    auto file = speech::ModelFile::open(std::string(path));
    if (!file) {
        return failed(fmt::format("the model file {} cannot be opened", path));
    }
    auto checked = speech::check_model_file(*file);
    if (!checked) {
        return failed(fmt::format("the model file {} is damaged: {}", path, checked.error()));
    }
    whisper_context_params params = whisper_context_default_params();
    // Decoding runs on the CPU: the library's default would ask for a GPU.
    params.use_gpu = false;
    params.flash_attn = false;
    params.gpu_device = 0;
    const std::string name = std::filesystem::path(path).filename().string();
    const AlignmentPreset preset = alignment_preset(name, *checked);
    // The two differ only when the name matched a row but the model is too small for it. A name
    // without a preset gives None both times and logs nothing.
    if (preset != alignment_preset(name)) {
        base::log::info("ml::speech",
                        "the model {} lacks the alignment heads its name stands for; its word "
                        "times are not aligned",
                        path);
    }
    params.dtw_aheads_preset = library_preset(preset);
    // Alignment is switched on only together with a preset, because the library needs to know
    // which heads to follow. The top-layer count and the custom head list below belong to library
    // presets that the table does not use.
    params.dtw_token_timestamps = params.dtw_aheads_preset != WHISPER_AHEADS_NONE;
    params.dtw_n_top = -1;
    params.dtw_aheads = {0, nullptr};
    params.dtw_mem_size = ALIGNMENT_MEMORY;
    whisper_model_loader loader = file_loader(*file);
    // Reads all weights before it returns, so the file may close when this function ends. Decoding
    // memory is left to new_state.
    whisper_context* context = whisper_init_with_params_no_state(&loader, params);
    if (context == nullptr) {
        return failed(fmt::format("the library refused the model file {}", path));
    }
    // From here the backend owns the context, and the Transcriber keeps the backend through a
    // shared pointer.
    return std::make_shared<Transcriber>(std::make_shared<WhisperBackend>(context));
}

namespace speech {

// whisper.cpp and ggml each have their own log callback, so both are set. The small lambda turns
// ggml's level type into an int, which keeps ggml out of the header.
void install_log_sink() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        const ggml_log_callback forward = [](ggml_log_level level, const char* text, void* data) {
            log_sink(static_cast<int>(level), text, data);
        };
        whisper_log_set(forward, nullptr);
        ggml_log_set(forward, nullptr);
    });
}

void log_sink(int level, const char* text, void*) {
    if (text == nullptr) {
        return;
    }
    // Library text may hold broken UTF-8, so it is repaired before it is trimmed. The repaired
    // string has its own name because the trimmed view must not outlive it.
    const std::string replaced = base::utf8::replace_invalid(text);
    const std::string_view trimmed = base::utf8::trim(replaced);
    // The library also prints bare line ends, which would otherwise become empty records.
    if (trimmed.empty()) {
        return;
    }
    const base::log::Level ours = program_level(level, trimmed);
    if (base::log::passes(ours)) {
        base::log::write(ours, LOG_TARGET, trimmed);
    }
}

}  // namespace speech

}  // namespace ml
