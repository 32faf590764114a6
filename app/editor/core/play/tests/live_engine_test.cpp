// The playing engine following the editor without a device: a track's
// volume set in the graph that plays instead of a new graph, and the
// playhead positioning a stopped engine.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "app/editor/core/play/tests/play_fixture.hpp"

namespace sound_app::editor::play {
namespace {

using namespace std::chrono_literals;
using testing::one_clip_session;
using testing::PlayFixture;
using testing::put_steady_media;

// Changes volumes and positions on a session with ten seconds of steady sound and reads the effect
// from the running engine: its meters for loudness, its shared position for place. Two values tell
// how a change arrived. The meters' identity shows whether the graph was replaced, and the stamp's
// change number, set against the document's generation, shows whether the graph that plays holds
// the latest edit. Audio is rendered as the clock is advanced, so a level is read after some time
// has passed since the change.
constexpr std::uint64_t RATE = 48000;
// One block is about 21 ms at 48 kHz. Position checks allow two, since the engine moves on by
// blocks and not by single frames.
constexpr std::uint64_t BLOCK = 1024;
// The gain of −6.0206 dB.
constexpr float HALF_DB = -6.0206f;
// The undo labels the commands give these edits.
constexpr std::string_view VOLUME = "Volume";

class LiveEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SOUND_NO_AUDIO", "", 1);
        fixture.open(one_clip_session(10 * RATE));
        // Has to follow the opening, as the samples go to the active document. Their constant 0.5
        // reaches the master unchanged at 0 dB, so any other level comes from the volume under
        // test.
        fixture.update([](Editor& editor, EditorContext&) {
            put_steady_media(*editor.active_document(), 0.5f);
        });
    }
    void TearDown() override { ::unsetenv("SOUND_NO_AUDIO"); }

    Player& player() { return *fixture.playback->player; }
    const OpenDocument& document() { return *fixture.read().active_document(); }
    std::uint64_t track_id() { return (*document().history.session()->tracks)[0]->id; }
    // The identity of the installed graph: each graph has meters of its own,
    // which a test holds on to so that no later graph's can take its place.
    std::shared_ptr<engine::Meters> graph() { return player().controller().meters(); }
    // The master's level over the last block the engine rendered.
    std::pair<float, float> master_levels() {
        // The tracks' meters come first and the master's last, so the index is taken from the size
        // and still fits after a test adds a track.
        const engine::Meters& meters = *player().controller().meters();
        return meters.rms(meters.size() - 1);
    }
    float master_level() { return master_levels().first; }
    void press(void (*action)(Editor&, EditorContext&)) {
        fixture.update([&](Editor& editor, EditorContext& cx) { action(editor, cx); });
        fixture.app.run_until_parked();
    }
    // Leaves the player running about 0.2 s into the session. The check that the level is above
    // 0.1 also guards the tests that later divide by it. A failed ASSERT ends this helper alone,
    // not the test that called it.
    void play_a_while() {
        press(play_pause);
        fixture.app.advance_clock(200ms);
        ASSERT_TRUE(player().playing());
        ASSERT_TRUE(player().stamp);
        ASSERT_GT(master_level(), 0.1f);
    }

    PlayFixture fixture;
};

TEST_F(LiveEngine, AVolumeSliderWhilePlayingChangesWhatIsHeardInTheGraphThatPlays) {
    play_a_while();
    const float before = master_level();
    const std::shared_ptr<engine::Meters> playing = graph();
    const std::uint64_t id = track_id();
    fixture.update([&](Editor& editor, EditorContext& cx) {
        // Five changes in a single update, as a drag would send them: about −1.2, −2.4, −3.6, −4.8
        // and −6.02 dB. The last one has to be what is heard.
        for (int step = 1; step <= 5; ++step) {
            editor.set_track_volume(cx, id, HALF_DB * static_cast<float>(step) / 5.0f, VOLUME);
        }
    });
    fixture.app.run_until_parked();
    fixture.app.advance_clock(200ms);

    // 10^(−6.0206 / 20) is 0.5, so the level must halve; comparing with the level before leaves
    // the source's own loudness out of it.
    EXPECT_NEAR(master_level() / before, 0.5f, 0.005f);
    EXPECT_EQ(graph(), playing) << "no new graph was prepared";
    ASSERT_TRUE(player().stamp);
    // The graph is the same, but its stamp has moved on to the edited state. Without that, the
    // player would seem out of date and a new graph would be due.
    EXPECT_EQ(player().stamp->changes, document().generation);
    EXPECT_EQ(fixture.playback->graphs_preparing, 0u);
    EXPECT_TRUE(player().playing());
    // Two stretches of 200 ms make 0.4 s, frame 19200: the volume changes neither stopped the
    // engine nor sent it back.
    EXPECT_NEAR(static_cast<double>(player().position()), 0.4 * RATE, 2.0 * BLOCK);
    EXPECT_EQ(document().history.current_step().label.text(), VOLUME);
}

