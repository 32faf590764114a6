/*
 * Checks edits that run as background jobs, on three levels. The first tests start a job through
 * the editor, do something to the document while it waits, then run it and look at history,
 * messages and busy label. The next call job bodies such as conversion and spectral fixes
 * directly, with a file and a selection and no editor. The last test the replacement of a range by
 * a chain of steps, which the caller's file takes in place. Steady audio of 0.1 is the usual
 * input, because 6 dB of gain turns it into 0.1995 and any touched sample shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/editor/core/job_texts.hpp"
#include "app/editor/core/range_replacement.hpp"
#include "app/editor/core/tests/job_fixture.hpp"

namespace sound_app::editor {
namespace {

using testing::file_with_markers;
using testing::JobFixture;
using testing::steady_audio;

// The values are positional and must come in the order the effect expects its parameters.
RackItem item(dsp::EffectKind kind, std::vector<float> values, bool on = true) {
    return {.fx = kind, .values = std::move(values), .on = on};
}

// Only starts the job. The document stays busy and unchanged until the test runs the jobs, which
// leaves room to interfere in between.
void amplify_by_6_db(JobFixture& fx) {
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.run_named_edit(cx, "Effect rack", {item(dsp::EffectKind::Amplify, {6.0f})});
    });
}

// What happens to a document while its job runs, and what the job's result
// does then.
struct Interference {
    const char* name;
    // Called after the job has started and before it runs.
    std::function<void(JobFixture&)> act;
    // The complete list, so an empty one means the result must be dropped without a word.
    std::vector<std::string> toasts;
    std::size_t documents;
    std::size_t steps;     // of the active document afterwards
    std::uint64_t frames;  // of the active document afterwards
};

TEST(EditJob, AResultForAnEditedClosedOrReplacedDocumentIsDropped) {
    const std::vector<Interference> cases = {
        {"edited",
         [](JobFixture& fx) {
             fx.update([&](Editor& editor, EditorContext& cx) {
                 OpenDocument& document = *editor.active_document();
                 // The commit goes straight to the document, so the editor has to be told with the
                 // refresh that follows. It leaves two steps, the opened state and the cut; a job
                 // result that slipped through would make a third.
                 ASSERT_TRUE(document.commit(
                     "Cut", file_with_markers(steady_audio(1, 24000, 0.1f), {}), {}, fx.app.now()));
                 editor.refresh_after_edit(cx);
             });
         },
         {std::string(texts::FILE_CHANGED)},
         1,
         2,
         24000},
        {"closed",
         [](JobFixture& fx) {
             fx.update([](Editor& editor, EditorContext& cx) { editor.close_document(cx, 0); });
         },
         {},
         0,
         0,
         0},
        {"replaced",
         [](JobFixture& fx) {
             fx.update([](Editor& editor, EditorContext& cx) { editor.close_document(cx, 0); });
             // The new document has the same audio and the same place in the list as the closed
             // one, so neither is enough to tell them apart. The result must still not land in it.
             fx.open(steady_audio(1, 48000, 0.1f));
         },
         {},
         1,
         1,
         48000},
    };
    for (const Interference& c : cases) {
        SCOPED_TRACE(c.name);
        JobFixture fx;
        fx.open(steady_audio(1, 48000, 0.1f));
        amplify_by_6_db(fx);
        // The label is set as soon as the job starts, which also confirms that a job is pending
        // when the interference happens.
        ASSERT_EQ(fx.active().jobs.busy_label, "Effect rack");
        c.act(fx);
        fx.run_jobs();
        EXPECT_EQ(fx.toasts(), c.toasts);
        ASSERT_EQ(fx.read().documents.size(), c.documents);
        // With no document left there is no active one to look at.
        if (c.documents == 0) {
            continue;
        }
        EXPECT_EQ(fx.active().history.steps().size(), c.steps);
        EXPECT_EQ(fx.active().history.length_frames(), c.frames);
        EXPECT_FLOAT_EQ(fx.active_audio().channel(0).back(), 0.1f);  // never amplified
        // Dropping the result must free the document as well, or it would stay busy and refuse
        // later jobs.
        EXPECT_FALSE(fx.active().jobs.busy_label);
    }
}

TEST(EditJob, AnUnchangedDocumentTakesTheResultAsOneStep) {
    JobFixture fx;
    fx.open(steady_audio(1, 48000, 0.1f));
    amplify_by_6_db(fx);
    fx.run_jobs();
    // Nothing is selected, so the edit covers the whole file and the message says so.
    EXPECT_EQ(fx.toasts(), std::vector<std::string>{std::string(texts::APPLIED_TO_WHOLE_FILE)});
    ASSERT_EQ(fx.active().history.steps().size(), 2u);
    EXPECT_EQ(fx.active().history.current_step().label.text(), "Effect rack");
    EXPECT_NEAR(fx.active_audio().channel(0).back(), 0.1f * std::pow(10.0f, 6.0f / 20.0f), 1e-4);
    EXPECT_FALSE(fx.active().jobs.busy_label);
}

TEST(EditJob, ALoudnessMatchTheCeilingHoldsShortSaysSoOnceDone) {
    JobFixture fx;
    // A full-scale 1 kHz sine at -3 LUFS or so cannot reach -1 LUFS under a
    // -9 dBTP ceiling.
    std::vector<float> tone(3 * 48000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] =
            0.9f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 1000.0 * i / 48000.0));
    }
    fx.open(*session::document::AudioData::create(48000, {std::move(tone)}));
    // The first value is the loudness to reach and the second the ceiling on peaks.
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.run_named_edit(cx, "Effect rack",
                              {item(dsp::EffectKind::MatchLoudness, {-1.0f, -9.0f})});
    });
    fx.run_jobs();
    const auto toasts = fx.toasts();
    // Falling short is not a failure: the result is still committed, and the note about the
    // ceiling comes before the usual message.
    ASSERT_EQ(fx.active().history.steps().size(), 2u);
    ASSERT_FALSE(toasts.empty());
    ASSERT_EQ(toasts.size(), 2u);
    // Only the start and the end of the text are checked, because the figure between them is the
    // measured loudness.
    EXPECT_TRUE(toasts[0].starts_with("Reached -")) << toasts[0];
    EXPECT_TRUE(toasts[0].ends_with(" LUFS: the -9.0 dBTP ceiling allows no louder")) << toasts[0];
    EXPECT_EQ(toasts[1], texts::APPLIED_TO_WHOLE_FILE);
}

TEST(EditJob, ACancelledJobLeavesTheDocumentUnchanged) {
    JobFixture fx;
    fx.open(steady_audio(2, 48000, 0.1f));
    const auto before = fx.active().history.audio_file()->audio;
    amplify_by_6_db(fx);
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.cancel_edit_job(cx, editor.active_document()->id);
    });
    // The document is free as soon as the job is cancelled, before the queued work has had a
    // chance to run.
    EXPECT_FALSE(fx.active().jobs.busy_label);
    // The jobs are run all the same, to show that a result arriving after the cancel goes nowhere.
    fx.run_jobs();
    EXPECT_TRUE(fx.toasts().empty());
    EXPECT_EQ(fx.active().history.steps().size(), 1u);
    EXPECT_EQ(fx.active().history.audio_file()->audio, before);
    // A cancelled job does not count as a change of the document, so its generation stays where it
    // was after opening.
    EXPECT_EQ(fx.active().generation, 1u);
}

TEST(EditJob, AFailingJobShowsItsErrorAndFreesTheDocument) {
    JobFixture fx;
    fx.open(steady_audio(2, 48000, 0.1f));
    // Only the first of two channels is selected. Stretching it to 200 percent would turn its 1000
    // frames into 2000 and leave the channels with different lengths, which is why the job
    // refuses.
    fx.select({.start = 0, .end = 1000, .channels = 0b01});
    // The callback writes here when the job ends, so the variable has to live until the jobs have
    // run.
    std::optional<std::string> reported;
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.start_edit_job(
            cx, "Stretch",
            [](EditJob job) {
                return jobs::apply_rack(std::move(job), {item(dsp::EffectKind::Stretch, {200.0f})},
                                        {});
            },
            [&](Editor&, EditorContext&, const std::expected<void, std::string>& result) {
                // The starter of a job learns of the failure here, in addition to the message the
                // user sees.
                reported = result ? "ok" : result.error();
            });
    });
    fx.run_jobs();
    const std::string text =
        "invalid request: this edit changes the length, so it needs every channel";
    EXPECT_EQ(fx.toasts(), std::vector<std::string>{text});
    EXPECT_EQ(reported, text);
    EXPECT_EQ(fx.active().history.steps().size(), 1u);
    EXPECT_FALSE(fx.active().jobs.busy_label);
}

TEST(EditJob, ASecondJobOnABusyDocumentIsRefusedWithTheRunningLabel) {
    JobFixture fx;
    fx.open(steady_audio(1, 48000, 0.1f));
    amplify_by_6_db(fx);
    std::optional<std::string> refused;
    fx.update([&](Editor& editor, EditorContext& cx) {
        // A refusal is told twice: start_edit_job returns false and the callback gets the reason.
        // The body is not run, so the error it would return must not turn up.
        EXPECT_FALSE(editor.start_edit_job(
            cx, "Other", [](EditJob) -> EditOutcome { return std::unexpected("never runs"); },
            [&](Editor&, EditorContext&, const std::expected<void, std::string>& result) {
                refused = result.error();
            }));
    });
    // Checked before any job has run, so the refusal must have been reported during the call
    // itself.
    EXPECT_EQ(refused, "Working on Effect rack…");
    fx.run_jobs();
    // The first job is not disturbed by the refused one and still adds its step.
    EXPECT_EQ(fx.toasts(), (std::vector<std::string>{"Working on Effect rack…",
                                                     std::string(texts::APPLIED_TO_WHOLE_FILE)}));
    EXPECT_EQ(fx.active().history.steps().size(), 2u);
}

TEST(EditJob, NoiseReductionWithoutANoisePrintIsRefusedBeforeAnyJob) {
    JobFixture fx;
    fx.open(steady_audio(1, 48000, 0.1f));
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.run_named_edit(cx, "Effect rack",
                              {item(dsp::EffectKind::NoiseReduction, {15.0f, 1.5f, 0.5f})});
    });
    EXPECT_EQ(fx.toasts(), std::vector<std::string>{std::string(texts::LEARN_NOISE_FIRST)});
    EXPECT_FALSE(fx.active().jobs.busy_label);
    // The missing noise print is noticed before anything is queued, so the document does not
    // become busy even briefly.
    EXPECT_EQ(fx.app.queued_background_jobs(), 0u);

    // Switched off, the item is skipped and the rest runs on the selection.
    fx.select({.start = 1000, .end = 2000});
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.run_named_edit(cx, "Effect rack",
                              {item(dsp::EffectKind::NoiseReduction, {15.0f, 1.5f, 0.5f}, false),
                               item(dsp::EffectKind::Amplify, {6.0f})});
    });
    fx.run_jobs();
    // The earlier refusal is still in the list, so only the newest message is compared.
    EXPECT_EQ(fx.toasts().back(), texts::APPLIED_TO_SELECTION);
    // Frame 500 lies before the selection and keeps its level, while 1999 is the last frame inside
    // it. The end of a range is not part of it.
    EXPECT_FLOAT_EQ(fx.active_audio().channel(0)[500], 0.1f);
    EXPECT_NEAR(fx.active_audio().channel(0)[1999], 0.1995f, 1e-3);
}

TEST(EditJobBodies, ConversionRescalesMarkersAndClampsThemToTheNewEnd) {
    // From 48000 to 44100 Hz positions shrink by 0.91875: 48000 becomes 44100 and a length of 4800
    // becomes 4410. The second marker would land at 183750, but the converted file has only 88200
    // frames, so it is moved to the end and its length drops to 0.
    std::vector<session::Marker> markers = {
        {.name = "a", .start = 48000, .length = 4800, .note = ""},
        {.name = "past", .start = 200000, .length = 100, .note = ""},
    };
    const session::document::File file{steady_audio(2, 96000, 0.1f),
                                       session::into_shared(std::move(markers))};
    auto converted = jobs::convert(
        {.file = file, .selection = {.start = 5, .end = 9}, .cancelled = {}}, 44100, 1);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->file.audio->sample_rate(), 44100u);
    EXPECT_EQ(converted->file.audio->channel_count(), 1u);
    EXPECT_EQ(converted->file.audio->frames(), 88200u);
    const auto& moved = *converted->file.markers;
    EXPECT_EQ(moved[0]->start, 44100u);
    EXPECT_EQ(moved[0]->length, 4410u);
    EXPECT_EQ(moved[1]->start, 88200u);
    EXPECT_EQ(moved[1]->length, 0u);
    // The selection is reset, since its old frame numbers belong to the old rate.
    EXPECT_EQ(converted->selection, Selection{});
}

TEST(EditJobBodies, ASpectralFixNeedsADrawnArea) {
    const session::document::File file{steady_audio(1, 4800, 0.1f),
                                       session::into_shared<session::Marker>({})};
    // The selection has a time range but neither a band nor a drawn region, so there is no area to
    // fix. The body reports this as an error value with a text fit for the user.
    auto fixed =
        jobs::spectral_fix({.file = file, .selection = {.start = 0, .end = 100}, .cancelled = {}},
                           jobs::SpectralOp::Remove, 0.0f);
    ASSERT_FALSE(fixed);
    EXPECT_EQ(fixed.error(), texts::DRAW_AREA_FIRST);
}

// Two steady tones of 0.3, at 1000 and 5000 Hz, for one second at 48000 Hz.
session::document::SharedAudio two_tones() {
    std::vector<float> samples(48000);
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double t = static_cast<double>(n) / 48000.0;
        samples[n] = static_cast<float>(0.3 * std::sin(2.0 * M_PI * 1000.0 * t) +
                                        0.3 * std::sin(2.0 * M_PI * 5000.0 * t));
    }
    return *session::document::AudioData::create(48000,
                                                 audio::AudioBuffer::Channels{std::move(samples)});
}

// The amplitude of the tone at `hz` in the 1024 samples around `centre`.
double tone_level(std::span<const float> samples, std::uint64_t centre, double hz) {
    std::complex<double> sum{};
    double weights = 0.0;
    for (std::size_t i = 0; i < 1024; ++i) {
        // A Hann window, 0 at the edges and 1 in the middle. It keeps the tone 4000 Hz away from
        // leaking into the result.
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / 1024.0);
        const std::size_t n = centre - 512 + i;
        sum +=
            w * samples[n] * std::polar(1.0, -2.0 * M_PI * hz * static_cast<double>(n) / 48000.0);
        weights += w;
    }
    // A real sine splits evenly between its positive and negative frequency, hence the factor 2.
    // Dividing by the weights undoes the window, so a tone of 0.3 measures as 0.3.
    return 2.0 * std::abs(sum) / weights;
}

// Drawn areas rising from the 1000 Hz tone at frame 8000 to the 5000 Hz tone
// at frame 40000, 0.1 of the spectrum's height on each side: early on they
// cover only the low tone, late only the high one, though their bounds cover
// both tones all along.
const SpectrumAxis AXIS_48K(48000);
const auto LOW_TONE = static_cast<float>(AXIS_48K.height_of(1000.0));
const auto HIGH_TONE = static_cast<float>(AXIS_48K.height_of(5000.0));

PointList rising_stroke() {
    // The points are the middle line of the stroke; the margins give it its width in time and in
    // height.
    return {.points = {{8000, LOW_TONE}, {40000, HIGH_TONE}},
            .stroke = StrokeMargins{.frames = 256.0, .height = 0.1f}};
}

PointList rising_outline() {
    // Without a stroke the points are the corners of a closed area, listed in order around it, and
    // the last one joins up with the first.
    return {.points = {{8000, LOW_TONE - 0.1f},
                       {40000, HIGH_TONE - 0.1f},
                       {40000, HIGH_TONE + 0.1f},
                       {8000, LOW_TONE + 0.1f}}};
}

struct PaintedCase {
    const char* name;
    std::optional<PointList> region;  // none: the stroke's bounds as a plain box
};

TEST(EditJobBodies, ASpectralFixOnADrawnAreaChangesOnlyInsideIt) {
    const std::vector<PaintedCase> cases = {
        {"a_stroke_along_the_rise", rising_stroke()},
        {"an_outline_around_the_rise", rising_outline()},
        {"the_box_of_the_stroke_takes_both_tones", std::nullopt},
    };
    for (const PaintedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const session::document::File file{two_tones(), session::into_shared<session::Marker>({})};
        Selection selection;
        // The box case starts from the stroke as well, since it needs the stroke's bounds.
        selection.region = std::make_shared<const PointList>(c.region.value_or(rising_stroke()));
        // Sets the selection's range and band to the bounds of the region. It must come before the
        // reset below, which leaves those bounds as a plain box.
        selection.fit_to_region(48000);
        if (!c.region) {
            selection.region.reset();
        }
        auto fixed = jobs::spectral_fix({.file = file, .selection = selection, .cancelled = {}},
                                        jobs::SpectralOp::Remove, 0.0f);
        ASSERT_TRUE(fixed);
        EXPECT_EQ(fixed->selection, selection);
        const std::span<const float> before = file.audio->buffer().channel(0);
        const std::span<const float> after = fixed->file.audio->buffer().channel(0);
        for (std::size_t n = 0; n < before.size(); ++n) {
            // A fix works on overlapping windows, so samples a little outside the range may change
            // too; from 2048 samples away they must be exactly equal. Adding to n instead of
            // subtracting from the start avoids wrapping below zero in unsigned arithmetic.
            if (n + 2048 < selection.start || n >= selection.end + 2048) {
                ASSERT_EQ(after[n], before[n]) << "sample " << n << " lies outside the area";
            }
        }
        // The share of a tone that is left: 1 means untouched, 0 means removed.
        const auto kept = [&](std::uint64_t centre, double hz) {
            return tone_level(after, centre, hz) / tone_level(before, centre, hz);
        };
        const bool painted = c.region.has_value();
        // Early the area covers the low tone only; late the high one only.
        EXPECT_LT(kept(12000, 1000.0), 0.05);
        EXPECT_LT(kept(36000, 5000.0), 0.05);
        if (painted) {
            EXPECT_GT(kept(12000, 5000.0), 0.95);
            EXPECT_GT(kept(36000, 1000.0), 0.95);
        } else {
            // The box has the same bounds but loses both tones at both places, which shows that
            // the painted cases were saved by the shape of their area.
            EXPECT_LT(kept(12000, 5000.0), 0.05);
            EXPECT_LT(kept(36000, 1000.0), 0.05);
        }
    }
}

// The same area drawn with few points and with thousands along the same
// lines: a long drawing weighs each cell by the pieces near it, and must
// weigh it as the short one does.
struct DensityCase {
    const char* name;
    std::optional<StrokeMargins> stroke;
    std::vector<RegionPoint> corners;
};

// `corners` with points every 16 frames on each straight piece between them;
// an outline's closing piece included.
PointList dense(const DensityCase& c) {
    PointList area{.stroke = c.stroke};
    // A stroke with n corners has n - 1 straight pieces; an outline has n, the last leading back
    // to the first corner through the modulo below.
    const std::size_t pieces = c.stroke ? c.corners.size() - 1 : c.corners.size();
    for (std::size_t i = 0; i < pieces; ++i) {
        const RegionPoint a = c.corners[i];
        const RegionPoint b = c.corners[(i + 1) % c.corners.size()];
        // The larger frame minus the smaller keeps the unsigned difference from wrapping when a
        // piece runs backwards. An upright piece spans no frames and gets one step, so the
        // division by steps is never by zero.
        const std::uint64_t steps = std::max<std::uint64_t>(
            (std::max(a.frame, b.frame) - std::min(a.frame, b.frame)) / 16, 1);
        // The end of a piece is left out because the next piece starts with it. A piece of 32000
        // frames gives 2000 points.
        for (std::uint64_t k = 0; k < steps; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(steps);
            area.push_capped(static_cast<std::uint64_t>(
                                 static_cast<double>(a.frame) +
                                 t * (static_cast<double>(b.frame) - static_cast<double>(a.frame))),
                             static_cast<float>(a.height + t * (b.height - a.height)));
        }
    }
    // A stroke has no next piece to supply its last corner, so it is added here.
    if (c.stroke) {
        area.push_capped(c.corners.back().frame, c.corners.back().height);
    }
    return area;
}

TEST(EditJobBodies, AnAreaDrawnWithThousandsOfPointsWeighsAsItsFewCornersDo) {
    const std::vector<DensityCase> cases = {
        {"a_level_stroke",
         StrokeMargins{.frames = 256.0, .height = 0.1f},
         {{8000, HIGH_TONE}, {40000, HIGH_TONE}}},
        {"an_outline_box",
         std::nullopt,
         {{8000, HIGH_TONE - 0.1f},
          {40000, HIGH_TONE - 0.1f},
          {40000, HIGH_TONE + 0.1f},
          {8000, HIGH_TONE + 0.1f}}},
    };
    const session::document::File file{two_tones(), session::into_shared<session::Marker>({})};
    for (const DensityCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PointList sparse{.points = c.corners, .stroke = c.stroke};
        const PointList many = dense(c);
        // The level stroke comes to 2001 points and the outline to 4002. With fewer points the
        // test could miss the way long drawings are handled.
        ASSERT_GT(many.points.size(), 2000u);
        Selection selection;
        selection.region = std::make_shared<const PointList>(sparse);
        selection.fit_to_region(48000);
        const auto fix_with = [&](const PointList& area) {
            // Both runs share the range and band of the sparse area and differ only in the region,
            // so a difference in the output can only come from how the points are weighed.
            Selection drawn = selection;
            drawn.region = std::make_shared<const PointList>(area);
            return jobs::spectral_fix({.file = file, .selection = drawn, .cancelled = {}},
                                      jobs::SpectralOp::Remove, 0.0f);
        };
        const auto few = fix_with(sparse);
        const auto thousands = fix_with(many);
        ASSERT_TRUE(few && thousands);
        const std::span<const float> expected = few->file.audio->buffer().channel(0);
        const std::span<const float> got = thousands->file.audio->buffer().channel(0);
        for (std::size_t n = 0; n < expected.size(); ++n) {
            ASSERT_NEAR(got[n], expected[n], 1e-6f) << "sample " << n;
        }
        // Two fixes that did nothing would agree as well, so the high tone must be gone in the
        // middle of the area and the low one still be there.
        EXPECT_LT(tone_level(got, 24000, 5000.0), 0.01) << "the area did remove its tone";
        EXPECT_GT(tone_level(got, 24000, 1000.0), 0.29);
    }
}

TEST(RangeReplacement, AStretchOfTheWholeFileMovesMarkersAndClampsTheCursor) {
    std::vector<session::Marker> markers = {
        {.name = "start", .start = 0, .length = 0, .note = ""},
        {.name = "point", .start = 2000, .length = 0, .note = ""},
        {.name = "range", .start = 1000, .length = 500, .note = ""},
    };
    session::document::File file{steady_audio(1, 48000, 0.1f),
                                 session::into_shared(std::move(markers))};
    // A stretch to 50 percent halves the length.
    const std::vector<ChainStep> chain = {dsp::ProcessStep{dsp::step::Stretch{.percent = 50.0f}}};
    // The file is changed in place and the returned selection fits its new length. Equal ends are
    // a cursor, so the chain works on the whole file. The cursor at 40000 is cut back to the new
    // end at 24000, not scaled to 20000.
    auto selection = audio_edits::replace_range(file, {.start = 40000, .end = 40000}, chain, {});
    ASSERT_TRUE(selection);
    EXPECT_EQ(file.audio->frames(), 24000u);
    EXPECT_EQ(selection->start, 24000u);
    EXPECT_EQ(selection->end, 24000u);
    // Only the point marker at 0 survives; the range marker starts at 0.
    ASSERT_EQ(file.markers->size(), 2u);
    EXPECT_EQ((*file.markers)[0]->name, "start");
    EXPECT_EQ((*file.markers)[1]->start, 0u);
}

TEST(RangeReplacement, AStepAfterALengthChangeWorksOnTheNewSpanOnly) {
    session::document::File file{steady_audio(1, 48000, 0.1f),
                                 session::into_shared<session::Marker>({})};
    const auto amplify =
        dsp::EffectKind(dsp::EffectKind::Amplify).effect_from_params(std::vector{6.0f});
    // The order matters: the gain runs after the length has changed, so it must follow the new end
    // of the span and not the old one at 24000.
    const std::vector<ChainStep> chain = {dsp::ProcessStep{dsp::step::Speed{.percent = 200.0f}},
                                          *amplify};
    auto selection = audio_edits::replace_range(file, {.start = 12000, .end = 24000}, chain, {});
    ASSERT_TRUE(selection) << selection.error();
    // Twice as fast: the 12000 selected frames became 6000.
    EXPECT_EQ(file.audio->frames(), 42000u);
    EXPECT_EQ(selection->start, 12000u);
    EXPECT_EQ(selection->end, 18000u);
    const auto samples = file.audio->buffer().channel(0);
    EXPECT_FLOAT_EQ(samples[11999], 0.1f);
    EXPECT_NEAR(samples[15000], 0.1995f, 2e-3);  // sped up, then louder
    // So close to the end of the sped-up part the samples may stray a little more, so the
    // tolerance is ten times wider than in the middle.
    EXPECT_NEAR(samples[17990], 0.1995f, 2e-2);
    // What followed the selection moved up unchanged: the gain stopped at the new end.
    for (const std::uint64_t frame : {18000u, 18100u, 24000u, 41999u}) {
        EXPECT_FLOAT_EQ(samples[frame], 0.1f) << "frame " << frame;
    }
}

TEST(RangeReplacement, TheChannelMaskLimitsALiveEffect) {
    session::document::File file{steady_audio(2, 4800, 0.1f),
                                 session::into_shared<session::Marker>({})};
    // Holding on to the old audio shows whether the edit writes into shared samples or makes new
    // ones.
    const auto shared_before = file.audio;
    const auto amplify =
        dsp::EffectKind(dsp::EffectKind::Amplify).effect_from_params(std::vector{6.0f});
    const std::vector<ChainStep> chain = {*amplify};
    // Bit 1 stands for the second channel. No range is given, so the effect covers the full
    // length, and the last sample is enough to see it.
    auto selection = audio_edits::replace_range(file, {.channels = 0b10}, chain, {});
    ASSERT_TRUE(selection);
    EXPECT_FLOAT_EQ(file.audio->buffer().channel(0).back(), 0.1f);
    EXPECT_NEAR(file.audio->buffer().channel(1).back(), 0.1995f, 1e-3);
    EXPECT_FLOAT_EQ(shared_before->buffer().channel(1).back(), 0.1f);  // the old state is untouched
}

}  // namespace
}  // namespace sound_app::editor
