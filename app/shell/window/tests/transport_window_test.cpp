// The transport of the program's main window against a PulseAudio daemon
// of the test's own with a null sink: play, pause, stop and a looped range
// by the keys and buttons a user presses; a punch-in take with a count-in
// recorded from the sink's monitor, landing as one "Record" step; the sink
// unloaded while a take runs, which finishes the take and shows the sticky
// toast with its "Open Settings" action.

#include "app/editor/core/play/play_texts.hpp"
#include "app/editor/core/play/playback.hpp"
#include "app/editor/core/play/player.hpp"
#include "app/preferences/persisted.hpp"
#include "app/shell/window/tests/main_window_fixture.hpp"
#include "sound/document/document.hpp"
#include "sound/host/devices.hpp"
#include "sound/host/pulse/tests/sound_server.hpp"
#include "sound/project/writer.hpp"

namespace shell::window {
namespace {

using namespace testing;
using sound_app::editor::Selection;

constexpr std::uint64_t RATE = 48000;

class TransportWindow : public RealMainWindow {
protected:
    void SetUp() override {
        RealMainWindow::SetUp();
        environment->unset("SOUND_NO_AUDIO");
    }

    std::uint64_t playhead() { return editor().player.playhead; }
    // Whether the engine plays.
    bool engine_playing() {
        bool playing = false;
        update_editor([&](Editor& e, EditorContext&) {
            const auto* playback = sound_app::editor::play::engine_playback(e);
            playing = playback != nullptr && playback->player && playback->player->playing();
        });
        return playing;
    }
    // The markers of the first document, a file.
    std::vector<session::Marker> markers() {
        std::vector<session::Marker> found;
        for (const auto& marker : editor().documents.front().history.audio_file()->markers.get()) {
            found.push_back(*marker);
        }
        return found;
    }
    // Whether the playhead moves over the next 300 ms.
    bool moving() {
        const std::uint64_t before = playhead();
        fw::testing::run_for(300ms);
        return playhead() != before;
    }
    void use_the_monitor_as_input(std::uint8_t count_in) {
        ::settings::change_app(qt->app, [&](Preferences& p) {
            p.input = audio::host::device_id_hash("pulse:" + sound.sink_name() + ".monitor");
            p.count_in = count_in;
        });
    }
    // A session of one voice track holding the tone from 0.
    fs::path tone_session(const fs::path& tone, std::uint64_t frames) {
        const fs::path project = work.path() / "show.zsound";
        session::Session session = session::Session::with_track_count(
            48000, 1, {"Voice", "Music", "Sound effects", "Track {n}"});
        auto media = session::MediaRef::from_path(session.draw_id(), tone, work.path());
        EXPECT_TRUE(media.has_value());
        media->sample_rate = RATE;
        media->channels = 2;
        media->frames = frames;
        const std::uint64_t id = session.intern_media(std::move(*media));
        session.add_clip(0, id, "tone", 0, frames);
        const session::document::Document state(std::move(session));
        EXPECT_TRUE(project::write_package(project, state.to_json(session::package::Manifest{}),
                                           project::Backup::No));
        return project;
    }

