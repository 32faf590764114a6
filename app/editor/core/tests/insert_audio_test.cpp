// Files inserted into a session: another rate and channel count made into
// a clip of the session's frames, the track guessed from the file's name,
// one media record for the same content, and a switch meanwhile dropping
// the file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/editor/core/tests/file_fixture.hpp"

namespace sound_app::editor {
namespace {

namespace fs = std::filesystem;

// Starts each test with an empty 48000 Hz session as the only document, so the expected lengths
// below are counts of 48 kHz frames.
struct InsertFixture : testing::FileEditorFixture {
    InsertFixture() {
        update([](Editor& e, EditorContext& cx) {
            e.push_document(cx,
                            OpenDocument(session::document::Document(session::Session(48000)),
                                         std::nullopt, "session", OpenDocument::standard_size_of()),
                            OpenDocument::NO_TASK);
        });
        // Drops what opening the session logged, so that later lines come from the test's own
        // steps.
        log->clear();
    }
    // A sine made by sox: `frames` frames at `rate` with `channels`.
    fs::path make(const std::string& name, std::uint32_t rate, int channels, std::uint64_t frames) {
        const fs::path path = file(name);
        const std::string rate_text = std::to_string(rate);
        // The "s" after the number makes sox read it as a count of samples, not seconds, which
        // gives the file exactly `frames` frames. The quotes keep a name with a space, such as
        // "Background Music.flac", in one argument.
        const std::string command = "sox -r " + rate_text + " -n -r " + rate_text + " -c " +
                                    std::to_string(channels) + " -b 16 '" + path.string() +
                                    "' synth " + std::to_string(frames) + "s sine 440 2>/dev/null";
        // Sox's own messages are discarded, so the exit status is the only sign of a failed or
        // absent sox.
        EXPECT_EQ(std::system(command.c_str()), 0);
        return path;
    }
    void insert(const fs::path& path, std::optional<std::size_t> track = std::nullopt) {
        update([&](Editor& e, EditorContext& cx) {
            e.add_files_to_session(cx, path, track, Editor::AtStart::No);
        });
        // The clip arrives in later tasks, so nothing can be checked until they have run.
        app.run_until_parked();
    }
    // Follows whichever document is active: after a push or a switch the same call reads another
    // session. The active document must hold a session.
    const session::Session& session() const { return *read().active_document()->history.session(); }
    const session::Track& track(std::size_t i) const { return *(*session().tracks)[i]; }
};

TEST(InsertAudio, AnotherRateAndChannelCountBecomeAClipOfTheSessionsFrames) {
    InsertFixture fx;
    // A playhead away from zero shows that the clip lands there when AtStart is No.
    fx.update([](Editor& e, EditorContext&) { e.player.playhead = 1000; });
    fx.insert(fx.make("Interview.WAV", 44100, 1, 441000));
    ASSERT_EQ(fx.session().tracks->size(), 1u);
    const session::Track& voice = fx.track(0);
    EXPECT_EQ(voice.name, "Interview");
    EXPECT_EQ(voice.kind, session::TrackKind::Dialogue);
    EXPECT_EQ(voice.channels, 1u);
    EXPECT_FALSE(voice.ducking);
    const session::Clip& clip = *voice.clips->front();
    // 441000 frames at 44100 Hz last 10 seconds, which is 480000 frames at 48000 Hz.
    EXPECT_EQ(clip.length, 480000u);
    EXPECT_EQ(clip.start, 1000u);
    EXPECT_EQ(clip.name, "Interview.WAV");
    const session::MediaRef& media = *fx.session().media->front();
    // The media record keeps the file's own rate; only the clip is counted in session frames.
    EXPECT_EQ(media.sample_rate, 44100u);
    EXPECT_EQ(media.channels, 1u);
    EXPECT_EQ(fx.read().active_document()->selection.clips, std::vector<std::uint64_t>{clip.id});
    EXPECT_EQ(fx.read().active_document()->history.current_step().label.text(), "Insert audio");

    fx.insert(fx.make("Background Music.flac", 96000, 2, 1));
    const session::Track& music = fx.track(1);
    EXPECT_EQ(music.name, "Background Music");
    EXPECT_EQ(music.kind, session::TrackKind::Music);
    EXPECT_EQ(music.channels, 2u);
    ASSERT_TRUE(music.ducking);
    EXPECT_EQ(music.ducking->amount_db, 10.0F);
    EXPECT_EQ(music.clips->front()->length, 1u) << "half a frame is raised to one";
}

TEST(InsertAudio, TheSameFileTwiceSharesOneMediaRecordOnTheNamedTrack) {
    InsertFixture fx;
    const fs::path song = fx.make("mysongs.wav", 48000, 2, 4800);
    fx.insert(song);
    // Naming track 0 puts the second clip beside the first instead of adding a track.
    fx.insert(song, 0);
    EXPECT_EQ(fx.session().media->size(), 1u);
    EXPECT_EQ(fx.session().tracks->size(), 1u);
    EXPECT_EQ(fx.track(0).clips->size(), 2u);
    EXPECT_EQ(fx.track(0).kind, session::TrackKind::Music);
}

TEST(InsertAudio, ASwitchMeanwhileDropsTheFileAndAnUnreadableOneIsTold) {
    InsertFixture fx;
    const fs::path voice = fx.make("take.wav", 48000, 1, 480);
    fx.update([&](Editor& e, EditorContext& cx) {
        // Both calls share one update, so the other session is already active when the file's
        // later tasks run.
        e.add_files_to_session(cx, voice, std::nullopt, Editor::AtStart::No);
        e.push_document(cx,
                        OpenDocument(session::document::Document(session::Session(44100)),
                                     std::nullopt, "other", OpenDocument::standard_size_of()),
                        OpenDocument::NO_TASK);
    });
    fx.app.run_until_parked();
    EXPECT_TRUE(fx.session().tracks->empty());
    // Index 0 is the fixture's session, for which the file was meant; it must be as empty as the
    // one that took its place.
    fx.update([](Editor& e, EditorContext& cx) { e.activate_document(cx, 0); });
    EXPECT_TRUE(fx.session().tracks->empty());

    fx.log->clear();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // insert reads it.
    std::ofstream(fx.file("broken.wav")) << "not audio at all";
    fx.insert(fx.file("broken.wav"));
    EXPECT_TRUE(fx.session().tracks->empty());
    EXPECT_TRUE(std::ranges::any_of(
        *fx.log, [](const std::string& line) { return line.starts_with("sticky toast "); }));
}

}  // namespace
}  // namespace sound_app::editor
