// Playing, recording and previewing through the editor without an audio
// device: SOUND_NO_AUDIO set (empty, which counts), the engine run by the
// editor's tick on the test app's virtual clock, takes of silence written
// by the real writer thread.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "app/editor/core/play/play_texts.hpp"
#include "app/editor/core/play/tests/play_fixture.hpp"
#include "app/editor/core/tests/fixtures.hpp"
#include "base/testing/environment/environment.hpp"
#include "base/tests/scratch_folder.hpp"
#include "sound/codecs/decode/decode_file.hpp"
#include "sound/dsp/repair/noise_reduction.hpp"

namespace sound_app::editor::play {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::file_document;
using testing::PlayFixture;
using testing::session_document;

// Runs play, record and preview actions on an editor whose engine moves on with the app's clock,
// then compares the playhead, the player's stamp, the open documents and the files the takes left.
// A test performs an action inside an update, lets the app run until it is parked so that work the
// action started is done, and then advances the clock so that ticks render audio. Skipping the
// parking step would test a player whose graph or take may not be in place yet. The last test
// needs no editor: it resolves recording folders from a scratch home.
constexpr std::uint64_t RATE = 48000;
// The tick's period: how far the playhead may trail the engine.
constexpr std::uint64_t TICK_FRAMES = RATE * 40 / 1000;
// The slack for whatever falls on the engine's block edges: a take may start up to one block late,
// about 21 ms at 48 kHz, and its length may be off by two, one block for either end.
constexpr std::uint64_t BLOCK = 1024;

// The variable is set in SetUp, when the members already exist, so the tests rely on the player
// being opened after the fixture is built, by the first play, recording or preview.
class HeadlessPlay : public ::testing::Test {
protected:
    void SetUp() override { environment.set("SOUND_NO_AUDIO", ""); }

    std::uint64_t playhead() { return fixture.read().player.playhead; }
    // Dereferences without a check, so it may be called just while a player is open. There is none
    // after release_player, which is why tests look at the pointer itself where that is in
    // question.
    Player& player() { return *fixture.playback->player; }
    // Takes a plain function pointer, so that play_pause and start_recording can be passed by
    // name; an action that needs arguments or captures goes through fixture.update directly.
    void press(void (*action)(Editor&, EditorContext&)) {
        fixture.update([&](Editor& editor, EditorContext& cx) { action(editor, cx); });
        fixture.app.run_until_parked();
    }

