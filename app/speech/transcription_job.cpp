/*
 * Turns a stretch of a document's audio into markers and plain text. The job runs as a chain in
 * which each step can end it with a text for the user: pick the range, mix and resample it, reject
 * silence, get the model, transcribe, then merge the new markers with the old. The model comes
 * through a function, so the chain does not know where models are kept; the source given here
 * shares one locked cache across the process. Cancelling is judged around the chain, where a
 * failure after a cancel request is turned into a cancellation.
 */
#include "app/speech/transcription_job.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "app/speech/manager.hpp"
#include "app/speech/manifest.hpp"
#include "app/speech/speech_model.hpp"
#include "base/files.hpp"
#include "base/json.hpp"
#include "base/utf8.hpp"
#include "sound/dsp/resample.hpp"

namespace ml::transcribe {
namespace {

// Counted in characters, not bytes, so a cut never splits a UTF-8 sequence.
constexpr std::size_t MARKER_NAME_CHARS = 48;
// A linear sample level, 80 dB below full scale.
constexpr float SILENCE_BELOW = 0.0001F;
constexpr std::uint64_t SETTINGS_LIMIT = 1 << 20;

// Replaces the first placeholder only; a text without one comes back unchanged, and the reason is
// then not shown.
std::string filled(std::string_view text, std::string_view reason) {
    std::string out(text);
    if (const auto at = out.find("{reason}"); at != std::string::npos) {
        // 8 is the length of "{reason}".
        out.replace(at, 8, reason);
    }
    return out;
}

// Frames of a time in seconds: negative times count as 0, times beyond the
// 64-bit range as its largest value.
std::uint64_t frames_of(double seconds, std::uint32_t rate) {
    // A NaN time passes through std::max, because its comparison with 0 is false, and is caught by
    // the next test. 1.5 s at 44100 Hz gives 66150 frames.
    const double frames = std::floor(std::max(seconds, 0.0) * rate);
    if (std::isnan(frames)) {
        return 0;
    }
    // The bound is 2^64, which a double holds exactly, while the largest 64-bit value is not
    // representable. Casting a double at or above it would be undefined.
    if (frames >= 18446744073709551616.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(frames);
}

// Compares against the room left above `a`, since the sum itself would wrap around before it could
// be tested.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return b > std::numeric_limits<std::uint64_t>::max() - a
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// The ellipsis comes on top of the limit, so a shortened name has 49 characters.
std::string marker_name(const std::string& text) {
    if (base::utf8::count_chars(text) <= MARKER_NAME_CHARS) {
        return text;
    }
    return std::string(base::utf8::first_chars(text, MARKER_NAME_CHARS)) + "\u2026";
}

// The range's channels mixed to one at the document's rate, then at 16 kHz.
std::expected<std::vector<float>, std::string> mono_16k(const audio::AudioBuffer& audio,
                                                        std::uint64_t first, std::uint64_t end) {
    // At least 1, so that a buffer without channels is not divided by zero below.
    const std::size_t channels = std::max<std::size_t>(audio.channel_count(), 1);
    // Needs first <= end, or the unsigned difference wraps to a huge size; the caller has already
    // turned away empty ranges.
    std::vector<float> mono(end - first, 0.0F);
    audio.for_each_run(first, end, [&](const audio::AudioBuffer::Run& run) {
        // A run's position counts from the document's start, the mix from the range's start.
        float* out = mono.data() + (run.first - first);
        for (std::size_t c = 0; c < audio.channel_count(); ++c) {
            const auto samples = run.channel(c);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                out[i] += samples[i];
            }
        }
    });
    // The average keeps the level within that of the channels: two samples of 0.8 give 0.8, not
    // 1.6.
    for (float& sample : mono) {
        sample /= static_cast<float>(channels);
    }
    auto buffer = audio::AudioBuffer::create(audio.sample_rate(), {std::move(mono)});
    if (!buffer) {
        return std::unexpected(buffer.error().message());
    }
    auto resampled = dsp::resample(*buffer, SAMPLE_RATE);
    if (!resampled) {
        return std::unexpected(resampled.error().message());
    }
    const auto channel = resampled->channel(0);
    return std::vector<float>(channel.begin(), channel.end());
}

Outcome transcribed(const Job& job, ml::Progress& progress, const ModelSource& models,
                    const JobTexts& texts) {
    const audio::AudioBuffer& audio = *job.audio;
    const std::uint64_t n = audio.frames();
    std::uint64_t first = 0;
    std::uint64_t end = n;
    // An empty or reversed selection stands for the whole document.
    if (job.selection_start < job.selection_end) {
        first = std::min(job.selection_start, n);
        end = std::min(job.selection_end, n);
    }
    // Reached by an empty document, and by a selection lying wholly past the end, which the
    // clamping above shrinks to nothing.
    if (first >= end) {
        return Failed{texts.no_speech};
    }
    auto samples = mono_16k(audio, first, end);
    if (!samples) {
        return Failed{samples.error()};
    }
    // Tested before the model is asked for, so a silent range does not cost a model load.
    if (std::ranges::all_of(*samples, [](float s) { return std::abs(s) < SILENCE_BELOW; })) {
        return Failed{texts.no_speech};
    }
    // The source's error is already a text for the user and is passed on as it is, while the
    // transcriber's error below is set into the `failed` text.
    auto model = models(job.model_id, job.gpu, texts);
    if (!model) {
        return Failed{model.error()};
    }
    auto transcript = (*model)->transcribe(*samples, std::nullopt, progress);
    if (!transcript) {
        return Failed{filled(texts.failed, transcript.error().display())};
    }
    if (transcript->segments.empty()) {
        return Failed{texts.no_speech};
    }
    const std::vector<CaptionLine> lines = caption_lines(transcript->segments);
    Done done;
    // The document's markers stay shared; the new ones follow them before
    // the stable sort, so equal starts keep the older marker first.
    std::vector<session::Shared<session::Marker>> markers = *job.markers;
    // The transcript's times count from the start of the range; line_markers moves them to
    // document frames, which is why it gets the document's rate and not the 16 kHz of the samples.
    for (session::Marker& marker : line_markers(lines, first, end, audio.sample_rate())) {
        markers.emplace_back(std::move(marker));
    }
    std::ranges::stable_sort(markers, {}, [](const auto& marker) { return marker->start; });
    done.markers = session::SharedList<session::Marker>(std::move(markers));
    for (const CaptionLine& line : lines) {
        done.text += done.text.empty() ? "" : "\n";
        done.text += line.text;
    }
    return done;
}

}  // namespace

// Asks in the order of the list and stops at the first hit. The fallback is returned without being
// installed, so the caller can't take the result as proof of a model. The view refers to a
// constant and outlives the call.
std::string_view choose_model(const std::function<bool(std::string_view)>& is_installed) {
    for (std::string_view id : SPEECH_MODEL_IDS) {
        if (is_installed(id)) {
            return id;
        }
    }
    return FALLBACK_MODEL;
}

bool graphics_card_choice(const std::optional<std::filesystem::path>& models_dir) {
    if (!models_dir) {
        return true;
    }
    auto bytes = base::fs_util::read_limited(*models_dir / "settings.json", SETTINGS_LIMIT);
    if (!bytes) {
        return true;
    }
    // Borrows the bytes read above, which must live until the parse is done.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto value = base::json::parse(text);
    if (!value || !value->is_object()) {
        return true;
    }
    const auto gpu = value->find("gpu");
    // Only a real boolean counts: `"gpu": 0` gives true, not false.
    return gpu == value->end() || !gpu->is_boolean() ? true : gpu->get<bool>();
}

// With a range of 44100 to 88200 at 44100 Hz, a line from 0.5 s to 2 s starts at 66150; its end,
// 132300, is cut to 88200, which leaves a length of 22050.
std::vector<session::Marker> line_markers(const std::vector<CaptionLine>& lines,
                                          std::uint64_t range_first, std::uint64_t range_end,
                                          std::uint32_t rate) {
    std::vector<session::Marker> markers;
    for (const CaptionLine& line : lines) {
        const std::uint64_t start =
            std::min(saturating_add(range_first, frames_of(line.start, rate)), range_end);
        // Raising the end to the start first makes a line with reversed times 0 frames long; the
        // unsigned subtraction below would otherwise wrap.
        const std::uint64_t end = std::min(
            std::max(saturating_add(range_first, frames_of(line.end, rate)), start), range_end);
        markers.push_back({marker_name(line.text), start, end - start, line.text});
    }
    return markers;
}

ModelSource installed_models() {
    return [](std::string_view id, bool gpu, const JobTexts& texts)
               -> std::expected<std::shared_ptr<const ml::Transcriber>, std::string> {
        // Static inside the lambda, so every source this function returns uses the same lock and
        // cache.
        static std::mutex lock;
        static std::map<std::pair<std::string, bool>, std::shared_ptr<const ml::Transcriber>>
            loaded;
        const std::pair<std::string, bool> key{std::string(id), gpu};
        {
            // Held for the lookup only, so a slow load does not block jobs whose model is ready.
            // Two threads may thus load the same model; the cache keeps the later one, and shared
            // ownership keeps the other alive for its user.
            const std::scoped_lock guard(lock);
            if (const auto found = loaded.find(key); found != loaded.end()) {
                return found->second;
            }
        }
        auto files = models::checked_model_files(::ml::ModelList::builtin(), id);
        if (!files) {
            return std::unexpected(files.error().display());
        }
        // A successful check can still list no files, and front() on an empty list is undefined.
        if (files->files.empty()) {
            return std::unexpected(texts.no_files);
        }
        auto model = ::ml::load_speech_model(files->files.front().string());
        if (!model) {
            return std::unexpected(model.error().display());
        }
        const std::scoped_lock guard(lock);
        // Only successes are stored, so a failed load is tried again by the next job.
        loaded[key] = *model;
        return *model;
    };
}

Outcome run_job(const Job& job, ml::Progress& progress, const ModelSource& models,
                const JobTexts& texts) {
    if (progress.is_cancelled()) {
        return Cancelled{};
    }
    Outcome outcome = transcribed(job, progress, models, texts);
    // A job that finished in spite of a late cancel request stays `Done`, and its result is kept.
    if (std::holds_alternative<Failed>(outcome) && progress.is_cancelled()) {
        return Cancelled{};
    }
    if (std::holds_alternative<Done>(outcome)) {
        progress.report(1.0F);
    }
    return outcome;
}

}  // namespace ml::transcribe
