/*
 * Runs the jobs that fill the editor's caches and checks their results: spectrogram tiles, peaks
 * of a buffer or a media list, and the loading of session media. Most tests call a job's function
 * directly on small made-up audio, so results can be compared number by number. The last one goes
 * the whole way instead: a job is queued, run by hand in the background, and its result is read
 * from the open document's caches. Peaks come in blocks of 256 frames, which is where the expected
 * pair counts come from.
 */
#include "app/editor/core/cache_jobs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/editor/core/tests/fake_services.hpp"
#include "app/editor/core/tests/fixtures.hpp"

namespace sound_app::editor {
namespace {

// Two channels: a tone on the first, silence on the second.
audio::AudioBuffer tone_and_silence(std::uint64_t frames) {
    std::vector<float> tone(frames);
    for (std::uint64_t i = 0; i < frames; ++i) {
        tone[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    }
    return *audio::AudioBuffer::create(48000, {std::move(tone), std::vector<float>(frames)});
}

TEST(SpectrogramTiles, RequestsAreClampedToTheAudioInRequestOrder) {
    // 512 * 300 samples: 301 columns, so tile 1 holds 45 and tile 2 none.
    const audio::AudioBuffer audio = tone_and_silence(512 * 300);
    // Each pair is a channel and a tile number. Tiles are 256 columns wide, so tile 1 starts at
    // column 256 and has 301 - 256 = 45 left, while tile 2 would start at 512, past the last
    // column.
    const std::vector<TileRequest> requests = {{5, 0}, {1, 0}, {0, 1}, {0, 2}};
    const auto tiles = jobs::spectrogram_tiles(requests, audio);
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(tiles[0].channel, 1);
    EXPECT_EQ(tiles[0].bytes, tiles[1].bytes);  // channel 5 stands for the last
    EXPECT_EQ(tiles[1].columns, 256u);
    EXPECT_EQ(tiles[1].rows, 1025u);
    EXPECT_EQ(tiles[2].channel, 0);
    EXPECT_EQ(tiles[2].first_column, 256u);
    EXPECT_EQ(tiles[2].columns, 45u);
    EXPECT_EQ(tiles[3].columns, 0u);
    EXPECT_TRUE(tiles[3].bytes.empty());
    // Audio without samples gives no tiles at all, not one empty tile per request as a tile past
    // the end does.
    EXPECT_TRUE(jobs::spectrogram_tiles(requests, audio::AudioBuffer()).empty());
}

TEST(WaveformPeaks, EachBlockHoldsItsSmallestAndLargestSample) {
    std::vector<float> samples(600, 0.1f);
    samples[10] = -0.7f;
    // The NaN stands just before the block's largest sample, so a comparison that let NaN through
    // would spoil the 0.9 that follows.
    samples[300] = std::numeric_limits<float>::quiet_NaN();
    samples[301] = 0.9f;
    for (std::size_t i = 512; i < 600; ++i) {
        samples[i] = std::numeric_limits<float>::quiet_NaN();
    }
    const auto audio = *audio::AudioBuffer::create(48000, {samples});
    const WaveformPeaks peaks = jobs::waveform_peaks(audio);
    EXPECT_EQ(peaks.frames, 600u);
    ASSERT_EQ(peaks.channels.size(), 1u);
    // The 600 frames make blocks 0 to 255, 256 to 511 and 512 to 599. NaN samples are skipped, and
    // the last block, which has nothing else, falls back to a pair of zeros.
    EXPECT_EQ(peaks.channels[0],
              (std::vector<PeakPair>{{-0.7f, 0.1f}, {0.1f, 0.9f}, {0.0f, 0.0f}}));
}

TEST(WaveformPeaks, AudioOfSeveralPiecesGivesThePeaksOfTheSameSamplesInOne) {
    // Pieces meeting inside a peak's block: frame 100000 is not a multiple
    // of 256, and the short run between is copied.
    std::vector<float> samples(300000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = std::sin(static_cast<float>(i) * 0.37f) * static_cast<float>(i % 977) / 977.0f;
    }
    const auto whole = *audio::AudioBuffer::create(48000, {samples});
    // Replacing 100 frames with a slice of themselves changes no sample but leaves the audio in
    // three pieces. Block 390 covers frames 99840 to 100095, so it takes 160 frames from the first
    // piece and 96 from the second.
    const auto pieces = whole.spliced(100000, 100100, whole.slice(100000, 100100)).value();
    ASSERT_EQ(pieces.piece_count(), 3u);
    EXPECT_EQ(jobs::waveform_peaks(pieces).channels, jobs::waveform_peaks(whole).channels);
}

TEST(MediaPeaks, TheListKeepsItsOrderAndLetsTheBuffersGo) {
    auto first = std::make_shared<const audio::AudioBuffer>(tone_and_silence(1000));
    auto second = std::make_shared<const audio::AudioBuffer>(tone_and_silence(300));
    // The weak pointer sees whether the buffer still lives without keeping it alive itself.
    std::weak_ptr<const audio::AudioBuffer> watched = first;
    std::vector<std::pair<std::uint64_t, session::SharedBuffer>> media = {{7, std::move(first)},
                                                                          {3, std::move(second)}};
    // Moving the list hands over the last owners of both buffers, so the expiry checked below
    // shows that neither the job nor its results hold on to them.
    const auto peaks = jobs::media_peaks(std::move(media));
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_EQ(peaks[0].first, 7u);
    EXPECT_EQ(peaks[0].second->frames, 1000u);
    EXPECT_EQ(peaks[1].first, 3u);
    // 300 frames fill one block and start a second of 44 frames.
    EXPECT_EQ(peaks[1].second->channels[0].size(), 2u);
    EXPECT_TRUE(watched.expired());
}

TEST(MediaPeaks, EntriesSharingOneBufferShareItsPeaks) {
    auto shared = std::make_shared<const audio::AudioBuffer>(tone_and_silence(1000));
    auto other = std::make_shared<const audio::AudioBuffer>(tone_and_silence(1000));
    std::vector<std::pair<std::uint64_t, session::SharedBuffer>> media = {
        {1, shared}, {2, other}, {3, shared}};
    shared.reset();
    const auto peaks = jobs::media_peaks(std::move(media));
    ASSERT_EQ(peaks.size(), 3u);
    // These compare the pointers, not the peaks: entries 1 and 3 get one shared result. Entry 2
    // has equal samples in a buffer of its own, so its peaks are equal but made separately.
    EXPECT_EQ(peaks[0].second, peaks[2].second);
    EXPECT_NE(peaks[0].second, peaks[1].second);
    EXPECT_EQ(peaks[1].second->channels, peaks[0].second->channels);
}

TEST(LoadSessionMedia, ASessionWhoseMediaAreCachedLoadsNothing) {
    session::GuardedMediaCache render_state;
    int decoded = 0;
    const session::MediaDecoder decode =
        [&](const std::filesystem::path&,
            const session::DecodeLimits&) -> std::expected<audio::AudioBuffer, audio::AudioError> {
        // The decoder would succeed if called, so only this count gives away a needless decode.
        ++decoded;
        return audio::AudioBuffer();
    };
    const auto report = jobs::load_session_media(
        render_state, session::into_shared<session::MediaRef>({}), std::nullopt, decode);
    EXPECT_TRUE(report.missing.empty());
    EXPECT_TRUE(report.changed.empty());
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(decoded, 0);
}

TEST(BackgroundCacheJobs, ResultsReachTheRegisteredEditorsDocument) {
    testing::EditorFixture fx(fw::testing::BackgroundMode::Held);
    // The jobs object below is given the app and no editor, so the result finds its way through
    // this global.
    fx.app.set_global(EditorGlobal{.editor = fx.editor->downgrade()});
    const session::document::SharedAudio audio = testing::steady_audio(2, 1000, 0.25f);
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.push_document(cx,
                             OpenDocument(testing::file_with_markers(audio, {}), std::nullopt, "a",
                                          OpenDocument::standard_size_of()),
                             OpenDocument::NO_TASK);
    });
    BackgroundCacheJobs jobs(fx.app, {});
    jobs.file_peaks(1, audio);
    // Held jobs wait until they are run by hand. The loop goes on until the queue is empty, in
    // case one job queues another.
    while (fx.app.queued_background_jobs() > 0) {
        fx.app.run_background();
    }
    // Finishing the background work is not enough: the app's own pending tasks must run too before
    // the document is read.
    fx.app.run_until_parked();
    const auto& peaks = fx.read().documents[0].caches.peaks;
    ASSERT_TRUE(peaks);
    EXPECT_EQ(peaks->made_from, audio);
    // 1000 frames make three full blocks and one of 232, all of the same steady value.
    EXPECT_EQ(
        peaks->peaks->channels[1],
        (std::vector<PeakPair>{{0.25f, 0.25f}, {0.25f, 0.25f}, {0.25f, 0.25f}, {0.25f, 0.25f}}));
}

}  // namespace
}  // namespace sound_app::editor