    // First, so that the editor is gone before the variable comes back.
    base::testing_support::EnvironmentChanges environment;
    PlayFixture fixture;
};

TEST_F(HeadlessPlay, PlaysFromTheUiThreadForTheTimeThatPassesAndStopsAtTheEnd) {
    fixture.open(file_document(editor::testing::steady_audio(1, 2 * RATE, 0.1f)));
    press(play_pause);
    ASSERT_TRUE(fixture.playback->player);
    EXPECT_TRUE(player().is_headless());
    EXPECT_EQ(player().device_rate, 48000u);
    ASSERT_TRUE(player().playing());
    ASSERT_TRUE(player().stamp);
    EXPECT_FALSE(player().stamp->preview);

    fixture.app.advance_clock(500ms);
    // Half a second is frame 24000, and the playhead is refreshed by the tick, so it may be one
    // period of 1920 frames away from that.
    EXPECT_NEAR(static_cast<double>(playhead()), 0.5 * RATE, TICK_FRAMES);

    // Pausing keeps the playhead where the engine was; nothing moves on.
    press(play_pause);
    EXPECT_FALSE(player().playing());
    const std::uint64_t paused = playhead();
    fixture.app.advance_clock(500ms);
    EXPECT_EQ(playhead(), paused);

    // Playing on from there reaches the end of the file and stops on it.
    press(play_pause);
    // About 1.5 s of the file are left, so two seconds run past its end; the exact comparison
    // below shows that the playhead is held at frame 96000 and not carried beyond it.
    fixture.app.advance_clock(2s);
    EXPECT_FALSE(player().playing());
    EXPECT_EQ(playhead(), 2 * RATE);

    // From the end, playing starts over at the beginning.
    press(play_pause);
    // 200 ms from the start is frame 9600, below the limit of 12000. A player that had gone on
    // from the end would still stand at 96000.
    fixture.app.advance_clock(200ms);
    EXPECT_LT(playhead(), RATE / 4);
}

// The file's 44.1 kHz differs from the engine's 48 kHz on purpose: with equal rates, a position
// passed on without conversion would go unnoticed.
TEST_F(HeadlessPlay, ThePlayheadIsInDocumentFramesAndTheEngineInItsOwn) {
    constexpr std::uint32_t file_rate = 44100;
    fixture.open(file_document(*session::document::AudioData::create(
        file_rate, {std::vector<float>(10 * file_rate, 0.1f)})));
    press(play_pause);
    fixture.app.advance_clock(200ms);
    // Seeks to one second in document frames while the player runs. The engine's position is read
    // below without advancing the clock, so the seek has to reach the engine within this update.
    fixture.update(
        [&](Editor& editor, EditorContext& cx) { editor.set_playhead(cx, file_rate, Locate::No); });
    EXPECT_EQ(playhead(), file_rate);
    // Document frame 44100 is engine frame 48000; the pump after the seek
    // renders a block at most.
    const std::uint64_t engine_position = player().shared().position.load();
    EXPECT_GE(engine_position, RATE);
    EXPECT_LE(engine_position, RATE + BLOCK);
    fixture.app.advance_clock(1s);
    // One second after the seek to one second is document frame 88200. The tolerance is one tick
    // in document frames, 44100 × 40 / 1000 = 1764, and one more frame for rounding.
    EXPECT_NEAR(static_cast<double>(playhead()), 2.0 * file_rate, file_rate * 40 / 1000 + 1);

    // Back by five seconds from two goes to the start; a frame past the end
    // is held at the end.
    fixture.update([&](Editor& editor, EditorContext& cx) { move_playhead_by(editor, cx, -5.0); });
    EXPECT_EQ(playhead(), 0u);
    fixture.update([&](Editor& editor, EditorContext& cx) {
        editor.set_playhead(cx, 100 * file_rate, Locate::No);
    });
    EXPECT_EQ(playhead(), 10 * file_rate);
}

TEST_F(HeadlessPlay, AnEditWhilePlayingSwapsInANewGraphThatGoesOnWhereItWas) {
    fixture.open(file_document(editor::testing::steady_audio(1, 10 * RATE, 0.1f)));
    press(play_pause);
    fixture.app.advance_clock(1s);
    // Kept from before the edit: the stamp tells which state of the document the graph was made
    // from, so a different number afterwards proves that a graph of the edited state was
    // installed.
    const std::uint64_t before = player().stamp->changes;
    fixture.update([&](Editor& editor, EditorContext& cx) {
        OpenDocument& document = *editor.active_document();
        ASSERT_TRUE(document.commit("Louder",
                                    session::document::Document(session::document::File{
                                        editor::testing::steady_audio(1, 10 * RATE, 0.2f), {}}),
                                    document.selection, fixture.app.now()));
        // The commit above goes straight to the document, so the test itself has to tell the
        // editor that an edit took place; this is what brings the player its new graph.
        editor.refresh_after_edit(cx);
    });
    fixture.app.run_until_parked();
    ASSERT_TRUE(player().stamp);
    EXPECT_NE(player().stamp->changes, before);
    EXPECT_TRUE(player().playing());
    // The clock has not moved since the edit, so the position should still be about frame 48000. A
    // graph that started over would be near 0, far outside the two ticks allowed.
    EXPECT_NEAR(static_cast<double>(player().position()), 1.0 * RATE, 2 * TICK_FRAMES);
}

TEST_F(HeadlessPlay, APunchTakeOnASessionRecordsSilenceIntoTheProcessFolderAndLandsAtThePunch) {
    // The music track comes first so that the test can tell choosing the dialogue track from
    // simply taking the first one; no track is picked by hand.
    fixture.open(session_document({session::TrackKind::Music, session::TrackKind::Dialogue}));
    fixture.update([&](Editor& editor, EditorContext& cx) {
        editor.recording.punch = true;
        editor.select(cx, Selection{.start = 3 * RATE, .end = 4 * RATE});
    });
    press(start_recording);
    ASSERT_TRUE(fixture.playback->recording);
    EXPECT_TRUE(fixture.read().recording.running);
    const fs::path path = fixture.playback->recording->path;
    EXPECT_EQ(path.parent_path(),
              fs::temp_directory_path() / ("sound-recordings-" + std::to_string(::getpid())));
    EXPECT_TRUE(path.filename().string().starts_with("Recording "));

    // Playback starts two seconds before the punch-in; the gate is open
    // from the punch-in to the punch-out.
    fixture.app.advance_clock(3500ms);
    press(start_recording);  // a second press finishes the take
    EXPECT_FALSE(fixture.playback->recording);
    EXPECT_FALSE(fixture.read().recording.running);
    EXPECT_FALSE(player().playing());

    const OpenDocument& document = *fixture.read().active_document();
    EXPECT_EQ(document.history.current_step().label.text(), "Record");
    const session::Session& session = *document.history.session();
    const session::Track& dialogue = *(*session.tracks)[1];
    ASSERT_EQ(dialogue.clips->size(), 1u);
    const session::Clip& clip = *(*dialogue.clips)[0];
    // Both sides are unsigned, so a clip that started before the punch-in would wrap to a huge
    // difference and fail as well: one comparison rules out too early and too late.
    EXPECT_LE(clip.start - 3 * RATE, BLOCK) << clip.start;
    // Playback ran from 1 s to about 4.5 s, but the clip holds one second, since the gate lets
    // through what lies between the punch-in at 3 s and the punch-out at 4 s.
    EXPECT_NEAR(static_cast<double>(clip.length), RATE, 2 * BLOCK);
    EXPECT_EQ(clip.name, path.filename().string());
    EXPECT_EQ(document.selection.clips, std::vector<std::uint64_t>{clip.id});
    EXPECT_TRUE((*session.tracks)[0]->clips->empty());
    ASSERT_EQ(session.media->size(), 1u);
    // Compares canonical paths, so that a temporary folder reached through a symbolic link does
    // not make one file look like two. It also needs the file to exist, which a finished take
    // guarantees.
    EXPECT_EQ(fs::canonical((*session.media)[0]->path), fs::canonical(path));

    const auto decoded = codec::decode_file(path, session::DecodeLimits::STANDARD);
    ASSERT_TRUE(decoded) << decoded.error().fmt();
    EXPECT_EQ(decoded->buffer.sample_rate(), 48000u);
    EXPECT_EQ(decoded->buffer.channel_count(), 1u);
    EXPECT_EQ(decoded->frames(), clip.length);
    // Without a device the input is exact zeros, so the samples are compared without a tolerance.
    // The same silence is what brings up the quiet input toast checked next.
    EXPECT_TRUE(std::ranges::all_of(decoded->buffer.channel(0), [](float x) { return x == 0.0f; }));
    EXPECT_TRUE(fixture.logged(std::string("toast ") + std::string(texts::QUIET_INPUT)));
    const auto& toasts =
        static_cast<const editor::testing::FakeToasts&>(*fixture.read().services.toasts);
    ASSERT_TRUE(toasts.last_action.has_value());
    EXPECT_EQ(*toasts.last_action->label, "Open Settings");
    fs::remove(path);
}

// Document 0 is the session that is recorded and document 1 the file that is switched to. The take
// has to find its way back by the document it was started in, not by the one that is active when
// it ends.
TEST_F(HeadlessPlay, SwitchingDocumentsFinishesTheTakeIntoItsSessionAndReleasingReopens) {
    fixture.open(session_document({session::TrackKind::Dialogue}));
    fixture.open(file_document(editor::testing::steady_audio(1, RATE, 0.1f)));
    fixture.update([](Editor& editor, EditorContext& cx) {
        editor.activate_document(cx, 0);
        start_recording(editor, cx);
    });
    fixture.app.run_until_parked();
    ASSERT_TRUE(fixture.playback->recording);
    const fs::path path = fixture.playback->recording->path;
    fixture.app.advance_clock(1s);

    // The core's switch ends the take; it is placed right after, into the
    // session it was recorded for, which is shown again.
    fixture.update([](Editor& editor, EditorContext& cx) { editor.activate_document(cx, 1); });
    fixture.app.run_until_parked();
    EXPECT_FALSE(fixture.playback->recording);
    EXPECT_FALSE(fixture.read().recording.running);
    // The update asked for document 1, yet 0 is active: placing the take brought its session to
    // the front again.
    ASSERT_EQ(fixture.read().active, 0u);
    const session::Session& session = *fixture.read().documents[0].history.session();
    const session::Track& track = *(*session.tracks)[0];
    ASSERT_EQ(track.clips->size(), 1u);
    EXPECT_LE((*track.clips)[0]->start, BLOCK);
    EXPECT_NEAR(static_cast<double>((*track.clips)[0]->length), RATE, 2 * BLOCK);

    // Releasing drops the whole player, unlike a pause, which keeps it with its graph. The next
    // play therefore has to open a new one, without the document being opened again.
    fixture.update([](Editor& editor, EditorContext& cx) { release_player(editor, cx); });
    EXPECT_FALSE(fixture.playback->player);
    EXPECT_FALSE(fixture.read().player.present);
    press(play_pause);
    ASSERT_TRUE(fixture.playback->player);
    EXPECT_TRUE(player().playing());
    fs::remove(path);
}

TEST_F(HeadlessPlay, ANewFileTakeWithoutADocumentOpensAsADocumentOfSilence) {
    press(start_recording);
    ASSERT_TRUE(fixture.playback->recording);
    const fs::path path = fixture.playback->recording->path;
    fixture.app.advance_clock(1s);
    press(play_pause);  // Play/Pause ends a take

    const OpenDocument* document = fixture.read().active_document();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->path, path);
    // A take opened as a document is named without the extension, while a take placed as a clip in
    // a session keeps the full file name.
    EXPECT_EQ(document->display_name, path.stem().string());
    EXPECT_EQ(document->history.sample_rate(), 48000u);
    EXPECT_NEAR(static_cast<double>(document->history.length_frames()), RATE, 2 * BLOCK);
    EXPECT_TRUE(fixture.logged(std::string("toast ") + std::string(texts::QUIET_INPUT)));
    fs::remove(path);
}

