// Switching a file to the mix view and back.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/editor/core/tests/file_fixture.hpp"
#include "app/services/app_info.hpp"
#include "sound/codecs/export/export_file.hpp"

namespace sound_app::editor {
namespace {

namespace fs = std::filesystem;

// Every test here starts with one real file open as document 0: one second of stereo sound at
// 44,100 Hz, so 44,100 frames. The clip lengths expected below follow from that.
struct Fixture : testing::FileEditorFixture {
    Fixture() {
        const fs::path wav = file("voice.wav");
        // The shell needs `sox` on its path. The single quotes keep a path with spaces in one
        // piece, and a non-zero exit status fails the test. EXPECT is used because an ASSERT
        // returns from its function, which a constructor does not allow.
        EXPECT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + wav.string() +
                               "' synth 1 sine 440 2>/dev/null")
                                  .c_str()),
                  0);
        // Opening goes on after the call returns, so the constructor runs the app until nothing is
        // pending. The tests can then read the document at once.
        update([&](Editor& e, EditorContext& cx) { e.open_path(cx, wav, OpenDocument::NO_TASK); });
        app.run_until_parked();
    }
    // Takes a command that needs only the context, and lets the work it started finish before the
    // caller checks the result.
    void run(void (Editor::*command)(EditorContext&)) {
        update([&](Editor& e, EditorContext& cx) { (e.*command)(cx); });
        app.run_until_parked();
    }
};

TEST(ViewModes, AFileToTheMixViewAndBackKeepsItsAudioMarkersAndHistory) {
    Fixture fx;
    // An edit saved: two steps, the second saved.
    auto marked = fx.active().history.current_state();
    std::get<session::document::File>(marked.content).markers =
        session::into_shared(std::vector<session::Marker>{{"Take", 441, 0, ""}});
    // `marked` is not moved in, because its markers are compared with the file's again after the
    // round trip.
    ASSERT_TRUE(fx.active().commit("Marker", marked, {}, fx.app.now()));
    fx.update([&](Editor& e, EditorContext& cx) {
        e.start_save(cx, e.active_document()->id, fx.file("voice.wav"), nullptr);
    });
    fx.app.run_until_parked();
    const OpenDocument& file = fx.read().documents[0];
    // A precondition of what follows: the file is expected as a clip only when its history stands
    // at the saved step. The next test covers the unsaved case.
    ASSERT_TRUE(file.history.is_at_saved_step());
    // Copied out by value to compare after the round trip. `file` is not used past this point; the
    // document is read afresh as `back`.
    const auto serial = file.history.audio_file()->audio->serial();

    fx.run(&Editor::open_as_session);
    ASSERT_EQ(fx.read().documents.size(), 2u);
    EXPECT_EQ(fx.read().active, 1u);
    const session::Session& session = *fx.active().history.session();
    EXPECT_EQ(session.sample_rate, 44100u);
    ASSERT_EQ(session.tracks->size(), 2u);
    EXPECT_EQ((*session.tracks)[0]->name, "Voice");
    // The size checks before an index are ASSERTs, so a missing clip ends the test instead of
    // reading past the end.
    ASSERT_EQ((*session.tracks)[0]->clips->size(), 1u);
    const auto& clip = *(*(*session.tracks)[0]->clips)[0];
    EXPECT_EQ(clip.start, 0u);
    ASSERT_EQ(session.media->size(), 1u);
    EXPECT_EQ(clip.media, (*session.media)[0]->id);
    // Two ids that were both left at 0 would also be equal, so this rules that case out.
    EXPECT_NE(clip.media, 0u);
    EXPECT_EQ(clip.length, 44100u);
    // The new session counts as changed only by the clip it got.
    EXPECT_EQ(fx.active().history.steps().size(), 2u);

    // Mix view again: the open session, not a new one.
    fx.run(&Editor::open_as_session);
    EXPECT_EQ(fx.read().documents.size(), 2u);

    fx.run(&Editor::show_wave_view);
    EXPECT_EQ(fx.read().active, 0u);
    const OpenDocument& back = fx.read().documents[0];
    EXPECT_EQ(back.history.audio_file()->audio->serial(), serial);
    EXPECT_EQ(*back.history.audio_file()->markers,
              *std::get<session::document::File>(marked.content).markers);
    // The step of the opened file and the marker step: changing views must neither add a step nor
    // drop one.
    EXPECT_EQ(back.history.steps().size(), 2u);
    EXPECT_TRUE(back.history.can_undo());
}

TEST(ViewModes, AnEditedFileIsNotAddedAndTheWaveViewNeedsAFile) {
    Fixture fx;
    auto marked = fx.active().history.current_state();
    std::get<session::document::File>(marked.content).markers =
        session::into_shared(std::vector<session::Marker>{{"Take", 441, 0, ""}});
    // Committed but not saved, so the history has moved past its saved step when the session is
    // made.
    ASSERT_TRUE(fx.active().commit("Marker", marked, {}, fx.app.now()));
    fx.run(&Editor::open_as_session);
    EXPECT_TRUE((*fx.active().history.session()->tracks)[0]->clips->empty());
    // Leaves the session as the only document. With no open file and no clip in the first track,
    // the wave view has nothing to show.
    fx.update([](Editor& e, EditorContext& cx) { e.close_document(cx, 0); });
    fx.log->clear();
    fx.run(&Editor::show_wave_view);
    // The sentence is NO_SINGLE_FILE from texts.hpp with the kind of message in front, so a new
    // wording there has to be repeated here.
    EXPECT_EQ(fx.log->back(),
              "toast No single file is open. Double-click a clip to open its file.");
}

