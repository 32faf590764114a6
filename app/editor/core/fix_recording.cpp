/*
 * Repairs a recording in one background job and then tells the user what changed. The editor
 * starts the job with a shared report slot; the job measures loudness, probes the opening of the
 * audio for mains hum, builds the effect chain and applies it to a copy of the file. It measures
 * again and fills the slot, which the completion callback empties to word the notice. The slot is
 * the only state the two sides share, and its mutex guards it.
 */
#include "app/editor/core/fix_recording.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/editor/core/editor.hpp"
#include "app/editor/core/job_texts.hpp"
#include "app/editor/core/range_replacement.hpp"
#include "app/editor/core/texts.hpp"
#include "sound/dsp/analysis/spectrum.hpp"
#include "sound/dsp/loudness/loudness.hpp"

namespace sound_app::editor {

namespace {

// Also the shortest audio the hum probe accepts. At 48000 Hz it covers about 0.34 seconds, and one
// bin is 48000 / 16384 = 2.93 Hz wide.
constexpr std::uint64_t HUM_FFT = 16384;
constexpr double HUM_SECONDS = 30.0;
constexpr float HUM_PROMINENCE_DB = 12.0f;
constexpr float HUM_LEVEL_DB = -80.0f;

// The equaliser of the repair, in row order: high-pass at 80 Hz, a little
// less mud at 250 Hz, a little more presence at 4 kHz.
constexpr std::array<float, 17> VOICE_EQ = {1, 80,   100, 0, 250,  -2, 1, 1500, 0,
                                            1, 4000, 2,   1, 8000, 0,  0, 16000};

// Both limits must be exceeded, so a peak exactly 12 dB above its surroundings does not count, nor
// does a prominent one at -80 dB or below. A NaN prominence fails the comparison too.
bool counts(const meters::HumProbe& probe) {
    return probe.found && probe.prominence > HUM_PROMINENCE_DB && probe.level > HUM_LEVEL_DB;
}

// A failed measurement and one that yields no value both come out as none, so the repair goes on
// and the notice shows "-" in that place.
std::optional<double> integrated(const audio::AudioBuffer& audio) {
    auto measured = dsp::integrated_loudness(audio);
    return measured ? *measured : std::nullopt;
}

RackItem item(dsp::EffectKind kind, std::vector<float> values) {
    return effects::normalized({.fx = kind, .values = std::move(values), .on = true});
}

std::string lufs_text(const std::optional<double>& value) {
    return value ? fmt::format("{:.1f}", *value) : std::string("-");
}

}  // namespace

// With 2.93 Hz bins and f = 50, the centre is bin 17 and the peak is the highest of bins 16 to 18.
// The mean is taken over bins 11 to 14 and 19 to 21, which leave out the peak's own bins.
meters::HumProbe meters::peak_near(std::span<const float> s, float w, float f) {
    const auto bin = [&](float hz) {
        return static_cast<std::size_t>(std::max(std::trunc(hz / w), 0.0f));
    };
    const auto k = static_cast<std::size_t>(std::max(std::round(f / w), 0.0f));
    // The bin above the centre must exist, as the loop below reads it. An empty spectrum ends here
    // as well, with found left false.
    if (k + 1 >= s.size()) {
        return {};
    }
    float peak = -std::numeric_limits<float>::infinity();
    // Starting at 0 when k is 0 keeps the unsigned k - 1 from wrapping round to a huge index.
    for (std::size_t i = k == 0 ? 0 : k - 1; i <= k + 1; ++i) {
        // If all three bins are NaN the peak stays at minus infinity, which cannot pass the level
        // limit in counts.
        if (!std::isnan(s[i])) {
            peak = std::max(peak, s[i]);
        }
    }
    const std::array<std::pair<std::size_t, std::size_t>, 2> bands{{
        {bin(f - 15.0f), bin(f - 6.0f)},
        {bin(f + 6.0f), bin(f + 15.0f)},
    }};
    double sum = 0.0;
    std::size_t count = 0;
    for (const auto& [from, to] : bands) {
        // The upper bound is exclusive, so it may equal the size. A spectrum that ends before a
        // band does gives no probe instead of a mean over part of it.
        if (from > to || to > s.size()) {
            return {};
        }
        for (std::size_t i = from; i < to; ++i) {
            sum += s[i];
            ++count;
        }
    }
    // Wide bins can leave both bands empty: at 384000 Hz, 35 and 44 Hz both fall in bin 1. The
    // mean is then 0, which avoids a division by zero and makes the prominence equal to the peak.
    const float mean = count == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(count));
    return {.found = true, .frequency = f, .prominence = peak - mean, .level = peak};
}

