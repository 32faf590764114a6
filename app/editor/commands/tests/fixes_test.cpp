/*
 * Runs the noise, loudness and spectrum commands on generated audio and sessions, and checks the
 * edits and toasts that come out. A test opens its material, sets up a selection or measurement
 * where one is needed, calls the command inside update and, where work goes to the background,
 * drains the queue before it looks. Opening a file already counts as one step, so an applied fix
 * shows as two and a refused one as one. The noise print, the session's measurement and the found
 * spans pass from one command to the next in the document's jobs and caches.
 */
#include "app/editor/commands/fixes.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "app/editor/commands/frame.hpp"
#include "app/editor/commands/tests/command_fixture.hpp"
#include "app/editor/core/fix_recording.hpp"
#include "app/preferences/persisted.hpp"
#include "sound/dsp/loudness/loudness.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;

// Quiet noise of a fixed pattern, so every print is the same.
testing::Samples noise(std::size_t channels, std::size_t frames) {
    testing::Samples result(channels, std::vector<float>(frames));
    // One state runs on through the channels, so they differ from each other. The arithmetic wraps
    // at 32 bits, which is well defined for unsigned numbers.
    std::uint32_t state = 12345;
    for (auto& channel : result) {
        for (float& sample : channel) {
            state = state * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly. Divided by 2 to the power of 24 they lie
            // between 0 and 1, and the rest of the line moves them to between -0.01 and 0.01.
            sample = static_cast<float>(state >> 8) / 16777216.0f * 0.02f - 0.01f;
        }
    }
    return result;
}

struct LearnFixture : CommandFixture {
    void learn() {
        update([](Editor& editor, EditorContext& cx) { learn_noise(editor, cx); });
    }
    // Hands out the shared pointer itself, so a test can hold a print and later see whether the
    // document still has that same object.
    std::shared_ptr<const dsp::NoiseProfile> profile() const {
        return document().jobs.noise_profile;
    }
};

TEST(LearnNoise, LearnsFromTheShortestSelectionAndKeepsOnlyTheLastPrint) {
    LearnFixture fixture;
    fixture.open_file(noise(2, 48000));
    // 2048 frames are just enough, as the next test has 2047 refused. They last 0.043 s, which the
    // toast shows as 0.0.
    fixture.select(testing::range(100, 100 + 2048));
    fixture.learn();
    ASSERT_NE(fixture.profile(), nullptr);
    EXPECT_TRUE(fixture.profile()->fits());
    EXPECT_TRUE(fixture.toasted("Noise learned from 0.0 s."));

    fixture.select(testing::range(0, 24000));
    fixture.learn();
    ASSERT_NE(fixture.profile(), nullptr);
    EXPECT_FLOAT_EQ(fixture.profile()->seconds, 0.5f);
    EXPECT_EQ(fixture.profile()->sample_rate, 48000u);
    EXPECT_TRUE(fixture.toasted("Noise learned from 0.5 s."));
    EXPECT_EQ(fixture.steps(), 1u) << "learning is not an edit";
}

TEST(LearnNoise, RefusalsKeepThePreviousPrint) {
    struct Case {
        Selection selection;
        std::string_view toast;
    };
    // One frame too few, an empty range, and a range past the end: from 47000 only 1000 frames are
    // left in the file, so the length counts after clipping.
    const Case cases[] = {
        {testing::range(0, 2047),
         "That is too short to learn from; select at least a quarter of a second."},
        {testing::range(500, 500), "First select a moment where only noise can be heard."},
        {testing::range(47000, 60000),
         "That is too short to learn from; select at least a quarter of a second."},
    };
    for (const Case& c : cases) {
        // Two cases expect the same toast, so each needs a log of its own, or an earlier toast
        // could pass for the later one.
        LearnFixture fixture;
        fixture.open_file(noise(1, 48000));
        fixture.select(testing::range(0, 4800));
        fixture.learn();
        const auto kept = fixture.profile();
        ASSERT_NE(kept, nullptr);
        fixture.select(c.selection);
        fixture.learn();
        EXPECT_TRUE(fixture.toasted(c.toast)) << c.toast;
        EXPECT_EQ(fixture.profile(), kept);
    }
}

