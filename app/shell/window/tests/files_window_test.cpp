// The program's main window as `vantro` builds it, on an X server of the
// test's own: files opened from the command line and by the desktop's
// open-URLs request, saved back and saved as through the real Qt dialogs,
// the questions answered as a user would, and every file written read back
// by another program (ffprobe, flac, unzip).

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileOpenEvent>
#include <QMessageBox>

#include "app/shell/window/tests/main_window_fixture.hpp"
#include "sound/document/document.hpp"
#include "sound/project/writer.hpp"

namespace shell::window {
namespace {

using namespace testing;

// The stream's duration and codec as ffprobe reads them.
std::string probe(const fs::path& file) {
    const auto probed = run_tool(
        "/usr/bin/ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,channels",
                             "-show_entries", "format=duration", "-of", "compact", file.string()});
    EXPECT_EQ(probed.exit_code, 0) << probed.err;
    return probed.out;
}

double duration_of(const fs::path& file) {
    const std::string text = probe(file);
    const auto at = text.find("duration=");
    return at == std::string::npos ? -1.0 : std::stod(text.substr(at + 9));
}

class FilesWindow : public testing::SilentMainWindow {
protected:
    bool saved(const std::string& name) {
        return run_until(
            [&] {
                const OpenDocument* document = document_named(name);
                return document != nullptr && document->history.is_at_saved_step();
            },
            20s);
    }
    // A change of the active document: its first half selected, then
    // removed by the Delete key.
    void edit() {
        update_editor([](Editor& e, EditorContext& cx) {
            const std::uint64_t frames = e.active_document()->history.length_frames();
            e.select(cx, sound_app::editor::Selection{.start = 0, .end = frames / 2});
        });
        const std::uint64_t before = editor().active_document()->generation;
        window->press(Qt::Key_Delete);
        ASSERT_TRUE(run_until([&] { return editor().active_document()->generation != before; }))
            << "the Delete key removed nothing";
    }
    void answer_save_dialog(const fs::path& chosen) {
        QFileDialog* dialog = fw::testing::wait_for_file_dialog();
        ASSERT_NE(dialog, nullptr) << "no save dialog";
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->selectFile(QString::fromStdString(chosen.string()));
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own, as OK does
    }
};

TEST_F(FilesWindow, AWavSavesBackAndSavesAsFlacWithItsExtensionFixed) {
    const fs::path wav = work.path() / "tone.wav";
    make_tone(wav, "2");
    start({wav});
    ASSERT_TRUE(opened(1));
    edit();
    ASSERT_FALSE(editor().documents.front().history.is_at_saved_step()) << "no edit landed";
    window->press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(saved("tone"));
    EXPECT_LT(duration_of(wav), 1.99) << "the change never reached the file";
    EXPECT_NE(probe(wav).find("codec_name=pcm_s16le"), std::string::npos)
        << "saved back in its own format";

    // Save As with a name in capitals keeps the FLAC extension; a name
    // with another extension becomes a WAV file.
    window->press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    answer_save_dialog(work.path() / "copy.FLAC");
    ASSERT_TRUE(saved("copy"));
    const auto tested =
        run_tool("/usr/bin/flac", {"-t", "-s", (work.path() / "copy.FLAC").string()});
    EXPECT_EQ(tested.exit_code, 0) << tested.err;
    window->press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    answer_save_dialog(work.path() / "notes.txt");
    ASSERT_TRUE(saved("notes"));
    EXPECT_FALSE(fs::exists(work.path() / "notes.txt"));
    EXPECT_NE(probe(work.path() / "notes.wav").find("codec_name=pcm_s24le"), std::string::npos);
}

TEST_F(FilesWindow, AnMp3AsksOnceBeforeItIsReplaced) {
    const fs::path wav = work.path() / "source.wav";
    const fs::path mp3 = work.path() / "song.mp3";
    make_tone(wav, "2");
    ASSERT_EQ(run_tool("/usr/bin/ffmpeg",
                       {"-v", "error", "-i", wav.string(), "-b:a", "128k", mp3.string()})
                  .exit_code,
              0);
    start({mp3});
    ASSERT_TRUE(opened(1));
    edit();
    window->press(Qt::Key_S, Qt::ControlModifier);
    QMessageBox* question = fw::testing::wait_for_message_box();
    ASSERT_NE(question, nullptr) << "no lossy question";
    EXPECT_EQ(question->text(), QStringLiteral("Save over the MP3 file?"));
    ASSERT_TRUE(fw::testing::press_button(*question, QStringLiteral("Replace")));
    ASSERT_TRUE(saved("song"));
    EXPECT_NE(probe(mp3).find("codec_name=mp3"), std::string::npos);
    EXPECT_LT(duration_of(mp3), 1.99);

    // Asked once: the next save writes at once.
    edit();
    window->press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(saved("song"));
    EXPECT_EQ(fw::testing::wait_for_message_box(300ms), nullptr);
    EXPECT_NE(probe(mp3).find("codec_name=mp3"), std::string::npos);
}

TEST_F(FilesWindow, ASessionWhoseMediaIsMissingStillOpens) {
    const fs::path tone = work.path() / "take.wav";
    const fs::path project = work.path() / "show.zsound";
    make_tone(tone, "1");
    {
        session::Session session = session::Session::with_track_count(
            48000, 1, {"Voice", "Music", "Sound effects", "Track {n}"});
        auto media = session::MediaRef::from_path(session.draw_id(), tone, work.path());
        ASSERT_TRUE(media.has_value());
        media->sample_rate = 48000;
        media->channels = 2;
        media->frames = 48000;
        const std::uint64_t id = session.intern_media(std::move(*media));
        session.add_clip(0, id, "take", 0, 48000);
        const session::document::Document state(std::move(session));
        ASSERT_TRUE(project::write_package(project, state.to_json(session::package::Manifest{}),
                                           project::Backup::No));
    }
    fs::remove(tone);
    const auto listed = run_tool("/usr/bin/unzip", {"-tq", project.string()});
    ASSERT_EQ(listed.exit_code, 0) << listed.out;
    start({project});
    ASSERT_TRUE(opened(1));
    EXPECT_TRUE(editor().documents.front().history.is_session());
    EXPECT_EQ(editor().documents.front().display_name, "show");
}

TEST_F(FilesWindow, TheDesktopsOpenUrlsRequestOpensItsFiles) {
    const fs::path wav = work.path() / "a take.wav";
    make_tone(wav, "1");
    start({});
    QFileOpenEvent open(QUrl::fromLocalFile(QString::fromStdString(wav.string())));
    QCoreApplication::sendEvent(qApp, &open);
    ASSERT_TRUE(opened(1));
    EXPECT_EQ(editor().documents.front().path, wav);
}

TEST_F(FilesWindow, QuittingAsksAboutEachUnsavedDocumentInTurn) {
    const fs::path first = work.path() / "first.wav";
    const fs::path second = work.path() / "second.wav";
    make_tone(first, "2");
    make_tone(second, "2");
    start({first, second});
    ASSERT_TRUE(opened(2));
    // Both changed: the active one, then the other made active by its tab.
    edit();
    ASSERT_TRUE(window->click({fw::ElementId("doc-tabs-doc-0")}));
    edit();
    // Each file is added when its decode ends, so the list's order is the
    // order the decodes ended in; the questions follow the list.
    const std::string listed_first = editor().documents[0].display_name;
    const std::string listed_second = editor().documents[1].display_name;
    std::size_t unsaved = 0;
    for (const OpenDocument& document : editor().documents) {
        unsaved += document.history.is_at_saved_step() ? 0 : 1;
    }
    ASSERT_EQ(unsaved, 2u) << "both documents should carry a change";

    quit(qt->app);
    std::vector<std::string> asked;
    for (const char* answer : {"Save", "Don’t save"}) {
        QMessageBox* question = fw::testing::wait_for_message_box();
        ASSERT_NE(question, nullptr) << "no question before " << answer;
        asked.push_back(question->text().toStdString());
        ASSERT_TRUE(fw::testing::press_button(*question, QString::fromUtf8(answer)));
        ASSERT_TRUE(run_until([&] { return !question->isVisible(); }));
    }
    ASSERT_TRUE(run_until([&] { return qt->app.is_quitting(); }, 20s)) << "the quit never ended";
    // The documents in the list's order: the first answered "Save" is on
    // disk, half as long; the second as it was.
    EXPECT_EQ(asked, (std::vector<std::string>{"Save the changes to “" + listed_first + "”?",
                                               "Save the changes to “" + listed_second + "”?"}));
    EXPECT_LT(duration_of(work.path() / (listed_first + ".wav")), 1.99);
    EXPECT_GT(duration_of(work.path() / (listed_second + ".wav")), 1.99);
}

}  // namespace
}  // namespace shell::window
