// The roads to the opener: file addresses decoded, dropped files opened,
// refused or added to a session, with real files written by sox.

#include "app/editor/commands/file_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <algorithm>
#include <fstream>

#include "app/editor/commands/tests/command_fixture.hpp"
#include "app/editor/core/tests/file_fixture.hpp"
#include "app/editor/core/texts.hpp"
#include "app/services/recovery_journal.hpp"
#include "base/tests/scratch_folder.hpp"
#include "sound/project/journal/recovery_session.hpp"
#include "sound/project/writer.hpp"

namespace sound_app::editor::commands {
namespace {

namespace fs = std::filesystem;
using testing::CommandFixture;

TEST(FileUrls, DecodeTheirPathsAndSkipOtherSchemes) {
    struct Case {
        std::string url;
        std::optional<std::string> path;
    };
    // A percent sign is decoded only when two hex digits follow, so %2. and %zz stay as written,
    // and so does a % or %4 at the very end. Decoding works on bytes: %C3%A4 becomes one two-byte
    // letter, while a lone %FF is not valid UTF-8 and comes out as the three bytes of the
    // replacement character.
    const std::vector<Case> cases = {
        {"file://D:/My%20Files/a%2.wav", "D:/My Files/a%2.wav"},
        {"file:///home/a/b%zzc.wav", "/home/a/b%zzc.wav"},
        {"file:///t%C3%A4ke.wav", "/t\xC3\xA4ke.wav"},
        {"file:///bad%FF.wav", "/bad\xEF\xBF\xBD.wav"},
        {"file:///end%", "/end%"},
        {"file:///end%4", "/end%4"},
        {"file:///%2f%2F", "///"},
        {"FILE:///upper.wav", std::nullopt},
        {"https://example.com/a.wav", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto path = path_from_file_url(c.url);
        ASSERT_EQ(path.has_value(), c.path.has_value()) << c.url;
        if (path) {
            EXPECT_EQ(path->native(), *c.path) << c.url;
        }
    }
    // A foreign address is left out without spoiling the rest, and the others keep their order.
    const std::vector<std::string> urls = {"mailto:a@b", "file:///x.wav", "file:///y.wav"};
    EXPECT_EQ(paths_from_file_urls(urls), (std::vector<fs::path>{"/x.wav", "/y.wav"}));
    EXPECT_TRUE(paths_from_file_urls(std::vector<std::string>{"https://a"}).empty());
}

TEST(FileUrls, StartUpArgumentsDecodeOnlyFileAddresses) {
    // In a plain path %20 can be part of the real name, so the second argument must come through
    // undecoded.
    const std::vector<fs::path> arguments = {"file:///a%20b.wav", "/plain%20name.wav"};
    EXPECT_EQ(argument_paths(arguments), (std::vector<fs::path>{"/a b.wav", "/plain%20name.wav"}));
}

struct DropFixture : CommandFixture {
    fs::path folder() const { return home.path(); }
    // Writes 0.1 s of mono sine, 4800 frames, in the format sox picks from the extension. The name
    // stands between single quotes in a shell command, so it must hold none itself. ASSERT cannot
    // be used in a function that returns a value, hence EXPECT.
    fs::path tone(const std::string& name) {
        const fs::path path = folder() / name;
        const std::string command =
            "sox -n -r 48000 -c 1 -b 16 '" + path.string() + "' synth 0.1 sine 440 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return path;
    }
    // Runs the app until it is idle after the drop, so the loads have ended when a test looks.
    // Without a lane the drop is over no track.
    void drop(const std::vector<fs::path>& paths, std::optional<std::size_t> lane = {}) {
        update([&](Editor& editor, EditorContext& cx) {
            open_dropped_files(editor, cx, paths, lane);
        });
        app.run_until_parked();
    }
    std::size_t documents() const { return read().documents.size(); }
    std::size_t count(std::string_view line) const {
        return static_cast<std::size_t>(std::ranges::count(*log, std::string(line)));
    }
    base::testing_support::ScratchFolder home;
};

const std::string REFUSED = "sticky toast " + std::string(texts::NOT_SUPPORTED);

TEST(DroppedFiles, OpenWhatOpensAndRefuseEachOtherFileOnce) {
    DropFixture fixture;
    const fs::path text = fixture.folder() / "notes.txt";
    std::ofstream(text) << "notes";
    // An extension in capitals is accepted. The last path has no extension, because
    // std::filesystem takes a name like .wav as all stem, so it is refused like the text file.
    fixture.drop({fixture.tone("voice.WAV"), text, fixture.folder() / ".wav"});
    EXPECT_EQ(fixture.documents(), 1u);
    EXPECT_EQ(fixture.read().active_document()->display_name, "voice");
    EXPECT_EQ(fixture.count(REFUSED), 2u);
}

// What is not a regular audio file fails at once with a load error and opens
// nothing; nothing waits on a FIFO for a writer that never comes.
TEST(DroppedFiles, FolderFifoAndEmptyFileEachGetAnAnswer) {
    DropFixture fixture;
    const fs::path folder = fixture.folder() / "album";
    // The name looks like audio, so only the attempt to load it can show that this is a folder.
    const fs::path folder_wav = fixture.folder() / "takes.wav";
    const fs::path fifo = fixture.folder() / "pipe.wav";
    const fs::path empty = fixture.folder() / "empty.wav";
    fs::create_directory(folder);
    fs::create_directory(folder_wav);
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a load
    // that did so here would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(empty).close();
    fixture.drop({folder, folder_wav, fifo, empty});
    EXPECT_EQ(fixture.documents(), 0u);
    // Two kinds of answer are kept apart: album is turned away by its name, the other three get
    // past that and fail in loading.
    EXPECT_EQ(fixture.count(REFUSED), 1u) << "the folder without an extension";
    const auto load_errors = std::ranges::count_if(*fixture.log, [](const std::string& line) {
        return line.starts_with("sticky toast " + std::string(texts::COULD_NOT_OPEN));
    });
    EXPECT_EQ(load_errors, 3) << "the folder named .wav, the FIFO and the empty file";
}

// With a session open, a drop adds clips instead of opening documents, and the text file and the
// project beside the audio are passed over without a refusal.
TEST(DroppedFiles, OnASessionOnlyTheAudioGoesInOnANewTrack) {
    DropFixture fixture;
    fixture.open_session(editor::testing::session_of({{}}));
    const fs::path text = fixture.folder() / "notes.txt";
    std::ofstream(text) << "notes";
    const fs::path project = fixture.folder() / "other.zsound";
    std::ofstream(project) << "not read";
    // No lane under the pointer: the file goes onto a new track.
    fixture.drop({text, fixture.tone("take.wav"), project});
    EXPECT_EQ(fixture.documents(), 1u);
    EXPECT_EQ(fixture.count(REFUSED), 0u);
    const auto* session = fixture.history().session();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->tracks->size(), 2u);
    EXPECT_EQ((*session->tracks)[1]->clips->size(), 1u);
}

TEST(DroppedFiles, OnASessionTheLaneUnderThePointerTakesTheFile) {
    DropFixture fixture;
    fixture.open_session(editor::testing::session_of({{}, {}}));
    // Lanes count from 0, so lane 1 is the second track, and no third may appear.
    fixture.drop({fixture.tone("take.wav")}, 1);
    const auto* session = fixture.history().session();
    ASSERT_EQ(session->tracks->size(), 2u);
    EXPECT_TRUE((*session->tracks)[0]->clips->empty());
    EXPECT_EQ((*session->tracks)[1]->clips->size(), 1u);
}

TEST(RecentFiles, ForgettingAPathRemovesEveryEqualEntryAndWritesTheList) {
    DropFixture fixture;
    const fs::path data = fixture.folder() / "data";
    fs::create_directories(data);
    fixture.update([&](Editor& editor, EditorContext& cx) {
        // Set before the path is forgotten, because the list is written to this folder and read
        // back from it at the end.
        editor.services.data_folder = data;
        editor.recent_files.add("/music/b.wav", 10);
        editor.recent_files.add("/music/a.wav", 10);
        // Comparing paths with == skips the doubled slash but treats the single dot as an element
        // of its own, so a bare comparison would not find the entry.
        forget_recent_path(editor, cx, "/music//./a.wav");
    });
    const std::vector<fs::path> kept = {"/music/b.wav"};
    EXPECT_EQ(fixture.read().recent_files.paths, kept);
    EXPECT_EQ(settings::recent::RecentFiles::load(data).paths, kept);
}

// A project is read off the UI thread; a read that is not over in half a
// second says so, and a quick one shows nothing.
TEST(ProjectOpening, ASlowReadSaysItIsOpeningAndTheProjectArrivesAfter) {
    const base::testing_support::ScratchFolder scratch;
    const fs::path path = scratch.path() / "song.zsound";
    const session::document::Document state(session::Session::with_track_count(
        48000, 2, {"Voice", "Music", "Sound effects", "Track {n}"}));
    ASSERT_TRUE(project::write_package(path, state.to_json(session::package::Manifest{}),
                                       project::Backup::No));
    const std::string opening = "toast Opening song.zsound\u2026";
    // The slow pass leaves the read queued while the clock moves, and the quick pass lets it
    // finish first.
    for (const bool slow : {true, false}) {
        // In Held mode background work waits for run_background, so the read lasts as long as the
        // test wants. A new editor for each pass starts with its own log and no documents.
        editor::testing::EditorFixture fx(fw::testing::BackgroundMode::Held);
        fx.update(
            [&](Editor& e, EditorContext& cx) { open_paths(e, cx, std::vector<fs::path>{path}); });
        fx.app.run_until_parked();
        if (!slow) {
            fx.app.run_background();
        }
        // Holds on both passes for opposite reasons: the slow one has no document yet, the quick
        // one already has its project.
        EXPECT_TRUE(fx.read().documents.empty() == slow);
        fx.app.advance_clock(std::chrono::milliseconds(600));
        EXPECT_EQ(std::ranges::count(*fx.log, opening), slow ? 1 : 0);
        // Ends the held read on the slow pass. On the quick pass the project is already there and
        // must not open twice.
        fx.app.run_background();
        ASSERT_EQ(fx.read().documents.size(), 1u);
        EXPECT_EQ(fx.read().active_document()->display_name, "song");
    }
}

// The child: ten minutes of stereo noise saved over `path` as 24-bit WAV,
// through the editor's real save; it never ends on its own once saved.
[[noreturn]] void save_forever(const fs::path& path) {
    editor::testing::FileEditorFixture fx;
    // 28.8 million frames of 6 bytes make about 173 MB. The parent kills at 1 MiB, when the save
    // is still far from its end.
    constexpr std::size_t FRAMES = 48000 * 600;
    audio::AudioBuffer::Channels channels(2, std::vector<float>(FRAMES));
    for (std::size_t i = 0; i < FRAMES; ++i) {
        // A repeatable pattern from -1.0 to 0.999: for i = 1, 7919 % 2000 is 1919, which gives
        // 0.919.
        channels[0][i] = static_cast<float>((i * 7919) % 2000) * 1e-3f - 1.0f;
        channels[1][i] = -channels[0][i];
    }
    fx.update([&](Editor& editor, EditorContext& cx) {
        OpenDocument document(session::document::Document(session::document::File{
                                  *session::document::AudioData::create(48000, std::move(channels)),
                                  session::into_shared(std::vector<session::Marker>{})}),
                              path, "old", OpenDocument::standard_size_of());
        document.source_format =
            SourceFormat::of_audio(codec::ExportFormat::wav(codec::PcmFormat::I24));
        editor.push_document(cx, std::move(document), OpenDocument::NO_TASK);
        editor.save(cx, editor.active_document()->id, Editor::SaveAs::No, nullptr);
    });
    fx.app.run_until_parked();
    // pause returns after a handled signal, hence the loop. Returning would let the forked child
    // run on into the parent's test.
    for (;;) {
        ::pause();
    }
}

// Adds up the .tmp files directly in the folder. This relies on the save building its new file
// there under that extension; otherwise the caller waits until its deadline.
std::uintmax_t temporary_bytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".tmp") {
            bytes += entry.file_size(error);
        }
    }
    return bytes;
}

