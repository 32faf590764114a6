// Files opened, edited, saved and opened again through the editor, with the
// real decoders, writers and project container.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>

#include "app/editor/core/file_kinds.hpp"
#include "app/editor/core/tests/file_fixture.hpp"
#include "app/preferences/persisted.hpp"
#include "base/tests/scratch_folder.hpp"
#include "platform/recent_documents.hpp"
#include "sound/project/reader.hpp"
#include "sound/project/writer.hpp"

namespace sound_app::editor {
namespace {

namespace fs = std::filesystem;
using base::testing_support::read_text;
using testing::FileEditorFixture;

void run(const std::string& command) {
    // A fatal assertion returns from this function only, so a caller goes on after a failed
    // command and the test reports further failures of its own.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// One second of a 440 Hz tone, stereo, tagged.
void make_tone(const fs::path& path) {
    // The untagged source stays in the folder beside the result and is overwritten by the next
    // call there, so a test that counts the files of a folder cannot use this helper as it is.
    const fs::path wav = path.parent_path() / "tone-source.wav";
    run("sox -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth 1 sine 440 gain -6 2>/dev/null");
    // MP3 goes through lame, which writes the tags itself. For the other names ffmpeg picks the
    // container and codec from the extension.
    if (path.extension() == ".mp3") {
        run("lame --silent -b 192 --tt Song --ta Band '" + wav.string() + "' '" + path.string() +
            "'");
    } else {
        run("ffmpeg -v error -y -i '" + wav.string() +
            "' -metadata title=Song -metadata artist=Band '" + path.string() + "'");
    }
}

// The file's audio at half its level, a marker where the format keeps one.
session::document::Document edited(const session::document::Document& state) {
    // std::get throws if the document holds a session, so this takes audio documents only.
    const auto& file = std::get<session::document::File>(state.content);
    // `auto` makes a copy, so halving the samples leaves alone the audio that `state` and its
    // history still hold.
    auto channels = file.audio->buffer().channels();
    for (auto& channel : channels) {
        for (float& sample : channel) {
            sample *= 0.5f;
        }
    }
    // Starting from the whole state carries over what is not edited here, such as the tags in
    // `extra`.
    session::document::Document next = state;
    auto& changed = std::get<session::document::File>(next.content);
    changed.audio =
        *session::document::AudioData::create(file.audio->sample_rate(), std::move(channels));
    // Frame 4,410 is a tenth of a second into the 44,100 Hz tone.
    changed.markers = session::into_shared(std::vector<session::Marker>{{"Chorus", 4410, 0, ""}});
    return next;
}

// The largest gap between samples at the same place, leaving out `skip` frames at both ends. Only
// the common length is compared, so callers check the lengths themselves, and `b` needs at least
// as many channels as `a`.
float largest_difference(const session::document::SharedAudio& a,
                         const session::document::SharedAudio& b, std::size_t skip) {
    float largest = 0.0f;
    for (std::size_t c = 0; c < a->channel_count(); ++c) {
        const auto x = a->buffer().channel(c);
        const auto y = b->buffer().channel(c);
        // Adding `skip` to the index, not taking it from the size, keeps the unsigned arithmetic
        // from wrapping on short audio. With 100 and 90 frames and a skip of 10, frames 10 to 79
        // are compared.
        for (std::size_t i = skip; i + skip < std::min(x.size(), y.size()); ++i) {
            largest = std::max(largest, std::abs(x[i] - y[i]));
        }
    }
    return largest;
}

// Opening and saving here run the app until nothing is left to do, so a test sees the finished
// result, or a question or path prompt that waits for its answer.
struct Fixture : FileEditorFixture {
    void open(const fs::path& path) {
        update([&](Editor& e, EditorContext& cx) { e.open_path(cx, path, OpenDocument::NO_TASK); });
        app.run_until_parked();
    }
    void commit_edit() {
        // The step goes straight into the document's history, which leaves the document unsaved
        // without running an editing command.
        update([&](Editor& e, EditorContext&) {
            auto& doc = *e.active_document();
            ASSERT_TRUE(doc.commit("Gain", edited(doc.history.current_state()), {}, app.now()));
        });
    }
    // A save that has to ask something is still pending when this returns; the test answers it and
    // runs the app again.
    void save_active(Editor::SaveAs save_as = Editor::SaveAs::No) {
        update([&](Editor& e, EditorContext& cx) {
            e.save(cx, e.active_document()->id, save_as, nullptr);
        });
        app.run_until_parked();
    }
};

TEST(OpenSave, EachFormatRoundTripsThroughOpenEditSaveAndReopen) {
    // What each format is expected to bring back after a save. The lossy one also asks before it
    // overwrites, and its samples are not compared.
    const struct {
        const char* name;
        bool keeps_markers;
        bool keeps_tags;
        bool lossy;
    } cases[] = {
        {"tone.wav", true, true, false},
        {"tone.aiff", false, false, false},
        {"tone.flac", false, true, false},
        {"tone.mp3", false, true, true},
    };
    const base::testing_support::ScratchFolder scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = scratch.path() / c.name;
        make_tone(path);
        // These two outlive the first editor, so the reopened file is compared with what was in
        // memory and not with a second reading of the disk.
        std::optional<session::document::Document> expected;
        SourceFormat format;
        {
            Fixture fx;
            fx.open(path);
            ASSERT_EQ(fx.read().documents.size(), 1u);
            EXPECT_EQ(fx.active().display_name, "tone");
            EXPECT_EQ(fx.active().source_format.kind, SourceFormat::Kind::Audio);
            EXPECT_TRUE(fx.active().history.is_at_saved_step());
            fx.commit_edit();
            expected = fx.active().history.current_state();
            // Taken before the save, so a save that changed the file's format would show up after
            // reopening.
            format = fx.active().source_format;
            fx.log->clear();
            fx.save_active();
            if (c.lossy) {
                ASSERT_EQ(fx.prompter->asked.size(), 1u);
                EXPECT_EQ(fx.prompter->asked[0].message, "Save over the MP3 file?");
                EXPECT_EQ(fx.prompter->asked[0].answers,
                          (std::vector<std::string>{"Save a copy…", "Replace", "Cancel"}));
                fx.prompter->answer(1);  // Replace
                // The answer only lets the save go on; the writing happens in this run.
                fx.app.run_until_parked();
            } else {
                EXPECT_TRUE(fx.prompter->asked.empty());
            }
            EXPECT_TRUE(fx.logged("toast Saved as " + std::string(c.name))) << fx.log->back();
            EXPECT_TRUE(fx.active().history.is_at_saved_step());
            if (c.lossy) {
                // The question comes once per document.
                fx.commit_edit();
                fx.save_active();
                // Still one question in all, so the second save went through on the first answer.
                EXPECT_EQ(fx.prompter->asked.size(), 1u);
                EXPECT_TRUE(fx.active().history.is_at_saved_step());
            }
        }
        // The file on disk, read again by a fresh editor.
        Fixture again;
        again.open(path);
        ASSERT_EQ(again.read().documents.size(), 1u);
        const auto& reopened = again.active().history.current_state();
        const auto& want = std::get<session::document::File>(expected->content);
        const auto& got = std::get<session::document::File>(reopened.content);
        EXPECT_EQ(got.audio->sample_rate(), want.audio->sample_rate());
        EXPECT_EQ(got.audio->channel_count(), want.audio->channel_count());
        if (c.keeps_tags) {
            EXPECT_EQ(session::document::read_tags(reopened.extra, "title"), "Song");
            EXPECT_EQ(session::document::read_tags(reopened.extra, "artist"), "Band");
        }
        EXPECT_EQ(again.active().source_format, format);
        if (c.lossy) {
            // MP3 stores audio in blocks of 1,152 samples, and encoding adds delay and padding.
            // The length may therefore differ by up to two blocks, or 2,304 frames.
            EXPECT_NEAR(static_cast<double>(got.audio->frames()),
                        static_cast<double>(want.audio->frames()), 2304.0);
        } else {
            // Halving can land between two 16-bit steps: a sample of 101 steps becomes 50.5 and is
            // stored as a whole number near it. The limit below allows for that rounding.
            EXPECT_EQ(got.audio->frames(), want.audio->frames());
            // 16-bit sources stay 16-bit: within one step of their grid.
            EXPECT_LE(largest_difference(got.audio, want.audio, 0), 1.0f / 32768.0f);
        }
        if (c.keeps_markers) {
            EXPECT_EQ(*got.markers, *want.markers);
        }
    }
}

// The audio lies in the folder the project is saved to, which is why its relative path comes out
// as the bare file name.
TEST(OpenSave, AFileBecomesASessionThatSavesAsAProjectWithRelativeMedia) {
    Fixture fx;
    const fs::path wav = fx.file("voice.wav");
    make_tone(wav);
    fx.open(wav);
    fx.update([&](Editor& e, EditorContext& cx) { e.open_as_session(cx); });
    fx.app.run_until_parked();
    // The session opens as a second document and the audio file stays open behind it.
    ASSERT_EQ(fx.read().documents.size(), 2u);
    EXPECT_EQ(fx.active().display_name, "Untitled session.zsound");
    // With no source format yet, a plain save has nothing to write back to and asks for a path.
    EXPECT_EQ(fx.active().source_format.kind, SourceFormat::Kind::None);
    fx.save_active();
    auto& dialog = fx.app.prompts().expect_save_path();
    EXPECT_EQ(dialog.request().suggested_name, "Untitled session.zsound");
    // A name typed with another extension still becomes a project.
    dialog.choose(fx.file("show.wav"));
    fx.app.run_until_parked();
    const fs::path project = fx.file("show.zsound");
    ASSERT_TRUE(fs::is_regular_file(project)) << fx.log->back();
    EXPECT_EQ(fx.active().display_name, "show");
    EXPECT_EQ(fx.active().source_format, SourceFormat::project());
    // The file holds the media beside the project by its relative path too.
    const auto opened = project::read_package(project);
    // Read with the project reader and not the editor, so this checks what is in the file itself.
    ASSERT_TRUE(opened);
    const auto& session = std::get<session::Session>(opened->document.content);
    ASSERT_EQ(session.media->size(), 1u);
    EXPECT_EQ((*session.media)[0]->relative, fs::path("voice.wav"));
}

TEST(OpenSave, ASavedSessionReopensEqual) {
    const base::testing_support::ScratchFolder scratch;
    std::optional<session::document::Document> saved;
    const fs::path project = scratch.path() / "show.zsound";
    {
        Fixture fx;
        const fs::path wav = scratch.path() / "voice.wav";
        make_tone(wav);
        fx.open(wav);
        fx.update([&](Editor& e, EditorContext& cx) { e.open_as_session(cx); });
        fx.app.run_until_parked();
        fx.update([&](Editor& e, EditorContext& cx) {
            // The path is given directly, so this save shows no dialog.
            e.start_save(cx, e.active_document()->id, project, nullptr);
        });
        fx.app.run_until_parked();
        saved = fx.active().history.current_state();
    }
    Fixture again;
    again.open(project);
    ASSERT_EQ(again.read().documents.size(), 1u);
    // Equal to what was saved, with the media path relative to the project
    // that the save worked out.
    auto& written = std::get<session::Session>(saved->content);
    // Filled in by hand on the kept copy only; everything else is compared just as it stood in the
    // first editor.
    written.media_mut()[0].make_mut().relative = "voice.wav";
    EXPECT_EQ(again.active().history.current_state(), *saved);
    const auto& clips = *(*std::get<session::Session>(saved->content).tracks)[0]->clips;
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0]->name, "voice.wav");  // a clip keeps its file's whole name
    EXPECT_EQ(again.active().source_format, SourceFormat::project());
    // Save on it writes straight back.
    again.save_active();
    // The project's path is known from opening it, so saving asks for none.
    EXPECT_EQ(again.app.prompts().pending(), 0u);
    EXPECT_TRUE(again.logged("toast Saved as show.zsound"));
}