    audio::host::testing::SoundServer sound{"vantro_window_sink"};
};

TEST_F(TransportWindow, PlayPauseStopAndALoopedRange) {
    const fs::path wav = work.path() / "tone.wav";
    make_tone(wav, "6");
    start({wav});
    ASSERT_TRUE(opened(1));

    window->press(Qt::Key_Space);
    ASSERT_TRUE(run_until([&] { return playhead() > RATE / 4; })) << "playback never started";
    window->press(Qt::Key_Space);
    ASSERT_TRUE(run_until([&] { return !engine_playing(); })) << "pause left it playing";
    const std::uint64_t paused_at = playhead();
    EXPECT_FALSE(moving()) << "pause left it playing";
    EXPECT_GT(paused_at, 0u) << "pause keeps the place";

    window->press(Qt::Key_Space);
    ASSERT_TRUE(run_until([&] { return playhead() > paused_at; }));
    ASSERT_TRUE(window->click({"stop"}));
    ASSERT_TRUE(run_until([&] { return !engine_playing(); })) << "stop left it playing";
    EXPECT_FALSE(moving()) << "stop left it playing";

    // Three seconds of the file, the loop turned on while they play: what
    // plays turns back at the selection's end, and after four seconds the
    // playhead is still inside it.
    update_editor([](Editor& e, EditorContext& cx) {
        e.select(cx, Selection{.start = RATE, .end = 4 * RATE});
    });
    window->press(Qt::Key_Space);
    ASSERT_TRUE(run_until([&] { return playhead() > RATE; }));
    window->press(Qt::Key_L);
    ASSERT_TRUE(run_until([&] { return ::settings::app_part(qt->app).loop_playback; }));
    std::uint64_t furthest = 0;
    (void)run_until(
        [&] {
            furthest = std::max(furthest, playhead());
            return false;
        },
        4000ms);
    EXPECT_TRUE(moving());
    EXPECT_LE(furthest, 4 * RATE + RATE / 10) << "the loop let the playhead past its end";

    // M while it plays marks the playhead, not the selection.
    const std::uint64_t marked_after = playhead();
    window->press(Qt::Key_M);
    ASSERT_TRUE(run_until([&] { return markers().size() == 1; })) << "no marker was added";
    const session::Marker marker = markers()[0];
    EXPECT_EQ(marker.length, 0u) << "the marker spans the selection";
    EXPECT_NE(marker.start, RATE) << "the marker sits at the selection's start";
    EXPECT_GE(marker.start, std::min(marked_after, RATE));
    EXPECT_LE(marker.start, 4 * RATE + RATE / 10);
    window->press(Qt::Key_Space);
}

TEST_F(TransportWindow, APunchInWithACountInLandsAsOneRecordStep) {
    const fs::path tone = work.path() / "tone.wav";
    make_tone(tone, "8");
    const fs::path project = tone_session(tone, 8 * RATE);
    start({project});
    ASSERT_TRUE(opened(1));
    use_the_monitor_as_input(1);
    const std::size_t steps_before = editor().documents.front().history.steps().size();

    update_editor([](Editor& e, EditorContext& cx) {
        e.select(cx, Selection{.start = 3 * RATE, .end = 4 * RATE});
    });
    ASSERT_TRUE(window->click({"punch"}));
    ASSERT_TRUE(editor().recording.punch) << "the punch switch did not turn on";
    window->press(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(run_until([&] { return editor().recording.running; })) << "no take started";
    // The take ends by itself half a second after the punch-out.
    ASSERT_TRUE(run_until(
        [&] {
            return !editor().recording.running &&
                   editor().documents.front().history.steps().size() > steps_before;
        },
        30s));
    fw::testing::run_for(300ms);
    const auto& history = editor().documents.front().history;
    ASSERT_EQ(history.steps().size(), steps_before + 1) << "the take is one step";
    EXPECT_EQ(history.current_step().label.text(), "Record");
    const session::Track& track = *(*history.session()->tracks)[0];
    ASSERT_EQ(track.clips->size(), 3u) << "the punch cut the tone and put the take between";
    EXPECT_EQ((*track.clips)[0]->end(), 3 * RATE);
}

TEST_F(TransportWindow, UnloadingTheSinkWhileRecordingFinishesTheTakeAndOffersSettings) {
    start({});
    use_the_monitor_as_input(0);
    window->press(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(run_until([&] { return editor().recording.running; })) << "no take started";
    fw::testing::run_for(2000ms);
    ASSERT_EQ(std::system("pactl unload-module module-null-sink >/dev/null 2>&1"), 0);
    ASSERT_TRUE(run_until([&] { return !editor().recording.running; }));
    ASSERT_TRUE(run_until(
        [&] { return editor().documents.size() == 1 && editor().documents.front().path; }, 20s))
        << "the take did not open";
    EXPECT_GT(editor().documents.front().history.length_frames(), 0u) << "the take kept nothing";
    ASSERT_TRUE(run_until([&] {
        return window->text_in("toast-message") == sound_app::editor::play::texts::DEVICE_LOST;
    })) << "the last toast reads: "
        << window->text_in("toast-card");
    EXPECT_EQ(window->text_in("toast-action"), "Open Settings");
    fw::testing::run_for(8500ms);
    EXPECT_TRUE(window->shows({"toast-card"})) << "the toast is sticky";
}

}  // namespace
}  // namespace shell::window
