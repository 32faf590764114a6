/*
 * Measures loudness, spectrum and short noises, and files the loudness results with the document
 * they belong to. Analyze and the session overview set a running flag, start a background job on
 * captured data, and look the document up by id when the job returns. Results and failures keep
 * the generation they were measured at, which prevents repeating a failed measurement or an
 * up-to-date overview. The noise search mixes to mono, turns frames into band levels, scores each
 * frame against its surroundings and converts short runs of high scores into spans with a
 * frequency range. Selecting the next noise steps through such a list from the current selection.
 */
#include "app/editor/core/analysis_jobs.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/editor/core/edit_jobs.hpp"
#include "app/editor/core/editor.hpp"
#include "app/editor/core/job_texts.hpp"
#include "app/editor/core/texts.hpp"
#include "base/par.hpp"
#include "sound/dsp/analysis/frame_scores.hpp"
#include "sound/dsp/analysis/spectrum.hpp"
#include "sound/dsp/fft/stft.hpp"

namespace sound_app::editor {

namespace {

constexpr std::uint64_t ANALYSIS_FFT = 4096;

// The noise search: frames of 1024 samples every 512, 48 bands evenly
// spaced in log frequency from 40 Hz to half the rate.
constexpr std::uint64_t NOISE_FFT = 1024;
// The shifts by 9 in find_noises divide by this hop, so they must change together with it.
constexpr std::uint64_t NOISE_HOP = 512;
constexpr std::size_t BANDS = dsp::SCORE_BANDS;
constexpr float NOISE_FLOOR_DB = -80.0f;
// Lies under NOISE_FLOOR_DB, so band_excess passes over bands that have no level of their own.
constexpr float NO_BINS_DB = -120.0f;
// Used twice: a frame must score this much to start a run, and a band may lie at most this far
// below the strongest one to count as part of the noise. RUN_DB is lower, so a run reaches out
// over the weaker frames around its start.
constexpr float STANDS_OUT_DB = 12.0f;
constexpr float RUN_DB = 6.0f;
constexpr float BAND_DB = 6.0f;

struct NoiseTables {
    // Band b covers edges[b] up to but not including edges[b + 1], hence one edge more than there
    // are bands.
    std::array<float, BANDS + 1> edges{};
    // The band of every bin, or BANDS for none.
    std::vector<std::size_t> band_of_bin;
    float nyquist = 0.0f;
};

NoiseTables noise_tables(std::uint32_t rate) {
    NoiseTables tables;
    // A rate of 0 is taken as 1 to keep the logarithmic spacing defined.
    const double r = rate == 0 ? 1.0 : rate;
    tables.nyquist = static_cast<float>(r / 2.0);
    for (std::size_t k = 0; k <= BANDS; ++k) {
        tables.edges[k] =
            static_cast<float>(40.0 * std::pow(r / 2.0 / 40.0, static_cast<double>(k) / BANDS));
    }
    // At 48000 Hz the bins are 46.875 Hz apart. Bin 0 lies under 40 Hz and bin 512 on the
    // exclusive last edge, so both get no band. Bin 1 falls into band 1, about 45.7 to 52.2 Hz,
    // and band 0 stays without any bin because the lowest bands are narrower than the bin spacing.
    for (std::uint64_t j = 0; j <= NOISE_FFT / 2; ++j) {
        const double hz = static_cast<double>(j) * r / NOISE_FFT;
        std::size_t band = BANDS;
        for (std::size_t k = 0; k < BANDS; ++k) {
            if (tables.edges[k] <= hz && hz < tables.edges[k + 1]) {
                band = k;
                break;
            }
        }
        tables.band_of_bin.push_back(band);
    }
    return tables;
}

// The mean of the channels. A sample that is not finite counts as silence:
// through the running sums it would spoil every later frame's mean.
std::vector<float> mono_mix(const audio::AudioBuffer& audio) {
    std::vector<float> mono(audio.frames(), 0.0f);
    const auto channels = static_cast<float>(audio.channel_count());
    audio.for_each_run(0, audio.frames(), [&](const audio::AudioBuffer::Run& run) {
        float* out = mono.data() + run.first;
        for (std::size_t c = 0; c < audio.channel_count(); ++c) {
            const auto samples = run.channel(c);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                out[i] += std::isfinite(samples[i]) ? samples[i] : 0.0f;
            }
        }
    });
    // Finite samples can still add up to infinity, so the sum is checked again. The division needs
    // at least one channel, which find_noises makes sure of before calling.
    for (float& sample : mono) {
        sample = std::isfinite(sample) ? sample / channels : 0.0f;
    }
    return mono;
}

// 48 levels a frame, frame-major.
std::vector<float> band_levels(const dsp::Stft& stft, std::span<const float> mono,
                               const NoiseTables& tables, std::uint64_t frames) {
    // Frames that cannot be analysed and bands without bins keep this starting level.
    std::vector<float> levels(frames * BANDS, NO_BINS_DB);
    // Chunks run in parallel without a lock because each writes only the rows of its own frames.
    // The transform buffers are made per chunk for the same reason.
    base::par::for_chunks(0, frames, [&](std::size_t first, std::size_t last) {
        dsp::StftBuffers buffers = stft.make_buffers();
        for (std::size_t frame = first; frame < last; ++frame) {
            std::array<double, BANDS> sums{};
            std::array<std::uint32_t, BANDS> counts{};
            if (!stft.analyse(mono, frame, buffers)) {
                continue;
            }
            for (std::size_t j = 0; j < tables.band_of_bin.size(); ++j) {
                const std::size_t band = tables.band_of_bin[j];
                if (band < BANDS) {
                    sums[band] += std::norm(buffers.bins[j]);
                    ++counts[band];
                }
            }
            for (std::size_t b = 0; b < BANDS; ++b) {
                if (counts[b] > 0) {
                    // The mean power per bin in decibels. The factor 2^-20 equals 1 / NOISE_FFT
                    // squared and has to follow that constant. Adding 1e-12 keeps the logarithm
                    // finite and puts digital silence at -120 dB, the same as NO_BINS_DB.
                    levels[frame * BANDS + b] = static_cast<float>(
                        10.0 * std::log10(sums[b] / counts[b] * std::ldexp(1.0, -20) + 1e-12));
                }
            }
        }
    });
    return levels;
}

// Row f holds the sums of the levels before frame f, with a first row of zeros. The total over
// frames 10 to 14 is then row 15 minus row 10, whatever the window's length. Doubles keep these
// differences accurate when the sums grow large.
std::vector<double> running_sums(std::span<const float> levels, std::uint64_t frames) {
    std::vector<double> sums((frames + 1) * BANDS, 0.0);
    for (std::uint64_t f = 0; f < frames; ++f) {
        for (std::size_t b = 0; b < BANDS; ++b) {
            sums[(f + 1) * BANDS + b] = sums[f * BANDS + b] + levels[f * BANDS + b];
        }
    }
    return sums;
}

// How far each band of frame f rises above its local mean; 0 under the floor.
std::array<float, BANDS> band_excess(const dsp::BandLevels& bands, std::uint64_t f) {
    // The window includes f itself and is cut off at both ends of the audio, so the mean divides
    // by the frames really covered. With a half window of 23, frame 5 is averaged over frames 0 to
    // 28, which is 29 frames. As f is below the frame count, the divisor is at least 1.
    const std::uint64_t d = f > bands.half_window ? f - bands.half_window : 0;
    const std::uint64_t m = std::min(f + bands.half_window + 1, bands.frames);
    std::array<float, BANDS> excess{};
    for (std::size_t b = 0; b < BANDS; ++b) {
        const float level = bands.levels[f * BANDS + b];
        if (level < NOISE_FLOOR_DB) {
            continue;
        }
        const double mean = (bands.prefix[m * BANDS + b] - bands.prefix[d * BANDS + b]) /
                            static_cast<double>(m - d);
        excess[b] = static_cast<float>(level - mean);
    }
    return excess;
}

}  // namespace