// Ways the graph that plays does not hold the state the volume was changed
// in; the volume then waits for the graph the refresh prepares, or for the
// next play.
struct MissedCase {
    // Becomes the end of the test's name, where GoogleTest accepts just letters, digits and
    // underscores.
    const char* name;
    std::function<void(Editor&, EditorContext&, EnginePlayback&)> before_the_change;
    // Whether a graph of the document comes to play the change.
    bool new_graph;
};

const MissedCase MISSED_CASES[] = {
    {"a_graph_on_its_way",
     [](Editor& editor, EditorContext& cx, EnginePlayback&) {
         // Starts a graph from the state before the volume change. Nothing is parked in between,
         // so that graph is still on its way when the volume is set, and it lacks the new value.
         prepare_and_play(editor, cx, std::nullopt);
     },
     true},
    {"a_track_added_first",
     [](Editor& editor, EditorContext& cx, EnginePlayback&) {
         // The added track is an edit the playing graph does not have, so setting the volume there
         // would mark it as up to date while a track is missing.
         editor.add_track(cx, "Add track", "Track {n}");
     },
     true},
    {"a_graph_of_another_document",
     [](Editor&, EditorContext&, EnginePlayback& playback) {
         // Changing the id in the stamp makes the playing graph pass for another document's
         // without a second document being opened.
         ++playback.player->stamp->document_id;
     },
     false},
};

class MissedLiveVolume : public LiveEngine, public ::testing::WithParamInterface<MissedCase> {};

// The preparation and the volume change share one update, so the change meets the player exactly
// as the case left it. Where a new graph is due, it has to bring the volume; otherwise the level
// has to stay as it was.
TEST_P(MissedLiveVolume, SendsNothingToTheGraphThatPlays) {
    const MissedCase& c = GetParam();
    play_a_while();
    const float before = master_level();
    const std::shared_ptr<engine::Meters> playing = graph();
    const std::uint64_t id = track_id();
    fixture.update([&](Editor& editor, EditorContext& cx) {
        c.before_the_change(editor, cx, *fixture.playback);
        editor.set_track_volume(cx, id, HALF_DB, VOLUME);
    });
    fixture.app.run_until_parked();
    fixture.app.advance_clock(200ms);

    ASSERT_TRUE(player().playing());
    ASSERT_TRUE(player().stamp);
    const std::size_t tracks = document().history.session()->tracks->size();
    if (c.new_graph) {
        EXPECT_NE(graph(), playing);
        EXPECT_EQ(player().stamp->changes, document().generation);
        // With the added track this is 2 + 1 = 3 strips, which proves that the new graph was made
        // from the session after both edits.
        EXPECT_EQ(player().stamp->strips.size(), tracks + 1) << "every track and the master";
        EXPECT_NEAR(master_level() / before, 0.5f, 0.005f);
    } else {
        EXPECT_EQ(graph(), playing);
        EXPECT_NE(player().stamp->changes, document().generation);
        EXPECT_NEAR(master_level(), before, 1e-6f) << "the other document's graph is untouched";
    }
}