// A plain TEST, since each case builds an editor of its own. The environment is declared and set
// before the loop, so it outlasts them all.
TEST(HeadlessRecording, RefusesWhatItCannotRecordOnto) {
    base::testing_support::EnvironmentChanges environment;
    environment.set("SOUND_NO_AUDIO", "");
    struct Case {
        std::vector<session::TrackKind> tracks;
        bool punch;
        std::string_view toast;
    };
    const Case cases[] = {
        {{}, false, texts::ADD_TRACK},
        {{session::TrackKind::Dialogue}, true, texts::SELECT_PUNCH},
    };
    // A new fixture for each case starts with an empty log and no player, so neither case can pass
    // on what the other left behind.
    for (const Case& c : cases) {
        PlayFixture fresh;
        fresh.open(session_document(c.tracks));
        // Nothing is parked after this update: the refusal and its toast are expected from
        // start_recording itself, before any work is handed on.
        fresh.update([&](Editor& editor, EditorContext& cx) {
            editor.recording.punch = c.punch;
            start_recording(editor, cx);
        });
        EXPECT_FALSE(fresh.playback->recording);
        EXPECT_TRUE(fresh.logged(std::string("toast ") + std::string(c.toast))) << c.toast;
    }
}

// Hands complete_take results made up by the test, so that a full disk, an overrun and an early
// stop can be checked without bringing them about. The path is just a name here; no such file is
// written.
TEST_F(HeadlessPlay, TheEndOfATakeTellsWhatWentWrongAndKeepsTheFile) {
    struct Case {
        std::expected<engine::FinishedTake, AudioError> result;
        std::string toast;
    };
    const fs::path path = "/kept/Recording 2026-12-19 14.05.09.wav";
    // 24000 frames lost at 48000 a second give the 0.5 seconds that the toast has to name.
    const engine::FinishedTake dropped{.start_frame = 0,
                                       .path = path,
                                       .frames = RATE,
                                       .channels = 1,
                                       .overrun_frames = RATE / 2,
                                       .sample_rate = RATE};
    // Copies the take with the overrun and clears it, so that the early completion is the one
    // thing left to report.
    engine::FinishedTake cut = dropped;
    cut.overrun_frames = 0;
    cut.completion = engine::record::Completion::AfterError;
    // Not const, because the loop moves each result into its EndedTake; a case can be used once.
    Case cases[] = {
        {std::unexpected(AudioError::file(std::make_error_code(std::errc::no_space_on_device))),
         "sticky toast The recording could not be finished. What was recorded is kept in "
         "“Recording 2026-12-19 14.05.09.wav”."},
        {dropped,
         "sticky toast 0.5 seconds of the recording are missing: the disk did not keep up with "
         "the microphone."},
        {cut, "toast " + std::string(texts::STOPPED_EARLY)},
    };
    fixture.open(session_document({session::TrackKind::Dialogue}));
    // The take names its document by id, so it has to carry the id of the session just opened to
    // be matched with it.
    const std::uint32_t id = fixture.read().active_document()->id;
    for (Case& c : cases) {
        fixture.update([&](Editor& editor, EditorContext& cx) {
            complete_take(editor, cx,
                          EndedTake{.target = TrackTake{.track_id = 1, .punch = std::nullopt},
                                    .document_id = id,
                                    .path = path,
                                    .peak = 0.5f,
                                    .engine_rate = 48000,
                                    .result = std::move(c.result),
                                    .cause = std::nullopt});
        });
        EXPECT_TRUE(fixture.logged(c.toast)) << c.toast;
    }
}