TEST(LearnNoise, ASessionDoesNothingAndShowsNothing) {
    LearnFixture fixture;
    fixture.open_session(editor::testing::session_of({{{0, 100}}}));
    fixture.select(testing::range(0, 48000));
    // Drops the lines of the setup, so a toast found below can only come from learn.
    fixture.log->clear();
    fixture.learn();
    EXPECT_EQ(fixture.document().jobs.noise_profile, nullptr);
    for (const std::string& line : *fixture.log) {
        EXPECT_FALSE(line.starts_with("toast")) << line;
    }
}

struct SessionLoudnessFixture : CommandFixture {
    // Plants a finished measurement instead of mixing the session. It is stamped with the
    // document's present generation and goes stale with the next edit, so it has to come after
    // set_master, which is an edit itself.
    void measured_at(double lufs) {
        update([&](Editor& editor, EditorContext&) {
            OpenDocument& document = *editor.active_document();
            auto overview = std::make_shared<SessionOverview>();
            overview->loudness.integrated_lufs = lufs;
            overview->generation = document.generation;
            document.jobs.overview = std::move(overview);
        });
    }
    void set_master(float volume_db, std::vector<session::Insert> inserts) {
        update([&](Editor& editor, EditorContext& cx) {
            (void)edit_active_session(
                editor, cx, "Set up",
                [&](session::Session& session, const Selection& selection) -> EditOutcome {
                    session.master.volume_db = volume_db;
                    session.master_inserts = inserts;
                    return selection;
                });
        });
    }
    void match(std::size_t target) {
        update(
            [&](Editor& editor, EditorContext& cx) { match_session_loudness(editor, cx, target); });
    }
    const session::Session& session() const { return *history().session(); }
};

session::Insert limiter(float ceiling_db) {
    return session::Insert{
        .effect = {session::Limiter{.ceiling_db = ceiling_db}}, .enabled = true, .automation = {}};
}

TEST(MatchSessionLoudness, RaisesTheMasterAndReplacesItsLimiterOnce) {
    SessionLoudnessFixture fixture;
    fixture.open_session(editor::testing::session_of({{{0, 100}}}));
    const session::Insert gain{.effect = {session::Gain{}}, .enabled = true, .automation = {}};
    // A limiter on each side of the gain shows that both go, wherever they stand, that the gain
    // stays, and that the new limiter is put last.
    fixture.set_master(0.0f, {limiter(-6.0f), gain, limiter(-3.0f)});
    const std::size_t before = fixture.steps();
    fixture.measured_at(-20.0);
    fixture.match(1);  // podcast, -16 LUFS

    const session::Session& session = fixture.session();
    // From -20 to -16 LUFS is +4 dB, added to a master at 0 dB.
    EXPECT_FLOAT_EQ(session.master.volume_db, 4.0f);
    ASSERT_EQ(session.master_inserts.size(), 2u);
    EXPECT_EQ(session.master_inserts[0], gain);
    const auto* added = std::get_if<session::Limiter>(&session.master_inserts[1].effect.settings);
    ASSERT_NE(added, nullptr);
    EXPECT_FLOAT_EQ(added->ceiling_db, -1.3f);
    EXPECT_FLOAT_EQ(added->release_ms, 100.0f);
    ASSERT_TRUE(session.loudness_target.has_value());
    EXPECT_DOUBLE_EQ(session.loudness_target->lufs, -16.0);
    // Volume, limiter and target go in as one step, so a single undo takes them all back.
    EXPECT_EQ(fixture.steps(), before + 1);
    EXPECT_EQ(fixture.history().steps().back().label.text(), "Match the loudness");

    // The measurement is of the old generation now.
    fixture.match(1);
    // If the old measurement were used again, another 4 dB would bring the master to 8.
    EXPECT_EQ(fixture.steps(), before + 1);
    EXPECT_FLOAT_EQ(fixture.session().master.volume_db, 4.0f);
}

TEST(MatchSessionLoudness, HoldsTheMasterWithinItsRange) {
    SessionLoudnessFixture fixture;
    fixture.open_session(editor::testing::session_of({{{0, 100}}}));
    fixture.set_master(22.0f, {});
    fixture.measured_at(-19.0);
    fixture.match(0);  // streaming, -14 LUFS: +5 dB
    // 22 + 5 would be 27 dB, so the master stops at its upper limit of 24.
    EXPECT_FLOAT_EQ(fixture.session().master.volume_db, 24.0f);
}