// ---- Bodies

std::expected<FileAnalysis, std::string> jobs::analyze(const audio::AudioBuffer& audio,
                                                       std::uint64_t start, std::uint64_t end) {
    const audio::AudioBuffer range = audio.slice(start, end);
    auto loudness = dsp::analyze_loudness(range);
    if (!loudness) {
        return std::unexpected(loudness.error().fmt());
    }
    auto spectrum = dsp::analyze_spectrum(range.channels(), ANALYSIS_FFT);
    // An end before the start is stored as an empty range: 900..400 of 1000 frames becomes
    // 900..900. The spectrum is optional here, while failed loudness has already returned.
    return FileAnalysis{
        .loudness = std::move(*loudness),
        .spectrum = spectrum ? std::move(*spectrum) : std::vector<float>{},
        .start = std::min(start, audio.frames()),
        .end = std::min(std::max(end, start), audio.frames()),
        .generation = 0,
    };
}

std::expected<dsp::LoudnessStats, std::string> jobs::session_overview(
    const session::Session& session, session::GuardedMediaCache& media) {
    // The session is mixed in full before it is measured, and an error in either step ends the
    // job.
    auto mixed = mixdown(session, media);
    if (!mixed) {
        return std::unexpected(std::move(mixed.error()));
    }
    auto loudness = dsp::analyze_loudness(*mixed);
    if (!loudness) {
        return std::unexpected(loudness.error().fmt());
    }
    return std::move(*loudness);
}