TEST(OpenSave, ThePreferencesGiveTheRecentLimitAndTheBackupOfASave) {
    Fixture fx;
    Preferences preferences;
    // Three files are opened below under a limit of two, so a.wav, the oldest, has to drop out.
    preferences.shell.recent_limit = 2;
    preferences.backup_on_save = true;
    fx.app.set_global(settings::PreferencesGlobal{settings::persisted(preferences)});
    const fs::path data = fx.scratch.path() / "data";
    // Set before the first file is opened, since the recent list is stored in this folder and read
    // back from it below.
    fx.update([&](Editor& e, EditorContext&) { e.services.data_folder = data; });
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        make_tone(fx.file(name));
        fx.open(fx.file(name));
    }
    // The list holds canonical paths, so the expected ones are resolved the same way, in case the
    // scratch folder is reached through a link.
    const std::vector<fs::path> newest = {fs::canonical(fx.file("c.wav")),
                                          fs::canonical(fx.file("b.wav"))};
    EXPECT_EQ(fx.read().recent_files.paths, newest);
    EXPECT_EQ(settings::recent::RecentFiles::load(data).paths, newest);

    const fs::path project = fx.file("show.zsound");
    fx.update([&](Editor& e, EditorContext& cx) { e.open_as_session(cx); });
    fx.app.run_until_parked();
    // The first save finds no project to back up; the second replaces the one just written and
    // leaves it as show.bak.zsound.
    for (int save = 0; save < 2; ++save) {
        fx.update([&](Editor& e, EditorContext& cx) {
            e.start_save(cx, e.active_document()->id, project, nullptr);
        });
        fx.app.run_until_parked();
    }
    EXPECT_TRUE(fs::is_regular_file(fx.file("show.bak.zsound")));
    EXPECT_EQ(settings::recent::RecentFiles::load(data).paths.front(), fs::canonical(project));
}

