// A track's effects and strip changed while its session plays through the
// real engine (without a device): a parameter drag, the pan and the mute and
// solo switches reach the graph that plays, adding or removing an effect
// brings a new graph.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/editor/commands/session_tracks.hpp"
#include "app/editor/commands/texts.hpp"
#include "app/editor/commands/track_effects.hpp"
#include "app/editor/core/play/tests/play_fixture.hpp"

namespace sound_app::editor::commands {
namespace {

using namespace std::chrono_literals;

// The gain of −6.0206 dB.
constexpr float HALF_DB = -6.0206f;

session::Effect gain(float db) {
    return session::Effect{session::Gain{.db = db}};
}

// Each test starts with a session of one track already playing, with a 0 dB gain as effect 0. That
// gain leaves the level alone but gives the parameter drag something to act on. Levels are
// compared with those taken at the start of the test, so the absolute level does not matter.
class TrackEffectsWhilePlaying : public ::testing::Test {
protected:
    // The order counts: the environment variable is set before playback starts, and the media and
    // the first effect are in place before play is pressed, so the first graph already holds them.
    void SetUp() override {
        ::setenv("SOUND_NO_AUDIO", "", 1);
        fixture.open(play::testing::one_clip_session(10 * 48000));
        fixture.update([](Editor& editor, EditorContext&) {
            play::testing::put_steady_media(*editor.active_document(), 0.5f);
        });
        const std::uint64_t id = track_id();
        fixture.update([&](Editor& editor, EditorContext& cx) {
            (void)add_track_effect(editor, cx, id, gain(0.0f));
        });
        fixture.update([](Editor& editor, EditorContext& cx) { play::play_pause(editor, cx); });
        fixture.app.run_until_parked();
        fixture.app.advance_clock(200ms);
        // The tests rest on a sounding start: dividing by a level near zero would make the ratios
        // meaningless, so a silent or stopped player ends the test here.
        ASSERT_TRUE(player().playing());
        ASSERT_GT(master_level(), 0.1f);
    }
    // The environment belongs to the whole process, so the variable is taken out again for the
    // tests that follow.
    void TearDown() override { ::unsetenv("SOUND_NO_AUDIO"); }

    play::Player& player() { return *fixture.playback->player; }
    const OpenDocument& document() { return *fixture.read().active_document(); }
    std::uint64_t track_id() { return (*document().history.session()->tracks)[0]->id; }
    std::size_t effects() { return (*document().history.session()->tracks)[0]->inserts.size(); }
    // Stands for the identity of the graph: the tests take the same meters object to mean the same
    // graph. Holding the shared pointer keeps the old object alive, so a new one cannot turn up at
    // its address and pass for it.
    std::shared_ptr<engine::Meters> graph() { return player().controller().meters(); }
    // The master's left and right levels over the last block rendered.
    std::pair<float, float> master_levels() {
        const engine::Meters& meters = *player().controller().meters();
        // The master's entry is the last one, whatever the number of tracks.
        return meters.rms(meters.size() - 1);
    }
    float master_level() { return master_levels().first; }
    // Queued work has to finish first; then the clock moves on so that further blocks are
    // rendered. Without the second step the meters would still show a block from before the
    // change.
    void settle() {
        fixture.app.run_until_parked();
        fixture.app.advance_clock(200ms);
    }