std::vector<FoundSpan> jobs::find_noises(const audio::AudioBuffer& audio) {
    const std::uint64_t n = audio.frames();
    auto stft = dsp::Stft::create(NOISE_FFT, NOISE_HOP);
    // Also protects the code below, which divides by the channel count and computes n - 1.
    if (audio.channel_count() == 0 || n == 0 || !stft) {
        return {};
    }
    const NoiseTables tables = noise_tables(audio.sample_rate());
    const std::vector<float> mono = mono_mix(audio);
    const std::uint64_t frames = stft->frame_count(n);
    const std::vector<float> levels = band_levels(*stft, mono, tables, frames);
    const std::vector<double> sums = running_sums(levels, frames);
    const std::uint64_t rate = audio.sample_rate();
    // The half window is a quarter of a second counted in hops: at 48000 Hz, 12000 >> 9 gives 23
    // frames on either side, and never fewer than 2.
    const dsp::BandLevels bands{
        .levels = levels,
        .prefix = sums,
        .half_window = std::max<std::uint64_t>((rate / 4) >> 9, 2),
        .frames = frames,
        .length = n,
    };
    // Half a second in hops, 46 frames at 48000 Hz. Longer runs are not reported as short noises.
    const std::uint64_t longest = std::max<std::uint64_t>((rate / 2) >> 9, 1);
    const std::vector<float> novelty = dsp::frame_scores(bands, 0, frames);

    std::vector<FoundSpan> spans;
    std::uint64_t f = 0;
    while (f < frames && spans.size() < MAX_FOUND_SPANS) {
        // Written as a negated comparison so that a score that is not a number is skipped too.
        if (!(novelty[f] >= STANDS_OUT_DB)) {
            ++f;
            continue;
        }
        // Walks back from the strong frame to where the run began. It cannot enter an earlier run,
        // because the frame that ended that one scored below RUN_DB.
        std::uint64_t d = f;
        while (d > 0 && novelty[d - 1] >= RUN_DB) {
            --d;
        }
        std::uint64_t e = f;
        while (e < frames && novelty[e] >= RUN_DB) {
            ++e;
        }
        // Continues after the run even when it is dropped below. As the strong frame itself passes
        // RUN_DB, e lies beyond the old f and the loop advances.
        f = e;
        if (e - d > longest) {
            continue;
        }
        std::uint64_t peak = d;
        for (std::uint64_t p = d; p < e; ++p) {
            // Among equal scores the last frame wins.
            if (novelty[p] >= novelty[peak]) {
                peak = p;
            }
        }
        const std::array<float, BANDS> excess = band_excess(bands, peak);
        // With excesses of 20, 9 and 7 dB the threshold is 8, so the band at 9 counts and the one
        // at 7 does not, although it is above BAND_DB.
        const float threshold = *std::ranges::max_element(excess) - STANDS_OUT_DB;
        const auto stands_out = [&](std::size_t b) {
            return excess[b] > BAND_DB && excess[b] >= threshold;
        };
        // Only the lowest and highest such bands are kept, so weaker bands between them become
        // part of the reported range.
        std::optional<std::size_t> first;
        std::size_t last = 0;
        for (std::size_t b = 0; b < BANDS; ++b) {
            if (stands_out(b)) {
                first = first.value_or(b);
                last = b;
            }
        }
        if (!first) {
            continue;
        }
        // Widens the run by one hop on both sides: frames 10 up to 14 give samples 4608 to 7680.
        // The test before the subtraction prevents unsigned wraparound near the beginning, and the
        // limits to n - 1 and n keep the span non-empty and inside the audio.
        spans.push_back({
            .start = std::min(d * NOISE_HOP > NOISE_HOP ? d * NOISE_HOP - NOISE_HOP : 0, n - 1),
            .end = std::min(e * NOISE_HOP + NOISE_HOP, n),
            .low = tables.edges[*first],
            .high = std::min(tables.edges[last + 1], tables.nyquist),
        });
    }
    return spans;
}