// A child process whose files may grow to 64 KiB only: its saves fail half
// way, as on a full disk.
int save_with_small_file_limit(const fs::path& path) {
    // The result is the child's exit code, because a failed check in the child does not reach the
    // parent's test results: 10 means the file did not open, 11 that no failure was reported, 12
    // that the document counts as saved, and 0 that all went as expected.
    Fixture fx;
    fx.open(path);
    if (fx.read().documents.size() != 1) {
        return 10;
    }
    fx.commit_edit();
    // Set only after opening and editing, so that just the save meets it. The hard limit is
    // lowered too, and an ordinary process cannot raise that again, hence the child process.
    struct rlimit limit{64 * 1024, 64 * 1024};
    // By default this signal ends the process when a file outgrows its limit. Ignored, it lets the
    // write fail with an error that the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    fx.save_active();
    // Only the start is matched, as the rest of the message depends on the system's error text.
    const bool told = std::ranges::any_of(*fx.log, [](const std::string& line) {
        return line.starts_with("sticky toast Saving failed: ");
    });
    if (!told) {
        return 11;
    }
    return fx.active().has_unsaved_changes() ? 0 : 12;
}

TEST(OpenSave, ASaveThatFailsHalfWayKeepsTheOldFileAndTheDocumentUnsaved) {
    for (const char* name : {"long.wav", "long.flac"}) {
        SCOPED_TRACE(name);
        const base::testing_support::ScratchFolder scratch;
        const fs::path path = scratch.path() / name;
        // White noise hardly compresses, so the FLAC file stays large too. The WAV holds 2 s x
        // 48,000 frames x 2 channels x 2 bytes, or 384,000 bytes of samples.
        run("sox -n -r 48000 -c 2 -b 16 '" + path.string() + "' synth 2 whitenoise 2>/dev/null");
        const std::string before = read_text(path);
        // More than twice the child's limit, 131,072 bytes, so writing the file again must run
        // into it.
        ASSERT_GT(before.size(), 2u * 64 * 1024);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // _exit ends the child without unwinding, so its copy of `scratch` does not delete the
            // folder the parent still checks, and the child runs no further tests.
            _exit(save_with_small_file_limit(path));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // False if a signal ended the child, in which case its exit code would mean nothing.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(read_text(path), before);
        // No temporary file is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()),
                  1);
    }
}