// A forked child saves over the file and is killed partway, which shows that the old file is left
// alone while the new audio is being written.
TEST(SaveKilled, TheOldFileStaysByteForByte) {
    const base::testing_support::ScratchFolder scratch;
    const fs::path path = scratch.path() / "old.wav";
    const std::string command =
        "sox -n -r 48000 -c 2 -b 16 '" + path.string() + "' synth 2 sine 440 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string before = base::testing_support::read_text(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        save_forever(path);
    }
    // Killed once the temporary file holds some of the new audio.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // 1 MiB is about 3.6 s of the child's audio, enough to prove that writing has begun. The
    // deadline ends the wait if the file never grows.
    while (temporary_bytes(scratch.path()) < 1024 * 1024 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool caught = temporary_bytes(scratch.path()) >= 1024 * 1024;
    ::kill(child, SIGKILL);
    int status = 0;
    // Once the child is reaped the file can no longer change. This comes before the check of
    // caught, so a failure there leaves no zombie.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(caught) << "no temporary file grew within 60 s";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(base::testing_support::read_text(path), before);
}

// Document k after edit n: one second of the level k / 10 + n / 100.
session::document::Document kept_state(int k, int n) {
    // For k = 2 and n = 1 the level is 0.21. Child and parent both compute it here, so recovered
    // states can be compared for equality.
    return editor::testing::file_with_markers(
        editor::testing::steady_audio(1, 48000,
                                      static_cast<float>(k) / 10 + static_cast<float>(n) / 100),
        {});
}