// ---- The editor's side

void Editor::analyze(EditorContext& cx, AnalyzeRange range) {
    OpenDocument* document = active_document();
    if (document == nullptr) {
        return;
    }
    const session::document::File* file = document->history.audio_file();
    if (file == nullptr) {
        // Forgetting both the overview and its failure lets an explicit Analyze measure the
        // session again at an unchanged generation.
        document->jobs.overview.reset();
        document->jobs.overview_failed_at.reset();
        refresh_session_overview(cx);
        return;
    }
    if (document->jobs.analysis_running) {
        return;
    }
    std::uint64_t start = document->selection.start;
    std::uint64_t end = document->selection.end;
    // An empty selection means the whole file.
    if (range == AnalyzeRange::WholeFile || end <= start) {
        start = 0;
        end = file->audio->frames();
    }
    const FailedMeasurement attempt{.generation = document->generation, .start = start, .end = end};
    if (document->jobs.analysis_failed == attempt) {
        return;  // the same content failed before; an edit tries again
    }
    document->jobs.analysis_running = true;
    // The id is kept instead of the pointer, as the document may be closed before the job ends.
    const std::uint32_t id = document->id;
    // The job captures the audio and the range, so it does not read the document while the user
    // goes on editing.
    auto result = cx.app().background().spawn(
        [audio = file->audio, start, end] { return jobs::analyze(audio->buffer(), start, end); });
    cx.app()
        .spawn([weak = cx.weak_self(), id, attempt,
                result = std::move(result)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto analysis = co_await std::move(result);
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                // The guide hears of the measurement however it ended.
                notify_guide(inner.app(), "analyze");
                inner.notify();
                OpenDocument* found = editor.find_document(id);
                if (found == nullptr) {
                    return;
                }
                // Cleared for success and failure alike; a flag left set would block every later
                // Analyze of this document.
                found->jobs.analysis_running = false;
                if (analysis) {
                    // Stamped with the generation from the start of the job, since an edit may
                    // have changed the document's own in the meantime.
                    analysis->generation = attempt.generation;
                    found->jobs.analysis =
                        std::make_shared<const FileAnalysis>(std::move(*analysis));
                    found->jobs.analysis_failed.reset();
                } else {
                    found->jobs.analysis_failed = attempt;
                }
            });
        })
        .detach();
}