// The file is a minute long and the selection 49 s, so that both exceed the 20 s a preview covers
// and the cut to that length can be seen.
TEST_F(HeadlessPlay, AnEffectPreviewLoopsAProcessedCopyAndLeavesTheDocumentAlone) {
    fixture.open(file_document(editor::testing::steady_audio(1, 60 * RATE, 0.1f)));
    fixture.update([&](Editor& editor, EditorContext& cx) {
        editor.select(cx, Selection{.start = RATE, .end = 50 * RATE});
        preview_effects(editor, cx, {dsp::step::Reverse{}});
    });
    fixture.app.run_until_parked();
    ASSERT_TRUE(fixture.read().player.preview_playing);
    ASSERT_TRUE(player().stamp);
    EXPECT_TRUE(player().stamp->preview);
    const std::uint64_t playhead_before = playhead();
    // A 49 s selection previews its first 20 s, in a loop.
    fixture.app.advance_clock(25s);
    // After 25 s a preview that did not loop would have ended at 20 s. Still playing at a position
    // below 20 s means that it went round, to about 5 s.
    EXPECT_TRUE(player().playing());
    EXPECT_LT(player().position(), 20 * RATE);
    EXPECT_EQ(playhead(), playhead_before);

    fixture.update([&](Editor& editor, EditorContext& cx) { stop_preview(editor, cx); });
    EXPECT_FALSE(fixture.read().player.preview_playing);
    EXPECT_FALSE(player().playing());
    // Stopping a preview also drops its stamp, so the processed copy cannot be taken for the
    // document's graph at the next play.
    EXPECT_FALSE(player().stamp);
    EXPECT_EQ(playhead(), playhead_before);
    // The one step is the state the document was opened with: previewing added nothing that could
    // be undone.
    EXPECT_EQ(fixture.read().active_document()->history.steps().size(), 1u);

    // A step that fails shows its own text and plays nothing.
    fixture.update([&](Editor& editor, EditorContext& cx) {
        // An empty Selection replaces the earlier one. The pitch step's 100 semitones are out of
        // range, and the failure is looked for after parking, when the processing has run.
        editor.select(cx, Selection{});
        preview_effects(editor, cx, {dsp::step::Pitch{.semitones = 100.0f}});
    });
    fixture.app.run_until_parked();
    EXPECT_FALSE(fixture.read().player.preview_playing);
    EXPECT_FALSE(player().playing());
    EXPECT_TRUE(fixture.logged("sticky toast invalid request: pitch out of range"))
        << fixture.log->back();
}

