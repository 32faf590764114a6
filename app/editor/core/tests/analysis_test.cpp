/*
 * Drives the analysis, session overview and noise search through an editor fixture whose
 * background jobs wait in a queue until run_jobs is called. That lets a test look at the state
 * between the start of a job and its result, and count how many jobs a request queued. The noise
 * tests mostly call jobs::find_noises directly on generated audio, where the place of each loud
 * passage is known to the frame.
 */
#include "app/editor/core/analysis_jobs.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/editor/core/job_texts.hpp"
#include "app/editor/core/tests/job_fixture.hpp"

namespace sound_app::editor {
namespace {

using testing::JobFixture;
using testing::steady_audio;

// Quiet noise, with `events` of (start, length, amplitude) of louder noise.
session::document::SharedAudio quiet_noise_with(
    std::uint64_t frames,
    const std::vector<std::tuple<std::uint64_t, std::uint64_t, float>>& events) {
    // A fixed seed gives the same samples on each run, so the spans found do not vary.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(frames);
    for (float& sample : samples) {
        sample = 0.003f * uniform(random);
    }
    for (const auto& [start, length, amplitude] : events) {
        for (std::uint64_t i = start; i < start + length; ++i) {
            // Replaces the background rather than adding to it. The caller must keep start +
            // length within frames, as nothing here checks it.
            samples[i] = amplitude * uniform(random);
        }
    }
    return *session::document::AudioData::create(48000, {std::move(samples)});
}

TEST(Analyze, ASilentFileHasNoLoudnessFigure) {
    JobFixture fx;
    fx.open(steady_audio(2, 48000 * 5));
    fx.update(
        [](Editor& editor, EditorContext& cx) { editor.analyze(cx, AnalyzeRange::Selection); });
    // The flag goes up when the job is queued, before it has run, and must be down again once the
    // result is stored.
    EXPECT_TRUE(fx.active().jobs.analysis_running);
    fx.run_jobs();
    const auto& analysis = fx.active().jobs.analysis;
    ASSERT_TRUE(analysis);
    // Silence has no integrated loudness, so the figure is absent, while the peak is still given,
    // as -160 dB.
    EXPECT_FALSE(analysis->loudness.integrated_lufs);
    EXPECT_FLOAT_EQ(analysis->loudness.peak_db, -160.0f);
    EXPECT_EQ(analysis->end, 48000u * 5);
    EXPECT_FALSE(fx.active().jobs.analysis_running);
}

// A selection and the range asked for, with the frames the analysis should then report.
struct RangeCase {
    Selection selection;
    AnalyzeRange range;
    std::uint64_t start;
    std::uint64_t end;
};

TEST(Analyze, TheSelectionIsMeasuredUnlessItIsEmptyOrTheWholeFileIsAsked) {
    for (const RangeCase& c : {
             // The same one-second selection is measured as 48000 to 96000 or passed over for the
             // whole file; the third, with start equal to end, falls back to all 144000 frames.
             RangeCase{{.start = 48000, .end = 96000}, AnalyzeRange::Selection, 48000, 96000},
             RangeCase{{.start = 48000, .end = 96000}, AnalyzeRange::WholeFile, 0, 144000},
             RangeCase{{.start = 12345, .end = 12345}, AnalyzeRange::Selection, 0, 144000},
         }) {
        JobFixture fx;
        fx.open(steady_audio(1, 144000, 0.25f));
        fx.select(c.selection);
        fx.update([&](Editor& editor, EditorContext& cx) {
            editor.analyze(cx, c.range);
            editor.analyze(cx, c.range);  // does nothing while the first runs
        });
        EXPECT_EQ(fx.app.queued_background_jobs(), 1u);
        fx.run_jobs();
        const auto& analysis = fx.active().jobs.analysis;
        ASSERT_TRUE(analysis);
        EXPECT_EQ(analysis->start, c.start);
        EXPECT_EQ(analysis->end, c.end);
        // The result carries the generation it was measured at, which ties it to that state of the
        // document.
        EXPECT_EQ(analysis->generation, fx.active().generation);
        EXPECT_EQ(analysis->spectrum.size(), 2049u);
    }
}

// A session of one track whose clip plays media that is not loaded (so it
// mixes as silence), or of no clip at all.
session::document::Document session_state(bool with_clip, std::uint64_t clip_length = 48000) {
    session::Session session(48000);
    session::Track track;
    track.id = 1;
    std::vector<session::Clip> clips;
    if (with_clip) {
        session::Clip clip;
        // Must match the id of the MediaRef added to the session below, or the clip would point at
        // no media entry.
        clip.media = 1;
        clip.id = 1;
        clip.length = clip_length;
        clips.push_back(std::move(clip));
    }
    track.clips = session::into_shared(std::move(clips));
    if (with_clip) {
        session::MediaRef media;
        media.id = 1;
        media.path = "/nowhere/voice.wav";
        session.media = session::into_shared(std::vector{std::move(media)});
    }
    session.tracks = session::into_shared(std::vector{std::move(track)});
    return session::document::Document(std::move(session));
}

TEST(SessionOverview, ASessionWithoutClipsIsNeverMeasured) {
    JobFixture fx;
    fx.open(session_state(false));
    fx.update([](Editor& editor, EditorContext& cx) { editor.refresh_session_overview(cx); });
    EXPECT_EQ(fx.app.queued_background_jobs(), 0u);
}

TEST(SessionOverview, ItIsComputedOncePerGeneration) {
    JobFixture fx;
    fx.open(session_state(true));
    // The media check finds the file missing: it mixes as silence.
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.report_missing_files(cx, editor.active_document()->id, {1}, {});
    });
    // Returns how many jobs the refresh queued. The count is taken before run_jobs, which empties
    // the queue and stores the result for the next refresh to find.
    const auto refresh = [&] {
        fx.update([](Editor& editor, EditorContext& cx) { editor.refresh_session_overview(cx); });
        const std::size_t started = fx.app.queued_background_jobs();
        fx.run_jobs();
        return started;
    };
    EXPECT_EQ(refresh(), 1u);
    ASSERT_TRUE(fx.active().jobs.overview);
    EXPECT_FALSE(fx.active().jobs.overview->loudness.integrated_lufs);  // silence
    EXPECT_EQ(refresh(), 0u);
    fx.update([&](Editor& editor, EditorContext& cx) {
        // The commit makes the stored overview out of date, so the next refresh queues one job and
        // the one after it none.
        ASSERT_TRUE(
            editor.active_document()->commit("Edit", session_state(true, 24000), {}, fx.app.now()));
        (void)cx;
    });
    EXPECT_EQ(refresh(), 1u);
    EXPECT_EQ(refresh(), 0u);

