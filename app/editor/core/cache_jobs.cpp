/*
 * Computes waveform peaks and spectrogram tiles and loads session media, in two layers. The
 * functions in jobs work on their arguments alone and touch neither the app nor the editor.
 * BackgroundCacheJobs passes three of them to run_then_deliver, which runs the body on the
 * background executor, awaits the value and hands it to the editor registered at that later
 * moment. The document's id travels with each job, so the editor is told which document a result
 * belongs to, whatever is active by then.
 */
#include "app/editor/core/cache_jobs.hpp"

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "app/editor/core/editor.hpp"
#include "base/par.hpp"

namespace sound_app::editor {

namespace {

std::vector<std::uint64_t> failed_ids(const session::MediaLoadReport& report) {
    std::vector<std::uint64_t> ids;
    for (const auto& failure : report.failed) {
        ids.push_back(failure.media);
    }
    return ids;
}

// Runs `body` in the background, then `deliver(editor, cx, result)` in an
// update of the registered editor, if there still is one.
template <class Body, class Deliver>
void run_then_deliver(fw::App& app, Body body, Deliver deliver) {
    // The body runs apart from the app, so whatever it needs has to be owned by its captures.
    auto result = app.background().spawn(std::move(body));
    app.spawn([result = std::move(result),
               deliver = std::move(deliver)](fw::AsyncApp cx) mutable -> fw::Task<> {
           auto value = co_await std::move(result);
           (void)cx.update([&](fw::App& inner) {
               // The editor is looked up only once the value is ready. If none is registered by
               // then, the value is dropped and deliver never runs.
               if (auto editor = EditorGlobal::get(inner)) {
                   editor->update(inner, [&](Editor& e, EditorContext& ecx) {
                       deliver(e, ecx, std::move(value));
                   });
               }
           });
       })
        .detach();
}

}  // namespace

session::MediaLoadReport jobs::load_session_media(
    session::GuardedMediaCache& render_state, const session::SharedList<session::MediaRef>& media,
    const std::optional<std::filesystem::path>& folder, const session::MediaDecoder& decode) {
    // The whole load runs inside with_copy, on the cache that it passes in.
    return render_state.with_copy([&](session::MediaCache& cache) {
        return session::load_media(cache, *media, folder, session::DecodeLimits::STANDARD, decode);
    });
}

WaveformPeaks jobs::waveform_peaks(const audio::AudioBuffer& audio) {
    constexpr std::uint64_t step = WaveformPeaks::FRAMES_PER_PEAK;
    WaveformPeaks peaks{.channels = {}, .frames = audio.frames()};
    // Rounds up so that a short last block still gets a pair: 600 frames give (600 + 255) / 256 =
    // 3 blocks, the last covering frames 512 to 599.
    const std::uint64_t count = (audio.frames() + step - 1) / step;
    peaks.channels.assign(audio.channel_count(), std::vector<PeakPair>(count));
    // One flat index covers channels and blocks: with 3 blocks a channel, index 4 is block 1 of
    // channel 1. Each index writes only its own, already allocated slot, so the workers need no
    // lock. Without frames or channels the range is empty and the divisions by count never run.
    base::par::for_each(0, audio.channel_count() * count, [&](std::size_t index) {
        const std::size_t channel = index / count;
        const std::size_t block = index % count;
        // Comparisons with a NaN are false, so it changes neither end.
        float low = std::numeric_limits<float>::infinity();
        float high = -std::numeric_limits<float>::infinity();
        audio.for_each_run(block * step, (block + 1) * step,
                           [&](const audio::AudioBuffer::Run& run) {
                               for (const float sample : run.channel(channel)) {
                                   low = sample < low ? sample : low;
                                   high = sample > high ? sample : high;
                               }
                           });
        // If no sample passed a comparison, low is still above high; such a block is stored as 0
        // to 0 so that no infinity reaches the peaks.
        peaks.channels[channel][block] = low <= high ? PeakPair{low, high} : PeakPair{};
    });
    return peaks;
}

SharedPeaks jobs::file_peaks(const session::document::SharedAudio& audio) {
    return std::make_shared<const WaveformPeaks>(waveform_peaks(audio->buffer()));
}

std::vector<std::pair<std::uint64_t, SharedPeaks>> jobs::media_peaks(
    std::vector<std::pair<std::uint64_t, session::SharedBuffer>> media) {
    std::vector<std::pair<std::uint64_t, SharedPeaks>> peaks;
    peaks.reserve(media.size());
    // Entries that share one decoded copy, as those naming one file do,
    // share its peaks. Every buffer is held from the start, so no two of
    // them ever stand at one address.
    std::unordered_map<const audio::AudioBuffer*, SharedPeaks> made;
    for (auto& [id, buffer] : media) {
        // The lookup makes an empty entry for a buffer seen for the first time, and a null pointer
        // there means that its peaks are still to be computed.
        SharedPeaks& shared = made[buffer.get()];
        if (!shared) {
            shared = std::make_shared<const WaveformPeaks>(waveform_peaks(*buffer));
        }
        peaks.emplace_back(id, shared);
        // Lets the audio go while later entries are still being worked on. The map keeps the
        // address purely as a key and never reads through it.
        buffer.reset();
    }
    return peaks;
}

std::vector<dsp::SpectrogramTile> jobs::spectrogram_tiles(std::span<const TileRequest> requests,
                                                          const audio::AudioBuffer& audio) {
    std::vector<dsp::SpectrogramTile> tiles;
    auto stft = dsp::Stft::create(dsp::SPECTROGRAM_SIZE, dsp::SPECTROGRAM_HOP);
    // Besides a failed transform setup, this catches audio without channels, for which the last
    // channel's index below would wrap around.
    if (!stft || audio.channel_count() == 0) {
        return tiles;
    }
    for (const TileRequest& request : requests) {
        const auto channel = static_cast<std::uint16_t>(
            std::min<std::size_t>(request.channel, audio.channel_count() - 1));
        tiles.push_back(
            dsp::spectrogram_level_tile(*stft, audio, channel, request.tile, request.level));
    }
    return tiles;
}

void BackgroundCacheJobs::load_session_media(
    std::uint32_t document_id, std::shared_ptr<session::GuardedMediaCache> render_state,
    session::SharedList<session::MediaRef> media, std::optional<std::filesystem::path> folder) {
    // The decoder is copied into the body along with the moved arguments, so the running job does
    // not refer back to this object.
    run_then_deliver(
        app_,
        [render_state = std::move(render_state), media = std::move(media),
         folder = std::move(folder), decode = decode_] {
            return jobs::load_session_media(*render_state, media, folder, decode);
        },
        [document_id](Editor& editor, EditorContext& cx, session::MediaLoadReport report) {
            editor.report_missing_files(cx, document_id, std::move(report.missing),
                                        failed_ids(report));
        });
}

void BackgroundCacheJobs::file_peaks(std::uint32_t document_id,
                                     session::document::SharedAudio audio) {
    // Both steps hold the audio: the body reads it, and the delivery passes it on beside the peaks
    // so that the editor can tell which audio they were made from.
    run_then_deliver(
        app_, [audio] { return jobs::file_peaks(audio); },
        [document_id, audio](Editor& editor, EditorContext& cx, SharedPeaks peaks) {
            editor.store_file_peaks(cx, document_id, audio, std::move(peaks));
        });
}

void BackgroundCacheJobs::media_peaks(
    std::uint32_t document_id, std::vector<std::pair<std::uint64_t, session::SharedBuffer>> media) {
    // The body is mutable so that it can move the list into jobs::media_peaks, which then owns the
    // buffers and can release them one at a time.
    run_then_deliver(
        app_, [media = std::move(media)]() mutable { return jobs::media_peaks(std::move(media)); },
        [document_id](Editor& editor, EditorContext& cx,
                      std::vector<std::pair<std::uint64_t, SharedPeaks>> peaks) {
            editor.store_media_peaks(cx, document_id, std::move(peaks));
        });
}

}  // namespace sound_app::editor
