// A track's effects changed while its session plays through the real
// engine (without a device): a parameter drag reaches the graph that plays,
// adding or removing an effect brings a new graph.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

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

class TrackEffectsWhilePlaying : public ::testing::Test {
protected:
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
        ASSERT_TRUE(player().playing());
        ASSERT_GT(master_level(), 0.1f);
    }
    void TearDown() override { ::unsetenv("SOUND_NO_AUDIO"); }

    play::Player& player() { return *fixture.playback->player; }
    const OpenDocument& document() { return *fixture.read().active_document(); }
    std::uint64_t track_id() { return (*document().history.session()->tracks)[0]->id; }
    std::size_t effects() { return (*document().history.session()->tracks)[0]->inserts.size(); }
    std::shared_ptr<engine::Meters> graph() { return player().controller().meters(); }
    float master_level() {
        const engine::Meters& meters = *player().controller().meters();
        return meters.rms(meters.size() - 1).first;
    }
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
        for (int step = 1; step <= 5; ++step) {
            set_track_effect_params_live(editor, cx, id, 0,
                                         gain(HALF_DB * static_cast<float>(step) / 5.0f));
        }
    });
    settle();

    EXPECT_NEAR(master_level() / before, 0.5f, 0.005f);
    EXPECT_EQ(graph(), playing) << "no new graph was prepared";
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

    playing = graph();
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
        for (std::size_t i = 1; i <= TRACK_EFFECT_LIMIT; ++i) {
            (void)add_track_effect(editor, cx, id, gain(0.0f));
        }
    });
    EXPECT_EQ(effects(), TRACK_EFFECT_LIMIT);
    EXPECT_TRUE(
        fixture.logged("toast A track holds at most 32 effects. Remove one to add another."));
}

}  // namespace
}  // namespace sound_app::editor::commands
