#pragma once
// The bodies that fill the display caches in the background: a session's
// media decoded into its media cache, waveform peaks of media and of a
// single file, spectrogram tiles; and the editor's cache-job service that
// runs them on the background executor and hands each result to the
// editor's completion. A body works only on what it is handed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "app/editor/core/services.hpp"
#include "sound/document/media_loading.hpp"
#include "sound/dsp/analysis/spectrogram.hpp"

namespace fw {
class App;
}

namespace sound_app::editor {

struct PeakPair {
    float low = 0.0f;
    float high = 0.0f;
    friend bool operator==(const PeakPair&, const PeakPair&) = default;
};

// The smallest and largest sample of every 256 frames of each channel; a
// sample that is not a number is passed over.
struct WaveformPeaks {
    static constexpr std::uint64_t FRAMES_PER_PEAK = 256;
    std::vector<std::vector<PeakPair>> channels;
    std::uint64_t frames = 0;
};

struct TileRequest {
    std::uint16_t channel = 0;
    std::uint64_t tile = 0;
    std::uint8_t level = 0;  // the tile holds every 2^level-th column
};

}  // namespace sound_app::editor

namespace sound_app::editor::jobs {

// Decodes every media file the cache lacks, holding the cache's lock (the
// one that renders and playback preparation take) for the whole run.
session::MediaLoadReport load_session_media(session::GuardedMediaCache& render_state,
                                            const session::SharedList<session::MediaRef>& media,
                                            const std::optional<std::filesystem::path>& folder,
                                            const session::MediaDecoder& decode);

// Channels in parallel blocks on the pool.
WaveformPeaks waveform_peaks(const audio::AudioBuffer& audio);
SharedPeaks file_peaks(const session::document::SharedAudio& audio);
// The same order; each buffer is let go once its peaks exist.
std::vector<std::pair<std::uint64_t, SharedPeaks>> media_peaks(
    std::vector<std::pair<std::uint64_t, session::SharedBuffer>> media);

// The requested tiles in request order; a channel past the last stands for
// the last, a tile past the end is empty.
std::vector<dsp::SpectrogramTile> spectrogram_tiles(std::span<const TileRequest> requests,
                                                    const audio::AudioBuffer& audio);

}  // namespace sound_app::editor::jobs

namespace sound_app::editor {

// The editor's cache jobs on the app's background executor; results go to
// the editor registered as `EditorGlobal`.
class BackgroundCacheJobs final : public CacheJobs {
public:
    BackgroundCacheJobs(fw::App& app, session::MediaDecoder decode)
        : app_(app), decode_(std::move(decode)) {}

    void load_session_media(std::uint32_t document_id,
                            std::shared_ptr<session::GuardedMediaCache> render_state,
                            session::SharedList<session::MediaRef> media,
                            std::optional<std::filesystem::path> folder) override;
    void file_peaks(std::uint32_t document_id, session::document::SharedAudio audio) override;
    void media_peaks(std::uint32_t document_id,
                     std::vector<std::pair<std::uint64_t, session::SharedBuffer>> media) override;

private:
    fw::App& app_;
    session::MediaDecoder decode_;
};

}  // namespace sound_app::editor