INSTANTIATE_TEST_SUITE_P(LiveEngine, MissedLiveVolume, ::testing::ValuesIn(MISSED_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Play and volume share one update, so there is no installed graph yet to take the change. There
// is no earlier level to compare with either, so the result is checked as an absolute value.
TEST_F(LiveEngine, AVolumeChangedWhileTheFirstGraphIsPreparedIsPlayedByTheOneAfterIt) {
    const std::uint64_t id = track_id();
    fixture.update([&](Editor& editor, EditorContext& cx) {
        play_pause(editor, cx);
        editor.set_track_volume(cx, id, HALF_DB, VOLUME);
    });
    fixture.app.run_until_parked();
    fixture.app.advance_clock(200ms);
    ASSERT_TRUE(player().playing());
    ASSERT_TRUE(player().stamp);
    EXPECT_EQ(player().stamp->changes, document().generation);
    EXPECT_NEAR(master_level(), 0.25f, 0.005f) << "half of 0.5";
}

TEST_F(LiveEngine, AVolumeChangeWhileStoppedIsHeardAtTheNextPlay) {
    play_a_while();
    const float before = master_level();
    press(play_pause);
    const std::uint64_t id = track_id();
    fixture.update([&](Editor& editor, EditorContext& cx) {
        editor.set_track_volume(cx, id, HALF_DB, VOLUME);
    });
    // Checked without parking or advancing the clock: a stopped player's graph takes the volume
    // within the update itself, and the next play has nothing to catch up on.
    ASSERT_TRUE(player().stamp) << "the paused graph took the volume";
    EXPECT_EQ(player().stamp->changes, document().generation);
    press(play_pause);
    fixture.app.advance_clock(200ms);
    EXPECT_NEAR(master_level() / before, 0.5f, 0.005f);
}

TEST_F(LiveEngine, SeekingWhileStoppedPositionsTheEngineAndPlayStartsThere) {
    play_a_while();
    press(play_pause);
    ASSERT_TRUE(player().stamp) << "a paused player keeps its graph";
    // A seek drag to 3 s.
    fixture.update([](Editor& editor, EditorContext& cx) {
        // Sets the gesture by hand in place of a mouse press, then moves and ends it, so that the
        // seek takes the path of a real drag.
        editor.drag = Gesture{.kind = GestureKind::Seek};
        editor.drag_gesture(cx, {.frame = 3 * RATE});
        editor.end_gesture(cx);
    });
    // One tick is enough to pass the playhead on to the stopped engine, and its position then has
    // to match exactly, as nothing is playing on from it.
    fixture.app.advance_clock(40ms);
    EXPECT_EQ(fixture.read().player.playhead, 3 * RATE);
    EXPECT_FALSE(player().playing());
    EXPECT_EQ(player().shared().position.load(), 3 * RATE);
    EXPECT_GT(master_level(), 0.0f) << "a located engine plays a short snippet";

    // Stepping by the keys moves the playhead alone.
    fixture.update([](Editor& editor, EditorContext& cx) { move_playhead_by(editor, cx, 1.0); });
    fixture.app.advance_clock(40ms);
    EXPECT_EQ(fixture.read().player.playhead, 4 * RATE);
    // The engine stays at 3 s while the playhead is at 4 s. The two may differ while stopped, so
    // neither can stand in for the other.
    EXPECT_EQ(player().shared().position.load(), 3 * RATE);

    // Past the session's end the playhead stops at the end.
    fixture.update([](Editor& editor, EditorContext& cx) {
        editor.drag = Gesture{.kind = GestureKind::Seek};
        editor.drag_gesture(cx, {.frame = 90 * RATE});
        editor.end_gesture(cx);
    });
    fixture.app.advance_clock(40ms);
    EXPECT_EQ(fixture.read().player.playhead, 10 * RATE);
    EXPECT_EQ(player().shared().position.load(), 10 * RATE);

    fixture.update(
        [](Editor& editor, EditorContext& cx) { editor.set_playhead(cx, 2 * RATE, Locate::Yes); });
    press(play_pause);
    fixture.app.advance_clock(100ms);
    ASSERT_TRUE(player().playing());
    EXPECT_GE(player().position(), 2 * RATE);
    // 100 ms of play from 2 s reach about frame 100800; two blocks on top set the limit at 102848.
    // Starting from the session's end, where the last drag left the engine, would be far outside
    // it.
    EXPECT_LE(player().position(), 2 * RATE + RATE / 10 + 2 * BLOCK);
}

// The position is read right after the update, with no tick in between, so it has to lie between
// 288000 and 290048 at once. Locate::No does not hold a playing engine back from following.
TEST_F(LiveEngine, SeekingWhilePlayingMovesTheEngineAtOnce) {
    play_a_while();
    fixture.update(
        [](Editor& editor, EditorContext& cx) { editor.set_playhead(cx, 6 * RATE, Locate::No); });
    EXPECT_GE(player().shared().position.load(), 6 * RATE);
    EXPECT_LE(player().shared().position.load(), 6 * RATE + 2 * BLOCK);
    EXPECT_TRUE(player().playing());
}

}  // namespace
}  // namespace sound_app::editor::play