TEST(OpenSave, SaveAsPicksTheFormatByExtensionAndRefusesOnesItCannotWrite) {
    Fixture fx;
    const fs::path wav = fx.file("take.wav");
    make_tone(wav);
    fx.open(wav);
    // `typed` goes into the dialog and `written` is the name expected on disk. An extension that
    // cannot be written is replaced by that of the current format, so x.ogg becomes x.wav.
    const struct {
        const char* typed;
        const char* written;
        std::optional<codec::ExportFormat> format;
    } cases[] = {
        {"x.wave", "x.wave", codec::ExportFormat::wav(codec::PcmFormat::I16)},
        {"x.flac", "x.flac", codec::ExportFormat::flac(24)},
        {"x.ogg", "x.wav", codec::ExportFormat::wav(codec::PcmFormat::I16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // SaveAs::Yes asks for a path although the document already has one.
        fx.save_active(Editor::SaveAs::Yes);
        fx.app.prompts().expect_save_path().choose(fx.file(c.typed));
        fx.app.run_until_parked();
        EXPECT_TRUE(fs::is_regular_file(fx.file(c.written)));
        EXPECT_EQ(fx.active().source_format, SourceFormat::of_audio(*c.format));
        // Back to the 16-bit WAV source for the next case.
        fx.active().source_format =
            SourceFormat::of_audio(codec::ExportFormat::wav(codec::PcmFormat::I16));
    }
    fx.log->clear();
    fx.update([&](Editor& e, EditorContext& cx) {
        // A path handed to start_save does not get the dialog's change of extension, so here .ogg
        // is refused.
        e.start_save(cx, e.active_document()->id, fx.file("x.ogg"), nullptr);
    });
    // The app is not run in between: the refusal comes within the update, before any writing is
    // started.
    EXPECT_EQ(fx.log->back(),
              "sticky toast This format cannot be written; choose WAV, FLAC or AIFF.");
    EXPECT_FALSE(fs::exists(fx.file("x.ogg")));
}

TEST(OpenSave, RefusalsAndRepeatsOfOpening) {
    Fixture fx;
    // The capital extension also checks that the kind of a file is found whatever the case of its
    // letters.
    const fs::path wav = fx.file("Song.WAV");
    make_tone(wav);
    base::testing_support::write_text(fx.file("notes.txt"), "text");
    base::testing_support::write_text(fx.file("broken.zsound"), "not a zip");
    fx.open(wav);
    fx.open(fx.scratch.path() / "." / "Song.WAV");  // the same file: activated, not decoded
    EXPECT_EQ(fx.read().documents.size(), 1u);
    fx.log->clear();
    fx.open(fx.file("notes.txt"));
    fx.open(fx.file("broken.zsound"));
    fx.open(fx.file("missing.flac"));
    // One message for each failed opening, in order. Only the missing file has a system error to
    // add in brackets.
    EXPECT_EQ(*fx.log, (testing::Log{
                           "sticky toast This kind of file cannot be opened here.",
                           "sticky toast The file could not be opened.",
                           "sticky toast The file could not be opened. (No such file or directory)",
                       }));
    // Failed openings leave no entry, and opening the same file twice leaves one.
    EXPECT_EQ(fx.read().recent_files.paths, (std::vector<fs::path>{fs::canonical(wav)}));
    // The desktop's list names the file with its type and our name.
    const std::string xbel = read_text(fx.scratch.path() / "share" / "recently-used.xbel");
    EXPECT_NE(xbel.find("href=\"" + platform::file_uri(wav) + "\""), std::string::npos);
    EXPECT_NE(xbel.find("<mime:mime-type type=\"audio/x-wav\"/>"), std::string::npos);
    EXPECT_NE(xbel.find("name=\"Vantro\""), std::string::npos);
}

TEST(OpenSave, ChangesDuringASaveLeaveTheDocumentUnsaved) {
    Fixture fx;
    const fs::path wav = fx.file("take.wav");
    make_tone(wav);
    fx.open(wav);
    fx.commit_edit();
    // An undo back to the step the file held before, while the edit is
    // written: the file now holds the edit, so the document is not clean.
    fx.update([&](Editor& e, EditorContext& cx) {
        // Both calls share one update, so the undo is in place before the save has finished.
        e.start_save(cx, e.active_document()->id, wav, nullptr);
        e.step_history(cx, Editor::HistoryMove::Undo);
    });
    fx.app.run_until_parked();
    EXPECT_TRUE(fx.logged("toast Saved as take.wav"));
    // What counts is the step that was written, not the one in front when the save ends.
    EXPECT_TRUE(fx.active().has_unsaved_changes());
    // Redo reaches the step the file holds: clean.
    fx.update([&](Editor& e, EditorContext& cx) { e.step_history(cx, Editor::HistoryMove::Redo); });
    EXPECT_FALSE(fx.active().has_unsaved_changes());
}

TEST(OpenSave, SaveACopyOfALossyFileAsksForAPathBesideIt) {
    Fixture fx;
    const fs::path mp3 = fx.file("talk.mp3");
    make_tone(mp3);
    fx.open(mp3);
    fx.commit_edit();
    fx.save_active();
    fx.prompter->answer(0);  // Save a copy…
    fx.app.run_until_parked();
    auto& dialog = fx.app.prompts().expect_save_path();
    EXPECT_EQ(dialog.request().folder, fx.scratch.path());
    // The suggestion is the file's own name in its own folder, extension included.
    EXPECT_EQ(dialog.request().suggested_name, "talk.mp3");
    dialog.cancel();
    fx.app.run_until_parked();
    EXPECT_TRUE(fx.active().has_unsaved_changes());
    // Asking for a copy is not consent to replace the original, so the flag that would skip the
    // question stays off, also after the dialog is cancelled.
    EXPECT_FALSE(fx.active().lossy_overwrite_confirmed);
}

TEST(OpenSave, ASixChannelFileOpensAsStereoUnsavedAndSaveAsksForAPath) {
    Fixture fx;
    const fs::path wav = fx.file("six.wav");
    run("sox -n -r 48000 -c 6 -b 16 '" + wav.string() + "' synth 0.2 sine 440 2>/dev/null");
    fx.open(wav);
    ASSERT_EQ(fx.read().documents.size(), 1u);
    EXPECT_EQ(fx.active().history.audio_file()->audio->channel_count(), 2u);
    // The count is exact, so a notice shown twice fails as well.
    EXPECT_EQ(std::ranges::count(*fx.log, std::string("toast This file had more than two channels; "
                                                      "it opened as stereo. Save As keeps the "
                                                      "original.")),
              1);
    EXPECT_TRUE(fx.active().has_unsaved_changes());
    // Dropping the source format is what keeps a plain save from writing the stereo version over
    // the six channels; it asks for a path instead.
    EXPECT_EQ(fx.active().source_format.kind, SourceFormat::Kind::None);
    fx.save_active();
    EXPECT_EQ(fx.app.prompts().expect_save_path().request().suggested_name, "six.wav");
}

// The WAV file with a "cue " chunk of `count` points appended, all at frame 0.
void append_cue_points(const fs::path& path, std::uint32_t count) {
    std::string bytes = read_text(path);
    // Appends the lowest byte first, as RIFF requires: 20,007 is 0x4E27 and is written as 27 4E 00
    // 00.
    const auto le32 = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<char>(value >> (8 * i)));
        }
    };
    bytes += "cue ";
    // A chunk's size leaves out its own eight-byte header: 4 bytes for the count and 24 for each
    // point. For 20,007 points that is 480,172, an even number, so no padding byte is needed.
    le32(4 + 24 * count);
    le32(count);
    for (std::uint32_t id = 1; id <= count; ++id) {
        // Each point is six fields of four bytes: its id, its play order position, the chunk it
        // refers to, and three offsets, all zero here. The ids start at 1 and do not repeat.
        le32(id);
        le32(0);
        bytes += "data";
        le32(0);
        le32(0);
        le32(0);
    }
    // Bytes 4 to 7 hold the size of everything after the first eight bytes. Left at the old value,
    // they would place the new chunk outside the RIFF data, where a reader may never look.
    const auto riff = static_cast<std::uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i) {
        bytes[4 + static_cast<std::size_t>(i)] = static_cast<char>(riff >> (8 * i));
    }
    base::testing_support::write_text(path, bytes);
}