// The child: three documents, each edited twice, the second one undone once,
// all journaled by the editor's tick; then it waits to be killed.
[[noreturn]] void keep_three_then_wait(const fs::path& recovery_root, int ready) {
    services::set_app(services::APP_INFO);
    services::journal::start_session(recovery_root);
    editor::testing::FileEditorFixture fx;
    fx.update([](Editor& e, EditorContext&) {
        e.services.journal =
            std::make_unique<RecoveryJournal>(*project::journal::recovery_session());
        e.services.tick = [](Editor& editor, EditorContext& cx) { editor.write_due_journals(cx); };
    });
    for (int k = 1; k <= 3; ++k) {
        fx.update([&](Editor& e, EditorContext& cx) {
            // Without a path the documents lie in no audio file, so they can return only from the
            // journal.
            e.push_document(cx,
                            OpenDocument(kept_state(k, 0), std::nullopt, "doc" + std::to_string(k),
                                         OpenDocument::standard_size_of()),
                            OpenDocument::NO_TASK);
            for (int n = 1; n <= 2; ++n) {
                (void)e.active_document()->commit("Edit", kept_state(k, n), {}, fx.app.now());
            }
            // Undo works on the active document, the one just pushed, and takes it from n = 2 back
            // to n = 1.
            if (k == 2) {
                e.step_history(cx, Editor::HistoryMove::Undo);
            }
        });
    }
    // Moves the test clock far enough for the journals to be due. The app then runs until idle
    // before the byte is sent, so the byte tells the parent that all is kept.
    fx.app.advance_clock(std::chrono::seconds(31));
    fx.app.run_until_parked();
    (void)!write(ready, "k", 1);
    for (;;) {
        ::pause();
    }
}

