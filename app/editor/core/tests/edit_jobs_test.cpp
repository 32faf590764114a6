#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

RackItem item(dsp::EffectKind kind, std::vector<float> values, bool on = true) {
    return {.fx = kind, .values = std::move(values), .on = on};
}

void amplify_by_6_db(JobFixture& fx) {
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.run_named_edit(cx, "Effect rack", {item(dsp::EffectKind::Amplify, {6.0f})});
    });
}

// What happens to a document while its job runs, and what the job's result
// does then.
struct Interference {
    const char* name;
    std::function<void(JobFixture&)> act;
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
        ASSERT_EQ(fx.active().jobs.busy_label, "Effect rack");
        c.act(fx);
        fx.run_jobs();
        EXPECT_EQ(fx.toasts(), c.toasts);
        ASSERT_EQ(fx.read().documents.size(), c.documents);
        if (c.documents == 0) {
            continue;
        }
        EXPECT_EQ(fx.active().history.steps().size(), c.steps);
        EXPECT_EQ(fx.active().history.length_frames(), c.frames);
        EXPECT_FLOAT_EQ(fx.active_audio().channel(0).back(), 0.1f);  // never amplified
        EXPECT_FALSE(fx.active().jobs.busy_label);
    }
}

TEST(EditJob, AnUnchangedDocumentTakesTheResultAsOneStep) {
    JobFixture fx;
    fx.open(steady_audio(1, 48000, 0.1f));
    amplify_by_6_db(fx);
    fx.run_jobs();
    EXPECT_EQ(fx.toasts(), std::vector<std::string>{std::string(texts::APPLIED_TO_WHOLE_FILE)});
    ASSERT_EQ(fx.active().history.steps().size(), 2u);
    EXPECT_EQ(fx.active().history.current_step().label.text(), "Effect rack");
    EXPECT_NEAR(fx.active_audio().channel(0).back(), 0.1f * std::pow(10.0f, 6.0f / 20.0f), 1e-4);
    EXPECT_FALSE(fx.active().jobs.busy_label);
}

TEST(EditJob, ACancelledJobLeavesTheDocumentUnchanged) {
    JobFixture fx;
    fx.open(steady_audio(2, 48000, 0.1f));
    const auto before = fx.active().history.audio_file()->audio;
    amplify_by_6_db(fx);
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.cancel_edit_job(cx, editor.active_document()->id);
    });
    EXPECT_FALSE(fx.active().jobs.busy_label);
    fx.run_jobs();
    EXPECT_TRUE(fx.toasts().empty());
    EXPECT_EQ(fx.active().history.steps().size(), 1u);
    EXPECT_EQ(fx.active().history.audio_file()->audio, before);
    EXPECT_EQ(fx.active().generation, 1u);
}

TEST(EditJob, AFailingJobShowsItsErrorAndFreesTheDocument) {
    JobFixture fx;
    fx.open(steady_audio(2, 48000, 0.1f));
    fx.select({.start = 0, .end = 1000, .channels = 0b01});
    std::optional<std::string> reported;
    fx.update([&](Editor& editor, EditorContext& cx) {
        editor.start_edit_job(
            cx, "Stretch",
            [](EditJob job) {
                return jobs::apply_rack(std::move(job), {item(dsp::EffectKind::Stretch, {200.0f})},
                                        {});
            },
            [&](Editor&, EditorContext&, const std::expected<void, std::string>& result) {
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
        EXPECT_FALSE(editor.start_edit_job(
            cx, "Other", [](EditJob) -> EditOutcome { return std::unexpected("never runs"); },
            [&](Editor&, EditorContext&, const std::expected<void, std::string>& result) {
                refused = result.error();
            }));
    });
    EXPECT_EQ(refused, "Working on Effect rack…");
    fx.run_jobs();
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
    EXPECT_EQ(fx.app.queued_background_jobs(), 0u);

    // Switched off, the item is skipped and the rest runs on the selection.
    fx.select({.start = 1000, .end = 2000});
    fx.update([](Editor& editor, EditorContext& cx) {
        editor.run_named_edit(cx, "Effect rack",
                              {item(dsp::EffectKind::NoiseReduction, {15.0f, 1.5f, 0.5f}, false),
                               item(dsp::EffectKind::Amplify, {6.0f})});
    });
    fx.run_jobs();
    EXPECT_EQ(fx.toasts().back(), texts::APPLIED_TO_SELECTION);
    EXPECT_FLOAT_EQ(fx.active_audio().channel(0)[500], 0.1f);
    EXPECT_NEAR(fx.active_audio().channel(0)[1999], 0.1995f, 1e-3);
}

TEST(EditJobBodies, ConversionRescalesMarkersAndClampsThemToTheNewEnd) {
    std::vector<session::Marker> markers = {
        {.name = "a", .start = 48000, .length = 4800, .note = ""},
        {.name = "past", .start = 200000, .length = 100, .note = ""},
    };
    const document::File file{steady_audio(2, 96000, 0.1f),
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
    EXPECT_EQ(converted->selection, Selection{});
}

TEST(EditJobBodies, ASpectralFixNeedsADrawnArea) {
    const document::File file{steady_audio(1, 4800, 0.1f),
                              session::into_shared<session::Marker>({})};
    auto fixed =
        jobs::spectral_fix({.file = file, .selection = {.start = 0, .end = 100}, .cancelled = {}},
                           jobs::SpectralOp::Remove, 0.0f);
    ASSERT_FALSE(fixed);
    EXPECT_EQ(fixed.error(), texts::DRAW_AREA_FIRST);
}

TEST(RangeReplacement, AStretchOfTheWholeFileMovesMarkersAndClampsTheCursor) {
    std::vector<session::Marker> markers = {
        {.name = "start", .start = 0, .length = 0, .note = ""},
        {.name = "point", .start = 2000, .length = 0, .note = ""},
        {.name = "range", .start = 1000, .length = 500, .note = ""},
    };
    document::File file{steady_audio(1, 48000, 0.1f), session::into_shared(std::move(markers))};
    const std::vector<ChainStep> chain = {dsp::ProcessStep{dsp::step::Stretch{.percent = 50.0f}}};
    auto selection = audio::replace_range(file, {.start = 40000, .end = 40000}, chain, {});
    ASSERT_TRUE(selection);
    EXPECT_EQ(file.audio->frames(), 24000u);
    EXPECT_EQ(selection->start, 24000u);
    EXPECT_EQ(selection->end, 24000u);
    // Only the point marker at 0 survives; the range marker starts at 0.
    ASSERT_EQ(file.markers->size(), 2u);
    EXPECT_EQ((*file.markers)[0]->name, "start");
    EXPECT_EQ((*file.markers)[1]->start, 0u);
}

TEST(RangeReplacement, TheChannelMaskLimitsALiveEffect) {
    document::File file{steady_audio(2, 4800, 0.1f), session::into_shared<session::Marker>({})};
    const auto shared_before = file.audio;
    const auto amplify =
        dsp::EffectKind(dsp::EffectKind::Amplify).effect_from_params(std::vector{6.0f});
    const std::vector<ChainStep> chain = {*amplify};
    auto selection = audio::replace_range(file, {.channels = 0b10}, chain, {});
    ASSERT_TRUE(selection);
    EXPECT_FLOAT_EQ(file.audio->buffer().channel(0).back(), 0.1f);
    EXPECT_NEAR(file.audio->buffer().channel(1).back(), 0.1995f, 1e-3);
    EXPECT_FLOAT_EQ(shared_before->buffer().channel(1).back(), 0.1f);  // the old state is untouched
}

}  // namespace
}  // namespace sound_app::editor