TEST(OpenSave, AWavWithMoreMarkersThanADocumentHoldsSaysSoAndSaveAsksForAPath) {
    Fixture fx;
    const fs::path wav = fx.file("cues.wav");
    run("sox -n -r 48000 -c 2 -b 16 '" + wav.string() + "' synth 0.2 sine 440 2>/dev/null");
    // Seven more than the 20,000 a document keeps, which gives the number in the message.
    append_cue_points(wav, 20007);
    fx.open(wav);
    ASSERT_EQ(fx.read().documents.size(), 1u);
    EXPECT_EQ(fx.active().history.audio_file()->markers->size(), 20000u);
    EXPECT_EQ(std::ranges::count(*fx.log,
                                 std::string("toast This file has more markers than can be "
                                             "opened; 7 of them were left out. Save As keeps the "
                                             "original.")),
              1);
    // As the document no longer holds all that the file does, the save must ask for a path and not
    // overwrite the original.
    EXPECT_EQ(fx.active().source_format.kind, SourceFormat::Kind::None);
    fx.save_active();
    EXPECT_EQ(fx.app.prompts().expect_save_path().request().suggested_name, "cues.wav");
}

TEST(OpenSave, AProjectKeepsWhatItHeldBesideTheDocumentWhenSavedAgain) {
    const base::testing_support::ScratchFolder scratch;
    const fs::path path = scratch.path() / "kept.zsound";
    {
        // The session starts with two tracks named from the front of this list; the editor adds
        // the third.
        const session::document::Document state(session::Session::with_track_count(
            48000, 2, {"Voice", "Music", "Sound effects", "Track {n}"}));
        // The package is built and written without the editor, so that it can carry an entry the
        // document knows nothing about.
        session::package::Package package = state.to_json(session::package::Manifest{});
        const std::string note = "made elsewhere";
        package.foreign["extras/notes.txt"] =
            std::vector<std::byte>(reinterpret_cast<const std::byte*>(note.data()),
                                   reinterpret_cast<const std::byte*>(note.data() + note.size()));
        ASSERT_TRUE(project::write_package(path, std::move(package), project::Backup::No));
    }
    {
        Fixture fx;
        fx.open(path);
        ASSERT_EQ(fx.read().documents.size(), 1u);
        fx.update([&](Editor& e, EditorContext&) {
            auto& doc = *e.active_document();
            auto state = doc.history.current_state();
            std::get<session::Session>(state.content)
                .add_track("Room", session::TrackKind::Ambience);
            // A real change to the document, so the save has to write new content around the kept
            // entry.
            ASSERT_TRUE(doc.commit("Add track", std::move(state), {}, fx.app.now()));
        });
        fx.save_active();
        EXPECT_TRUE(fx.logged("toast Saved as kept.zsound"));
    }
    const auto reopened = project::read_package(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(std::get<session::Session>(reopened->document.content).tracks->size(), 3u);
    ASSERT_EQ(reopened->package.foreign.count("extras/notes.txt"), 1u);
    // The length of "made elsewhere", 14 characters.
    EXPECT_EQ(reopened->package.foreign.at("extras/notes.txt").size(), 14u);
    // unzip tests the checksum of each entry, so the archive is also checked by a program other
    // than the project's own reader.
    EXPECT_EQ(std::system(("unzip -tq '" + path.string() + "' > /dev/null").c_str()), 0);
}

}  // namespace
}  // namespace sound_app::editor
