// Missing media searched for in a folder of twenty thousand files: the
// search and the relink's fingerprints run on the background executor, so
// the click's update returns at once and the result arrives on the UI
// thread later.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/editor/core/tests/job_fixture.hpp"
#include "base/tests/scratch_folder.hpp"

namespace sound_app::editor {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct SearchFixture : testing::JobFixture {
    SearchFixture() {
        fs::create_directories(project());
        write(project() / "voice.wav", std::string(4096, 'v'));
        auto media = session::MediaRef::from_path(1, project() / "voice.wav", project());
        EXPECT_TRUE(media);
        session::Session session(44100);
        session.add_track("Voice", session::TrackKind::Dialogue);
        session.next_id = 10;
        session.intern_media(*media);
        session.add_clip(0, 1, "voice", 0, 44100);
        update([&](Editor& e, EditorContext& cx) {
            e.push_document(
                cx,
                OpenDocument(document::Document(std::move(session)), project() / "show.zsound",
                             "show", OpenDocument::standard_size_of()),
                OpenDocument::NO_TASK);
            e.active_document()->caches.failed_media = {1};
        });
        run_jobs();
        log->clear();
    }
    fs::path project() const { return scratch.path() / "project"; }
    const session::MediaRef& media() const {
        return *(*read().active_document()->history.session()->media)[0];
    }

    base::testing_support::ScratchFolder scratch;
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
    fx.open(document::Document(session::Session(48000)));
    fx.run_jobs();
    EXPECT_EQ(fx.app.prompts().pending(), 0u);
    fx.update([](Editor& e, EditorContext& cx) { e.activate_document(cx, 0); });
    EXPECT_EQ(fx.media().path, fx.project() / "voice.wav");
}

}  // namespace
}  // namespace sound_app::editor