    // While the media check runs, nothing starts.
    fx.update([&](Editor& editor, EditorContext&) {
        // Set before the commit and left on, so the new state alone would call for a job and only
        // the flag holds it back.
        editor.active_document()->caches.media_loading = true;
        ASSERT_TRUE(
            editor.active_document()->commit("Edit", session_state(true, 12000), {}, fx.app.now()));
    });
    EXPECT_EQ(refresh(), 0u);
}

TEST(FindNoises, SilenceHasNone) {
    EXPECT_TRUE(jobs::find_noises(steady_audio(2, 48000 * 3)->buffer()).empty());
    // No channels and no frames at all, which the search must accept as input.
    EXPECT_TRUE(jobs::find_noises(steady_audio(0, 0)->buffer()).empty());
}

TEST(FindNoises, AShortBurstIsFoundAndALongOneIsNot) {
    const std::uint64_t click = 48000;
    // The click lasts 64 frames, little more than a millisecond, and the second event a full
    // second, equally loud. Length is thus all that tells them apart.
    const auto audio = quiet_noise_with(48000 * 4, {{click, 64, 0.5f}, {96000, 48000, 0.5f}});
    const std::vector<FoundSpan> spans = jobs::find_noises(audio->buffer());
    ASSERT_FALSE(spans.empty());
    // The span may be wider than the click but must enclose it, 48000 to 48064, and stay under a
    // quarter of a second, 12000 frames.
    EXPECT_LE(spans[0].start, click);
    EXPECT_GE(spans[0].end, click + 64);
    EXPECT_LT(spans[0].end - spans[0].start, 48000u / 4);
    // The long passage stands out only at its edges, never as one sound.
    for (const FoundSpan& span : spans) {
        // In whole numbers 24000 / 512 is 46, and two more make 48 blocks of 512, so a span may
        // last 24576 frames, just over half a second.
        EXPECT_LE(span.end - span.start, (48000u / 2 / 512 + 2) * 512);
        EXPECT_FALSE(span.start <= 96000 && span.end >= 144000);
    }
    // The band must lie between the 40 Hz floor of the spectrum axis and the Nyquist frequency of
    // 48000 Hz audio.
    EXPECT_GE(spans[0].low, 40.0f);
    EXPECT_LE(spans[0].high, 24000.0f);
    EXPECT_LT(spans[0].low, spans[0].high);
}