TEST(MatchSessionLoudness, NothingWithoutAMeasurement) {
    SessionLoudnessFixture fixture;
    fixture.open_session(editor::testing::session_of({{{0, 100}}}));
    const std::size_t before = fixture.steps();
    fixture.match(1);
    EXPECT_EQ(fixture.steps(), before);
}

}  // namespace
}  // namespace sound_app::editor::commands

namespace sound_app::editor::commands {
namespace {

struct LoudnessFixture : CommandFixture {
    // Runs background jobs until none are queued, as one may lead to another, then lets the editor
    // take in the result. Without this a test would look before the edit is made.
    void match(std::size_t target) {
        update([&](Editor& editor, EditorContext& cx) { match_loudness_fix(editor, cx, target); });
        while (app.queued_background_jobs() > 0) {
            app.run_background();
        }
        app.run_until_parked();
    }
};

// The parameter is an index into LOUDNESS_TARGETS.
class MatchLoudnessTarget : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MatchLoudnessTarget, TheWholeFileMeasuresAtTheTarget) {
    LoudnessFixture fixture;
    testing::Samples samples = noise(2, 48000 * 3);
    for (auto& channel : samples) {
        for (float& sample : channel) {
            sample *= 10.0f;
        }
    }
    fixture.open_file(std::move(samples));
    // Only the middle second of three is selected, yet the whole file must be matched. Afterwards
    // the selection is just a cursor at its old start, 48000.
    fixture.select(testing::range(48000, 96000));
    fixture.match(GetParam());

    ASSERT_EQ(fixture.steps(), 2u) << (fixture.log->empty() ? "" : fixture.log->back());
    EXPECT_EQ(fixture.history().current_step().label.text(), "Match loudness");
    EXPECT_EQ(fixture.document().selection.start, 48000u);
    EXPECT_EQ(fixture.document().selection.end, 48000u);
    // Measures the edited audio afresh, so the check does not lean on the fix's own figures.
    const auto measured =
        dsp::analyze_loudness(fixture.history().audio_file()->audio->buffer()).value();
    ASSERT_TRUE(measured.integrated_lufs.has_value());
    EXPECT_NEAR(*measured.integrated_lufs, LOUDNESS_TARGETS[GetParam()].lufs, 0.1);
    EXPECT_LE(measured.true_peak_dbtp, LOUDNESS_TARGETS[GetParam()].ceiling_dbtp + 0.1f);
}

// The indices are written out, so a target added to the table is tested only when its index is
// added here too.
INSTANTIATE_TEST_SUITE_P(EveryTarget, MatchLoudnessTarget, ::testing::Values(0, 1, 2, 3, 4));

TEST(MatchLoudness, ASilentFileIsTooQuietToMeasure) {
    LoudnessFixture fixture;
    // Digital silence never passes the gate of an integrated loudness measurement, so there is no
    // level to work out a gain from.
    fixture.open_file(testing::Samples(1, std::vector<float>(48000 * 3, 0.0f)));
    fixture.match(1);
    EXPECT_EQ(fixture.steps(), 1u);
    const bool shown = std::ranges::any_of(*fixture.log, [](const std::string& line) {
        return line.find("toast") != line.npos && line.find("too quiet to measure") != line.npos;
    });
    EXPECT_TRUE(shown) << ::testing::PrintToString(*fixture.log);
}

}  // namespace
}  // namespace sound_app::editor::commands