std::optional<float> jobs::mains_hum(const audio::AudioBuffer& audio) {
    const std::uint64_t span = std::min(
        audio.frames(), static_cast<std::uint64_t>(std::floor(HUM_SECONDS * audio.sample_rate())));
    // Less than one transform of audio cannot be probed. The answer is none, as for clean audio,
    // so the chain merely goes without its hum step.
    if (span < HUM_FFT) {
        return std::nullopt;
    }
    const audio::AudioBuffer head = audio.slice(0, span);
    auto spectrum = dsp::analyze_spectrum(head.channels(), HUM_FFT);
    if (!spectrum) {
        return std::nullopt;
    }
    const float w = static_cast<float>(audio.sample_rate()) / static_cast<float>(HUM_FFT);
    const meters::HumProbe fifty = meters::peak_near(*spectrum, w, 50.0f);
    const meters::HumProbe sixty = meters::peak_near(*spectrum, w, 60.0f);
    float chosen = 0.0f;
    if (counts(fifty)) {
        // When both frequencies count, the more prominent one wins and a tie goes to 60 Hz: 15 dB
        // against 15 dB picks 60.
        chosen = counts(sixty) && sixty.prominence >= fifty.prominence ? 60.0f : 50.0f;
    } else if (counts(sixty)) {
        chosen = 60.0f;
    } else {
        return std::nullopt;
    }
    return chosen > 55.0f ? 1.0f : 0.0f;
}

std::vector<RackItem> jobs::fix_chain(std::optional<float> mains, std::size_t target) {
    using Kind = dsp::EffectKind;
    // An index past the table takes its last row: 9 becomes 4, giving -19 LUFS with a -3 dB
    // ceiling.
    const LoudnessTargetRow loudness =
        LOUDNESS_TARGETS[std::min(target, LOUDNESS_TARGETS.size() - 1)];
    std::vector<RackItem> chain;
    if (mains) {
        chain.push_back(item(Kind::Hum, {*mains, 6.0f, 30.0f}));
    }
    chain.push_back(item(Kind::Clicks, {5.0f}));
    chain.push_back(item(Kind::AdaptiveNoise, {10.0f, 1.5f, 0.6f}));
    chain.push_back(item(Kind::DeEsser, {6000.0f, -30.0f, 10.0f}));
    chain.push_back(item(Kind::Equalizer, {VOICE_EQ.begin(), VOICE_EQ.end()}));
    // Matching has to stay last, since a step after it would shift the loudness it has just set.
    chain.push_back(item(Kind::MatchLoudness, {loudness.lufs, loudness.ceiling_dbtp}));
    return chain;
}

EditOutcome jobs::fix_recording(EditJob job, std::size_t target,
                                const std::shared_ptr<FixReportSlot>& report) {
    const audio::AudioBuffer& source = job.file.audio->buffer();
    const std::optional<double> before = integrated(source);
    const std::vector<RackItem> items = fix_chain(mains_hum(source), target);
    const bool hum_removed = std::ranges::any_of(
        items, [](const RackItem& it) { return it.fx == dsp::EffectKind::Hum; });
    // Only the range is zeroed; the rest of the selection, such as its channels, is kept. An empty
    // range stands for the whole length here.
    Selection whole = job.selection;
    whole.start = whole.end = 0;
    // The effects go into a copy, so a failed or cancelled run returns its error with the slot
    // still empty.
    session::document::File file = job.file;
    auto selection = audio_edits::replace_range(file, whole, effects::chain_from_params(items), {},
                                                job.cancelled.get());
    if (!selection) {
        return std::unexpected(std::move(selection.error()));
    }
    const std::optional<double> after = integrated(file.audio->buffer());
    {
        // The slow measuring is done before the lock is taken, which is held just for the
        // assignment.
        const std::lock_guard lock(report->lock);
        report->report = FixReport{.before = before, .after = after, .hum_removed = hum_removed};
    }
    return EditSuccess{.file = std::move(file), .selection = std::move(*selection)};
}

void Editor::fix_recording(EditorContext& cx, std::size_t loudness_target) {
    const OpenDocument* document = active_document();
    const session::document::File* file =
        document == nullptr ? nullptr : document->history.audio_file();
    if (file == nullptr || file->audio->channel_count() == 0 || file->audio->frames() == 0) {
        return;
    }
    // Both callbacks hold the slot, so it outlives this function and lasts until the later of them
    // is gone.
    auto report = std::make_shared<FixReportSlot>();
    (void)start_edit_job(
        cx, std::string(texts::FIX_RECORDING),
        [loudness_target, report](EditJob job) {
            return jobs::fix_recording(std::move(job), loudness_target, report);
        },
        [report](Editor& editor, EditorContext& inner,
                 const std::expected<void, std::string>& result) {
            editor.fix_result_toast(inner, *report, result);
        });
}

void Editor::fix_result_toast(EditorContext& cx, FixReportSlot& slot,
                              const std::expected<void, std::string>& result) {
    std::optional<FixReport> report;
    {
        const std::lock_guard lock(slot.lock);
        // Taking the report out empties the slot, so a second call would show nothing. The lock is
        // released before the toast is made.
        report = std::exchange(slot.report, std::nullopt);
    }
    if (!result || !report) {
        return;
    }
    const std::string before = lufs_text(report->before);
    const std::string after = lufs_text(report->after);
    show_toast(*services.toasts,
               texts::fill(texts::tr(report->hum_removed ? texts::FIX_DONE_HUM : texts::FIX_DONE),
                           {{"before", before}, {"after", after}}));
    notify_guide(cx.app(), "fix");
}

}  // namespace sound_app::editor