    play::testing::PlayFixture fixture;
};

TEST_F(TrackEffectsWhilePlaying, AParameterDragIsHeardFromTheGraphThatPlays) {
    const float before = master_level();
    const std::shared_ptr<engine::Meters> playing = graph();
    const std::size_t steps = document().history.steps().size();
    const std::uint64_t id = track_id();
    fixture.update([&](Editor& editor, EditorContext& cx) {
        // Five moves within one update, from about −1.2 dB down to −6.0206 dB, as a drag would
        // send them.
        for (int step = 1; step <= 5; ++step) {
            set_track_effect_params_live(editor, cx, id, 0,
                                         gain(HALF_DB * static_cast<float>(step) / 5.0f));
        }
    });
    settle();

    // −6.0206 dB is a factor of 10^(−6.0206 / 20) = 0.5, so the level must halve.
    EXPECT_NEAR(master_level() / before, 0.5f, 0.005f);
    EXPECT_EQ(graph(), playing) << "no new graph was prepared";
    // The stamp has to keep up with the document's generation even though no new graph came, so
    // that the playing graph counts as current.
    EXPECT_EQ(player().stamp->changes, document().generation);
    EXPECT_EQ(document().history.steps().size(), steps + 1) << "one step for the drag";
    EXPECT_EQ(document().history.current_step().label.text(),
              CommandTexts::current().track_effects);
}

TEST_F(TrackEffectsWhilePlaying, AMasterFaderDragIsHeardFromTheGraphThatPlays) {
    const float before = master_level();
    const std::shared_ptr<engine::Meters> playing = graph();
    const std::size_t steps = document().history.steps().size();
    fixture.update([&](Editor& editor, EditorContext& cx) {
        for (int step = 1; step <= 5; ++step) {
            set_master_volume(editor, cx, HALF_DB * static_cast<float>(step) / 5.0f);
        }
    });
    settle();

    EXPECT_NEAR(master_level() / before, 0.5f, 0.005f);
    EXPECT_EQ(graph(), playing) << "no new graph was prepared";
    EXPECT_EQ(document().history.steps().size(), steps + 1);
    // The last of the five values is the one that is kept, since 5 / 5 gives the full HALF_DB.
    EXPECT_FLOAT_EQ(document().history.session()->master.volume_db, HALF_DB);
}

TEST_F(TrackEffectsWhilePlaying, AddingAndRemovingAnEffectBringANewGraph) {
    const float before = master_level();
    const std::uint64_t id = track_id();
    std::shared_ptr<engine::Meters> playing = graph();
    fixture.update([&](Editor& editor, EditorContext& cx) {
        (void)add_track_effect(editor, cx, id, gain(HALF_DB));
    });
    settle();
    EXPECT_EQ(effects(), 2u);
    EXPECT_NE(graph(), playing);
    EXPECT_NEAR(master_level() / before, 0.5f, 0.005f);

    // Taken again, because the graph to compare with is now the one that the added effect brought.
    playing = graph();
    // Index 1 is the effect added above. The 0 dB gain at index 0 stays, so the level returns to
    // what it was.
    fixture.update(
        [&](Editor& editor, EditorContext& cx) { remove_track_effect(editor, cx, id, 1); });
    settle();
    EXPECT_EQ(effects(), 1u);
    EXPECT_NE(graph(), playing);
    EXPECT_NEAR(master_level() / before, 1.0f, 0.005f);
    EXPECT_TRUE(player().playing());
}

TEST_F(TrackEffectsWhilePlaying, AFullTrackRefusesOneMore) {
    const std::uint64_t id = track_id();
    fixture.update([&](Editor& editor, EditorContext& cx) {
        // One effect is there from SetUp, so these calls ask for one more than the limit, and the
        // last of them is refused: 1 + 32 = 33.
        for (std::size_t i = 1; i <= TRACK_EFFECT_LIMIT; ++i) {
            (void)add_track_effect(editor, cx, id, gain(0.0f));
        }
    });
    EXPECT_EQ(effects(), TRACK_EFFECT_LIMIT);
    EXPECT_TRUE(
        fixture.logged("toast A track holds at most 32 effects. Remove one to add another."));
}

// The strip's controls, each heard from the graph that plays.
struct StripCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; the track id
    // is passed in instead.
    void (*command)(Editor&, EditorContext&, std::uint64_t track);
    // The master's levels afterwards, as parts of those before.
    float left;
    float right;
};

// Panning hard left silences the right side and leaves the left at its old level, without a boost.
// Solo on the only track has nothing else to silence, so both sides stay.
const StripCase STRIP_CASES[] = {
    {"pan_hard_left",
     [](Editor& e, EditorContext& cx, std::uint64_t t) { set_track_pan(e, cx, t, -100.0); }, 1.0f,
     0.0f},
    {"mute", [](Editor& e, EditorContext& cx, std::uint64_t t) { toggle_track_mute(e, cx, t); },
     0.0f, 0.0f},
    {"solo_of_the_only_track",
     [](Editor& e, EditorContext& cx, std::uint64_t t) { toggle_track_solo(e, cx, t); }, 1.0f,
     1.0f},
};

class StripWhilePlaying : public TrackEffectsWhilePlaying,
                          public ::testing::WithParamInterface<StripCase> {};

TEST_P(StripWhilePlaying, IsHeardFromTheGraphThatPlays) {
    const StripCase& c = GetParam();
    const auto [left, right] = master_levels();
    const std::shared_ptr<engine::Meters> playing = graph();
    const std::uint64_t id = track_id();
    fixture.update([&](Editor& editor, EditorContext& cx) { c.command(editor, cx, id); });
    settle();

    EXPECT_EQ(graph(), playing) << "no new graph was prepared";
    // The same graph alone could mean that a new one is still on its way; a count of zero rules
    // that out.
    EXPECT_EQ(fixture.playback->graphs_preparing, 0u);
    EXPECT_EQ(player().stamp->changes, document().generation);
    EXPECT_TRUE(player().playing());
    const auto [left_after, right_after] = master_levels();
    // The expected part is multiplied instead of divided by, so that the cases ending in silence
    // can be checked with the same tolerance.
    EXPECT_NEAR(left_after, c.left * left, 0.005f);
    EXPECT_NEAR(right_after, c.right * right, 0.005f);
}

INSTANTIATE_TEST_SUITE_P(TrackEffectsWhilePlaying, StripWhilePlaying,
                         ::testing::ValuesIn(STRIP_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sound_app::editor::commands