namespace sound_app::editor::commands {
namespace {

struct SpectralFixture : LoudnessFixture {
    void fix(jobs::SpectralOp op) {
        update([&](Editor& editor, EditorContext& cx) {
            start_spectral_fix(editor, cx, op, "Repair");
        });
        while (app.queued_background_jobs() > 0) {
            app.run_background();
        }
        app.run_until_parked();
    }
};

// Makes an area in the spectrum: a time range with a band from 500 to 4000 Hz. The channels are a
// bit mask, where 0b01 is the first channel alone.
Selection box(std::uint64_t start, std::uint64_t end, std::uint8_t channels) {
    Selection selection = testing::range(start, end);
    selection.band = Band{.low = 500.0f, .high = 4000.0f};
    selection.channels = channels;
    return selection;
}

TEST(SpectralFix, RepairsTheDrawnAreaInTheChosenChannelOnly) {
    SpectralFixture fixture;
    testing::Samples samples = noise(2, 48000);
    for (auto& channel : samples) {
        for (float& sample : channel) {
            sample *= 20.0f;
        }
    }
    // Not moved from, because the untouched samples are compared with the result below.
    fixture.open_file(samples);
    fixture.select(box(12000, 24000, 0b01));
    fixture.fix(jobs::SpectralOp::Remove);

    ASSERT_EQ(fixture.steps(), 2u);
    EXPECT_EQ(fixture.history().current_step().label.text(), "Repair");
    EXPECT_NE(fixture.samples()[0], samples[0]);
    // Compared exactly, so the other channel may not even be rounded anew.
    EXPECT_EQ(fixture.samples()[1], samples[1]);
    // Far outside the box in time nothing changes.
    EXPECT_TRUE(
        std::equal(samples[0].begin(), samples[0].begin() + 4000, fixture.samples()[0].begin()));
}

TEST(SpectralFix, WithoutATimeRangeNothingIsApplied) {
    SpectralFixture fixture;
    fixture.open_file(noise(1, 48000));
    // Start and end are equal, so the band has a height but no length and makes no area.
    fixture.select(box(12000, 12000, 0));
    fixture.fix(jobs::SpectralOp::Quieter);
    EXPECT_EQ(fixture.steps(), 1u);
    EXPECT_TRUE(std::ranges::any_of(*fixture.log, [](const std::string& line) {
        return line.find("draw an area in the spectrum first") != line.npos;
    })) << ::testing::PrintToString(*fixture.log);
}

}  // namespace
}  // namespace sound_app::editor::commands

namespace sound_app::editor::commands {
namespace {

// Quiet noise with three short bursts, one second apart.
testing::Samples three_bursts() {
    // The fixed seed gives the same sequence on every run, but how the distribution turns it into
    // floats is up to the standard library, so the samples can differ between platforms.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(48000 * 5);
    for (float& sample : samples) {
        sample = 0.003f * uniform(random);
    }
    for (const std::uint64_t start : {48000u, 96000u, 144000u}) {
        // Each burst is 64 frames, 1.3 ms, at up to 0.5 over a floor of 0.003, a peak ratio of
        // about 44 dB.
        for (std::uint64_t i = start; i < start + 64; ++i) {
            samples[i] = 0.5f * uniform(random);
        }
    }
    return {std::move(samples)};
}

TEST(FindNoise, SearchesOncePerChangeAndWalksTheSpans) {
    LoudnessFixture fixture;
    fixture.open_file(three_bursts());
    // Stands for one press of the command. The jobs are counted before they are run, which tells a
    // new search from a walk over kept spans.
    const auto click = [&] {
        fixture.update([](Editor& editor, EditorContext& cx) { find_next_noise(editor, cx); });
        const std::size_t searches = fixture.app.queued_background_jobs();
        while (fixture.app.queued_background_jobs() > 0) {
            fixture.app.run_background();
        }
        fixture.app.run_until_parked();
        return searches;
    };
    EXPECT_EQ(click(), 2u) << "the search, and the saving of the spectrum turned on";
    EXPECT_TRUE(fixture.read().edit_preferences.spectrum) << "the spectrum is shown to draw on";
    EXPECT_TRUE(settings::app_part(fixture.app).spectrum) << "and stays on at the next start";
    ASSERT_TRUE(fixture.document().caches.found_noises);
    // Taken from the result, as the search may find more than the three bursts.
    const std::size_t total = fixture.document().caches.found_noises->spans.size();
    ASSERT_GE(total, 3u);
    const std::string of_total = " of " + std::to_string(total);
    EXPECT_TRUE(fixture.toasted("Noise 1" + of_total));
    const std::uint64_t first = fixture.document().selection.start;
    // The span may begin before the burst, but not after its first frame at 48000.
    EXPECT_LE(first, 48000u);
    EXPECT_TRUE(fixture.document().selection.band);

    // Nothing was edited in between, so this press neither searches again nor saves the spectrum
    // setting, which is already on.
    EXPECT_EQ(click(), 0u) << "the kept spans are used";
    EXPECT_TRUE(fixture.toasted("Noise 2" + of_total));
    EXPECT_GT(fixture.document().selection.start, first);
}

}  // namespace
}  // namespace sound_app::editor::commands