// The learned profile goes with the chain: a noise reduction previews
// instead of failing for want of one.
TEST_F(HeadlessPlay, APreviewOfTheNoiseReductionUsesTheLearnedProfile) {
    fixture.open(file_document(editor::testing::steady_audio(1, 4 * RATE, 0.1f)));
    fixture.update([&](Editor& editor, EditorContext& cx) {
        auto profile = dsp::learn_noise_profile(
            editor.active_document()->history.audio_file()->audio->buffer().slice(0, RATE));
        // A failed ASSERT leaves just this lambda. The preview would then not be started, and the
        // check after the update would fail too.
        ASSERT_TRUE(profile.has_value());
        editor.active_document()->jobs.noise_profile =
            std::make_shared<const dsp::NoiseProfile>(std::move(*profile));
        preview_effects(editor, cx, {dsp::step::ReduceNoise{}});
    });
    fixture.app.run_until_parked();
    EXPECT_TRUE(fixture.read().player.preview_playing) << fixture.log->back();
}

}  // namespace
}  // namespace sound_app::editor::play

namespace sound_app::editor::play {
namespace {

// Makes the folders one by one, from the last choice to the first, and repeats the same call.
// Earlier folders stay in place, so each new answer shows that the better choice wins over those
// below it.
TEST(TakeFolders, TheMusicFolderOfTheUserDirsElseMusicElseDocumentsElseTheTemporaryFolder) {
    namespace fs = std::filesystem;
    // Declared before the environment, so that HOME and XDG_CONFIG_HOME are put back before the
    // folder they point into is removed.
    const base::testing_support::ScratchFolder scratch;
    const fs::path& home = scratch.path();
    base::testing_support::EnvironmentChanges environment;
    environment.set("HOME", home);
    environment.set("XDG_CONFIG_HOME", home / "config");
    const std::string name = "Vantro Recordings";

    EXPECT_EQ(default_take_folder("Vantro"), fs::temp_directory_path() / name);
    fs::create_directories(home / "Documents");
    EXPECT_EQ(default_take_folder("Vantro"), home / "Documents" / name);
    fs::create_directories(home / "Music");
    EXPECT_EQ(default_take_folder("Vantro"), home / "Music" / name);
    fs::create_directories(home / "config");
    fs::create_directories(home / "Musik");
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before the next call reads it. Its $HOME has to be expanded to the scratch home for the
    // check below to hold.
    std::ofstream(home / "config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                  << "XDG_MUSIC_DIR=\"$HOME/Musik\"\n";
    EXPECT_EQ(default_take_folder("Vantro"), home / "Musik" / name);

    EXPECT_EQ(document_recordings_folder("/shows/episode.zsound"), fs::path("/shows/Recordings"));
    // A bare file name has no parent folder to put recordings beside, so the answer is empty and
    // not a path relative to the working directory.
    EXPECT_EQ(document_recordings_folder("episode.zsound"), std::nullopt);
}

}  // namespace
}  // namespace sound_app::editor::play