TEST(ViewModes, TheDemoIsWrittenOnceAndOpensWithItsTracksAndMarkers) {
    Fixture fx;
    // The demo goes into the program's data folder, which the descriptor names.
    services::set_app(services::APP_INFO);
    fx.run(&Editor::open_demo);
    ASSERT_EQ(fx.read().documents.size(), 2u);
    const OpenDocument& demo = fx.read().documents[1];
    EXPECT_EQ(demo.display_name, "Morning Show, Episode 3");
    ASSERT_TRUE(demo.path);
    EXPECT_EQ(*demo.path, fx.scratch.path() / "share" / "zz.zelm.sound" / "Demo" /
                              "Morning Show, Episode 3" / "Morning Show, Episode 3.zsound");
    EXPECT_EQ(demo.source_format, SourceFormat::project());
    EXPECT_EQ(demo.history.session()->tracks->size(), 4u);
    EXPECT_EQ(demo.history.session()->markers->size(), 3u);
    // Kept to prove at the end that the project was not written a second time.
    const auto written = fs::last_write_time(*demo.path);

    // Makes the file active first. Otherwise the demo would still be active and the check for
    // index 1 would pass even if the command did nothing.
    fx.update([](Editor& e, EditorContext& cx) { e.activate_document(cx, 0); });
    fx.run(&Editor::open_demo);
    EXPECT_EQ(fx.read().documents.size(), 2u);
    EXPECT_EQ(fx.read().active, 1u);
    // Closed and opened again: the project on disk is reused as it is.
    fx.update([](Editor& e, EditorContext& cx) { e.close_document(cx, 1); });
    fx.run(&Editor::open_demo);
    ASSERT_EQ(fx.read().documents.size(), 2u);
    EXPECT_EQ(fs::last_write_time(*fx.read().documents[1].path), written);
}

TEST(ViewModes, TheWaveViewOpensTheFileOfTheFirstSelectedClip) {
    Fixture fx;
    fx.run(&Editor::open_as_session);
    // The session moves to index 0 and the file is no longer open, so the wave view has to open it
    // again from the clip's media.
    fx.update([](Editor& e, EditorContext& cx) { e.close_document(cx, 0); });
    const auto clip = (*(*fx.active().history.session()->tracks)[0]->clips)[0]->id;
    fx.active().set_selection({.clips = {clip}});
    fx.run(&Editor::show_wave_view);
    ASSERT_EQ(fx.read().documents.size(), 2u);
    EXPECT_EQ(fx.active().path, fx.file("voice.wav"));

    // Its file gone, the clip's file is missing.
    fx.update([](Editor& e, EditorContext& cx) {
        e.close_document(cx, 1);
        e.activate_document(cx, 0);
    });
    // Removed only after its document was closed, so the clip's file is neither open nor on disk.
    fs::remove(fx.file("voice.wav"));
    fx.log->clear();
    fx.run(&Editor::show_wave_view);
    EXPECT_EQ(fx.log->back(), "sticky toast File missing");
}

TEST(MediaLinks, AMovedFileIsFoundBelowTheProjectAndOtherAudioIsRefused) {
    Fixture fx;
    const fs::path project = fx.file("show.zsound");
    auto media = session::MediaRef::from_path(1, fx.file("voice.wav"), fx.scratch.path());
    ASSERT_TRUE(media);
    session::Session session(44100);
    session.add_track("Voice", session::TrackKind::Dialogue);
    // Ids drawn from here on start past the media id 1 that was picked by hand.
    session.next_id = 10;
    session.intern_media(*media);
    session.add_clip(0, 1, "voice", 0, 44100);
    fx.update([&](Editor& e, EditorContext& cx) {
        OpenDocument document(session::document::Document(std::move(session)), project, "show",
                              OpenDocument::standard_size_of());
        e.push_document(cx, std::move(document), OpenDocument::NO_TASK);
        // The session was built in memory, so its media is marked as failed by hand. Media 1 is
        // the one the clip plays.
        e.active_document()->caches.failed_media = {1};
    });
    fs::create_directories(fx.file("takes"));
    // A rename keeps the content, so this is the same audio in a folder below the project's.
    fs::rename(fx.file("voice.wav"), fx.file("takes") / "voice.wav");

    fx.run(&Editor::locate_missing_media);
    const auto& relinked = *(*fx.active().history.session()->media)[0];
    EXPECT_EQ(relinked.path, fx.file("takes") / "voice.wav");
    EXPECT_EQ(relinked.relative, fs::path("takes/voice.wav"));
    EXPECT_EQ(fx.active().history.current_step().label.text(), "Find files");
    EXPECT_TRUE(fx.active().caches.failed_media.empty());

    // A file of that name with other content is not taken.
    EXPECT_EQ(std::system(("sox -n -r 44100 -c 2 -b 16 '" + fx.file("other.wav").string() +
                           "' synth 1 sine 880 2>/dev/null")
                              .c_str()),
              0);
    fx.log->clear();
    fx.update(
        [&](Editor& e, EditorContext& cx) { e.relink_media(cx, {{1, fx.file("other.wav")}}); });
    fx.app.run_until_parked();
    EXPECT_TRUE(fx.logged("sticky toast That file holds different audio; choose the original."));
    // The refused file must leave the earlier link in place.
    EXPECT_EQ((*fx.active().history.session()->media)[0]->path, fx.file("takes") / "voice.wav");
}

}  // namespace
}  // namespace sound_app::editor