void Editor::on_analyze(EditorContext& cx) {
    const OpenDocument* document = active_document();
    const bool session = document != nullptr && document->history.is_session();
    // The tab is switched before analyze, which can return without starting anything, so the panel
    // is shown in either case.
    panels.right_tab = session ? RightTab::Fixes : RightTab::Analysis;
    cx.notify();
    analyze(cx, AnalyzeRange::Selection);
}

void Editor::refresh_session_overview(EditorContext& cx) {
    OpenDocument* document = active_document();
    if (document == nullptr || !document->history.is_session()) {
        return;
    }
    DocumentJobs& state = document->jobs;
    // Returns without recording anything, so a later call can still measure once the running job
    // or the media loading is done.
    if (state.overview_running || document->caches.media_loading) {
        return;
    }
    const session::Session& session = *document->history.session();
    if (session::Session::end_frame(session.tracks) == 0) {
        return;
    }
    const std::uint64_t generation = document->generation;
    // One attempt per generation, whether it succeeded or failed; an edit that raises the
    // generation makes the next call measure again.
    if ((state.overview && state.overview->generation == generation) ||
        state.overview_failed_at == generation) {
        return;
    }
    state.overview_running = true;
    const std::uint32_t id = document->id;
    // The task gets its own copy of the session, so edits made during the mix do not reach it.
    auto result =
        cx.app().background().spawn([session = session, media = document->caches.render_state] {
            return jobs::session_overview(session, *media);
        });
    cx.app()
        .spawn([weak = cx.weak_self(), id, generation,
                result = std::move(result)](fw::AsyncApp app) mutable -> fw::Task<> {
            auto loudness = co_await std::move(result);
            (void)weak.update(app, [&](Editor& editor, EditorContext& inner) {
                OpenDocument* found = editor.find_document(id);
                if (found == nullptr) {
                    return;
                }
                found->jobs.overview_running = false;
                if (loudness) {
                    // If the session was edited during the job, this generation no longer matches
                    // the document's and the next refresh measures anew.
                    found->jobs.overview = std::make_shared<const SessionOverview>(SessionOverview{
                        .loudness = std::move(*loudness), .generation = generation});
                } else {
                    found->jobs.overview_failed_at = generation;
                }
                inner.notify();
            });
        })
        .detach();
}

void Editor::select_next_span(EditorContext& cx, std::span<const FoundSpan> spans) {
    if (spans.empty()) {
        show_toast(*services.toasts, std::string(texts::tr(texts::NO_SHORT_NOISES)));
        return;
    }
    const OpenDocument* document = active_document();
    // A selection with a band is taken as a noise already visited, so the search starts one frame
    // later. With spans starting at 100, 500 and 900, a banded selection at 100 leads to 500,
    // while a plain one at 100 still finds the span at 100.
    const std::uint64_t from =
        document == nullptr ? 0 : document->selection.start + (document->selection.band ? 1 : 0);
    const auto next =
        std::ranges::find_if(spans, [&](const FoundSpan& span) { return span.start >= from; });
    // Past the last span the search wraps round to the first. This relies on the spans being in
    // time order.
    const std::size_t index =
        next == spans.end() ? 0 : static_cast<std::size_t>(next - spans.begin());
    const FoundSpan& span = spans[index];
    select(cx, Selection{.start = span.start,
                         .end = span.end,
                         .band = Band{.low = span.low, .high = span.high}});
    if (OpenDocument* shown = active_document()) {
        reveal_frame(*shown, span.start);
    }
    show_toast(*services.toasts, texts::fill(texts::tr(texts::NOISE_N_OF_TOTAL),
                                             {{"n", std::to_string(index + 1)},
                                              {"total", std::to_string(spans.size())}}));
}

}  // namespace sound_app::editor