TEST(FindNoises, SamplesThatAreNotFiniteSpoilNothingAfterThem) {
    const auto clean = quiet_noise_with(48000 * 3, {{96000, 64, 0.5f}});
    std::vector<float> samples(clean->buffer().channel(0).begin(),
                               clean->buffer().channel(0).end());
    // Both lie well before the burst at 96000. A running level that took them in would stay not a
    // number from there on, and the burst would be missed.
    samples[20000] = std::numeric_limits<float>::quiet_NaN();
    samples[20001] = std::numeric_limits<float>::infinity();
    const auto spoilt = *audio::AudioBuffer::create(48000, {std::move(samples)});
    const auto spans = jobs::find_noises(spoilt);
    ASSERT_FALSE(spans.empty());
    // The last span is the one checked, so anything reported around the bad samples earlier on
    // does not matter.
    EXPECT_LE(spans.back().start, 96000u);
    EXPECT_GE(spans.back().end, 96064u);
}

TEST(FindNoises, AtMostFiveHundredAreReported) {
    std::vector<std::tuple<std::uint64_t, std::uint64_t, float>> bursts;
    // Twenty more bursts than may be reported, 12288 frames or about a quarter of a second apart,
    // so that each stands alone in the quiet noise.
    for (std::uint64_t k = 0; k < 520; ++k) {
        bursts.emplace_back(24000 + k * 12288, 64, 0.5f);
    }
    const auto spans = jobs::find_noises(quiet_noise_with(24000 + 521 * 12288, bursts)->buffer());
    ASSERT_EQ(spans.size(), MAX_FOUND_SPANS);
    // Cutting the list down to the limit must still leave it in the order of the file.
    EXPECT_TRUE(std::ranges::is_sorted(spans, {}, &FoundSpan::start));
}

TEST(SelectNextSpan, PressesStepThroughTheSpansAndWrapAround) {
    JobFixture fx;
    fx.open(steady_audio(1, 480000));
    // The second and third share the start 5000 and differ in end and band, which sets up the
    // skipped number below.
    const std::vector<FoundSpan> spans = {
        {.start = 0, .end = 1000, .low = 100.0f, .high = 2000.0f},
        {.start = 5000, .end = 6000, .low = 100.0f, .high = 2000.0f},
        {.start = 5000, .end = 5500, .low = 300.0f, .high = 900.0f},
        {.start = 400000, .end = 401000, .low = 40.0f, .high = 80.0f},
    };
    const auto press = [&] {
        fx.update([&](Editor& editor, EditorContext& cx) { editor.select_next_span(cx, spans); });
        return fx.toasts().back();
    };
    // A span at frame 0 must be reachable by the first press, before any span has been selected.
    EXPECT_EQ(press(), "Noise 1 of 4");
    EXPECT_EQ(fx.active().selection.band, (Band{100.0f, 2000.0f}));
    EXPECT_EQ(press(), "Noise 2 of 4");
    EXPECT_EQ(fx.active().selection.start, 5000u);
    // The second span with the same start is passed over.
    EXPECT_EQ(press(), "Noise 4 of 4");
    EXPECT_EQ(fx.active().selection.end, 401000u);
    // Far out of view: the view moves so the span stands a tenth in.
    const double width = 800.0 * 256.0;
    // The width is 204800 frames, so a tenth in would be 379520, but the scroll may go no further
    // than half a width before the end, 377600. The smaller applies here.
    EXPECT_DOUBLE_EQ(fx.active().view.scroll,
                     std::min(480000.0 - 0.5 * width, 400000.0 - 0.1 * width));
    EXPECT_EQ(press(), "Noise 1 of 4");

    // An empty list has nothing to step to, so the press only shows a message.
    fx.update([](Editor& editor, EditorContext& cx) { editor.select_next_span(cx, {}); });
    EXPECT_EQ(fx.toasts().back(), texts::NO_SHORT_NOISES);
}

}  // namespace
}  // namespace sound_app::editor
