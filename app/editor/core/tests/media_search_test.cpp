// Missing media searched for in a folder of twenty thousand files: the
// search and the relink's fingerprints run on the background executor, so
// the click's update returns at once and the result arrives on the UI
// thread later.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/editor/core/cache_jobs.hpp"
#include "app/editor/core/tests/job_fixture.hpp"
#include "base/tests/scratch_folder.hpp"
#include "sound/codecs/decode/open_audio_file.hpp"

namespace sound_app::editor {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A project folder in a scratch folder, and its show: a session of one
// dialogue track, its ids clear of the media's.
struct ProjectFixture : testing::JobFixture {
    ProjectFixture() { fs::create_directories(project()); }

    static session::Session voice_session() {
        session::Session session(44100);
        session.add_track("Voice", session::TrackKind::Dialogue);
        session.next_id = 10;
        return session;
    }
    // Opens `session` as the project's show, then runs `after` on it.
    void open_show(session::Session session, const std::function<void(OpenDocument&)>& after = {}) {
        update([&](Editor& e, EditorContext& cx) {
            e.push_document(
                cx,
                OpenDocument(session::document::Document(std::move(session)),
                             project() / "show.zsound", "show", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
            if (after) {
                after(*e.active_document());
            }
        });
        run_jobs();
    }
    fs::path project() const { return scratch.path() / "project"; }

    base::testing_support::ScratchFolder scratch;
};

struct SearchFixture : ProjectFixture {
    SearchFixture() {
        write(project() / "voice.wav", std::string(4096, 'v'));
        auto media = session::MediaRef::from_path(1, project() / "voice.wav", project());
        EXPECT_TRUE(media);
        session::Session session = voice_session();
        session.intern_media(*media);
        session.add_clip(0, 1, "voice", 0, 44100);
        open_show(std::move(session),
                  [](OpenDocument& document) { document.caches.failed_media = {1}; });
        log->clear();
    }
    const session::MediaRef& media() const {
        return *(*read().active_document()->history.session()->media)[0];
    }
};

TEST(MediaSearch, TwentyThousandFilesAreSearchedInTheBackgroundAndOnlyTheSameAudioIsTaken) {
    SearchFixture fx;
    // The file moved under another name; one of its old name and size with
    // other audio stays behind; 20,000 other files of other sizes fill
    // folders beside it.
    fs::rename(fx.project() / "voice.wav", fx.project() / "voice (moved).wav");
    write(fx.project() / "voice.wav", std::string(4096, 'x'));
    for (int folder = 0; folder < 20; ++folder) {
        const fs::path dir = fx.project() / "library" / std::to_string(folder);
        fs::create_directories(dir);
        for (int i = 0; i < 1000; ++i) {
            write(dir / (std::to_string(i) + ".wav"), "RIFF");
        }
    }

    fx.update([](Editor& e, EditorContext& cx) { e.locate_missing_media(cx); });
    // The click's update has returned with the search still queued.
    EXPECT_EQ(fx.app.queued_background_jobs(), 1u);
    EXPECT_EQ(fx.read().active_document()->history.steps().size(), 1u);

    fx.run_jobs();
    EXPECT_EQ(fx.media().path, fx.project() / "voice (moved).wav");
    EXPECT_EQ(fx.read().active_document()->history.current_step().label.text(), "Find files");
    EXPECT_TRUE(fx.toasts().empty());
}

TEST(MediaSearch, ARelinkToOtherAudioIsRefusedAfterItsBackgroundRead) {
    SearchFixture fx;
    write(fx.project() / "other.wav", std::string(4096, 'o'));
    fx.update([&](Editor& e, EditorContext& cx) {
        e.relink_media(cx, {{1, fx.project() / "other.wav"}});
    });
    EXPECT_EQ(fx.app.queued_background_jobs(), 1u);
    fx.run_jobs();
    EXPECT_EQ(fx.media().path, fx.project() / "voice.wav");
    EXPECT_NE(std::ranges::find(
                  *fx.log, "sticky toast That file holds different audio; choose the original."),
              fx.log->end());
}

TEST(MediaSearch, AResultForADocumentNoLongerInFrontIsDropped) {
    SearchFixture fx;
    fs::rename(fx.project() / "voice.wav", fx.project() / "moved.wav");
    fx.update([](Editor& e, EditorContext& cx) { e.locate_missing_media(cx); });
    fx.open(session::document::Document(session::Session(48000)));
    fx.run_jobs();
    EXPECT_EQ(fx.app.prompts().pending(), 0u);
    fx.update([](Editor& e, EditorContext& cx) { e.activate_document(cx, 0); });
    EXPECT_EQ(fx.media().path, fx.project() / "voice.wav");
}

// Sessions whose media moved where no search looks, with the real media
// check: a tone per file, in the project folder, moved elsewhere.
struct CheckedFixture : ProjectFixture {
    CheckedFixture() {
        app.set_global(EditorGlobal{.editor = editor->downgrade()});
        update([&](Editor& e, EditorContext&) {
            e.services.cache_jobs =
                std::make_unique<BackgroundCacheJobs>(app, codec::media_decoder());
        });
        fs::create_directories(elsewhere());
    }
    // A session of one track with a clip of each file, the files then moved.
    void open_moved(const std::vector<std::string>& names) {
        session::Session session = voice_session();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const fs::path path = project() / names[i];
            ASSERT_EQ(
                std::system(("sox -n -r 44100 -c 1 -b 16 '" + path.string() + "' synth 0.5 sine " +
                             std::to_string(300 + 100 * i) + " 2>/dev/null")
                                .c_str()),
                0);
            auto media = session::MediaRef::from_path(i + 1, path, project());
            ASSERT_TRUE(media);
            session.intern_media(*media);
            session.add_clip(0, i + 1, names[i], 22050 * i, 22050);
            fs::rename(path, elsewhere() / names[i]);
        }
        open_show(std::move(session));
    }
    fs::path elsewhere() const { return scratch.path() / "elsewhere"; }
    const std::vector<std::uint64_t>& missing() const { return active().caches.failed_media; }
    bool decoded(std::uint64_t id) const {
        return active().caches.render_state->cache.find(id) != nullptr;
    }
};

// The file chosen in the prompt is relinked, decoded by the next check, and
// the session no longer counts anything missing.
TEST(MediaCheck, AFileChosenInThePromptIsNoLongerMissing) {
    CheckedFixture fx;
    fx.open_moved({"voice.wav"});
    ASSERT_EQ(fx.missing(), std::vector<std::uint64_t>{1});

    fx.update([](Editor& e, EditorContext& cx) { e.locate_missing_media(cx); });
    fx.run_jobs();
    fx.app.prompts().expect_open_paths().choose({fx.elsewhere() / "voice.wav"});
    fx.run_jobs();
    EXPECT_EQ((*fx.active().history.session()->media)[0]->path, fx.elsewhere() / "voice.wav");
    EXPECT_EQ(fx.active().history.current_step().label.text(), "Find files");
    EXPECT_TRUE(fx.missing().empty());
    EXPECT_TRUE(fx.decoded(1));
}

// A relink that lands while a check of the records before it runs: that
// check's word on the relinked file is stale, and a new check decodes it.
TEST(MediaCheck, AFileRelinkedWhileACheckRunsIsNoLongerMissing) {
    CheckedFixture fx;
    fx.open_moved({"intro.wav", "voice.wav"});
    ASSERT_EQ(fx.missing(), (std::vector<std::uint64_t>{1, 2}));
    fx.update([&](Editor& e, EditorContext& cx) {
        e.relink_media(cx, {{1, fx.elsewhere() / "intro.wav"}});
        e.relink_media(cx, {{2, fx.elsewhere() / "voice.wav"}});
    });
    // The first relink's files are read, its step committed and its check
    // queued; the second relink's step is committed before that check runs.
    ASSERT_EQ(fx.app.run_background(2), 2u);
    ASSERT_TRUE(fx.active().caches.media_loading);
    EXPECT_EQ(fx.active().history.steps().size(), 3u);
    fx.run_jobs();
    EXPECT_TRUE(fx.missing().empty());
    EXPECT_TRUE(fx.decoded(1));
    EXPECT_TRUE(fx.decoded(2));
    EXPECT_FALSE(fx.active().caches.media_loading);
}

}  // namespace
}  // namespace sound_app::editor