// The child reports through a pipe and is killed, then a second editor starts on what is left in
// the recovery folder.
TEST(Recovery, AKilledEditorsThreeDocumentsComeBackAtTheirUndoPositions) {
    const base::testing_support::ScratchFolder scratch;
    const fs::path root = scratch.path() / "recovery";
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ends[0]);
        keep_three_then_wait(root, ends[1]);
    }
    // A pipe reports its end only when every write end is closed. With this one open, a child that
    // died early would leave the read below waiting for ever.
    close(ends[1]);
    char ready = 0;
    // A result of 0 means the child ended without sending its byte.
    const bool started = read(ends[0], &ready, 1) == 1;
    close(ends[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(started) << "the child editor ended before keeping its documents";

    auto entries = services::journal::scan_sessions(root);
    ASSERT_EQ(entries.size(), 3u);
    editor::testing::FileEditorFixture next;
    next.update([&](Editor& e, EditorContext& cx) {
        e.open_startup_files(cx, {}, Editor::Demo::No, entries);
    });
    ASSERT_EQ(next.prompter->asked.size(), 1u);
    // The scan gives the entries in the folder's order.
    const std::string& detail = next.prompter->asked[0].detail;
    for (const char* name : {"doc1", "doc2", "doc3"}) {
        EXPECT_NE(detail.find(name), std::string::npos) << detail;
    }
    next.prompter->answer(0);
    next.app.run_until_parked();
    ASSERT_EQ(next.read().documents.size(), 3u);
    for (int k = 1; k <= 3; ++k) {
        const std::string name = "doc" + std::to_string(k) + " (recovered)";
        const auto& documents = next.read().documents;
        const auto found = std::ranges::find(documents, name, &OpenDocument::display_name);
        ASSERT_NE(found, documents.end()) << name;
        // Document 2 must return at n = 1, where its undo left it, and the others at n = 2.
        EXPECT_EQ(found->history.current_state(), kept_state(k, k == 2 ? 1 : 2)) << name;
        EXPECT_TRUE(found->has_unsaved_changes()) << name;
    }
    EXPECT_EQ(services::journal::scan_sessions(root).size(), 0u)
        << "the old entries go once kept again";
}

}  // namespace
}  // namespace sound_app::editor::commands
