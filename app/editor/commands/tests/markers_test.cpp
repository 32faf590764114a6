/*
 * Runs the marker commands on a document opened in a fixture and checks the marker list, the undo
 * steps and the logged toasts they leave. A test seeds markers through set_markers where it needs
 * them, calls the command inside an update, and reads the list back with markers_of. Seeding
 * commits a step of its own, so a test that compares step counts takes its base count after it.
 * The export and import tests pass through real files in a scratch folder. Commands that ask for a
 * path finish only once the prompt is answered and the app has run until parked.
 */
#include "app/editor/commands/markers.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/editor/commands/sheet_results.hpp"
#include "app/editor/commands/tests/command_fixture.hpp"
#include "app/editor/core/tests/session_fixture.hpp"
#include "base/tests/scratch_folder.hpp"

namespace sound_app::editor::commands {
namespace {

using testing::CommandFixture;
using testing::counting;
using testing::range;

// Copies the markers out of their shared pointers, so a list can be compared by value and kept
// while later commands change the document. A session and an audio file hold their markers in
// different places, so the kind has to be asked before either one is read.
std::vector<session::Marker> markers_of(const CommandFixture& fixture) {
    const OpenDocument& document = fixture.document();
    const auto& list = document.history.is_session() ? document.history.session()->markers.get()
                                                     : document.history.audio_file()->markers.get();
    std::vector<session::Marker> result;
    for (const auto& marker : list) {
        result.push_back(*marker);
    }
    return result;
}

// Works only on an audio file: std::get throws on a document that holds a session. The list goes
// in through the history like an edit, which adds one undo step labelled "setup".
void set_markers(CommandFixture& fixture, std::vector<session::Marker> markers) {
    fixture.update([&](Editor& editor, EditorContext& cx) {
        OpenDocument& document = *editor.active_document();
        // Works on a local state and hands it over whole. The selection is passed back as it was,
        // so seeding doesn't move the cursor.
        session::document::Document state = document.history.current_state();
        std::get<session::document::File>(state.content).markers =
            session::into_shared(std::move(markers));
        // A failed ASSERT returns from this lambda only; the log is still cleared and the calling
        // test goes on.
        ASSERT_TRUE(document.commit("setup", std::move(state), document.selection,
                                    editor.services.clock->now()));
        (void)cx;
    });
    // Drops what the setup logged, so that later toast checks see only lines of the command under
    // test.
    fixture.log->clear();
}

// Binary mode keeps the bytes as they were written. A file that can't be opened gives an empty
// string, not an error.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A selection and the marker it should give. A cursor is a selection whose ends are equal, so
// range(5000, 5000) has to give length 0.
struct AddCase {
    const char* name;
    Selection selection;
    std::uint64_t start;
    std::uint64_t length;
};

TEST(AddMarker, SpansTheSelectionOrMarksTheCursor) {
    const AddCase cases[] = {
        {"selection", range(1000, 5000), 1000, 4000},
        {"cursor", range(5000, 5000), 5000, 0},
    };
    for (const AddCase& c : cases) {
        // A new fixture for each case: with the marker of the case before still there, neither the
        // name "Marker 1" nor the step count would hold.
        CommandFixture fixture;
        fixture.open_file(counting(1, 10000));
        fixture.select(c.selection);
        fixture.update([](Editor& editor, EditorContext& cx) { add_marker(editor, cx); });
        const auto markers = markers_of(fixture);
        ASSERT_EQ(markers.size(), 1u) << c.name;
        EXPECT_EQ(markers[0].start, c.start) << c.name;
        EXPECT_EQ(markers[0].length, c.length) << c.name;
        EXPECT_EQ(markers[0].name, "Marker 1") << c.name;
        EXPECT_EQ(fixture.history().current_step().label.text(), "Marker") << c.name;
        // The opened file is the first step and the added marker the second.
        EXPECT_EQ(fixture.steps(), 2u) << c.name;
    }
}

TEST(AddMarker, TakesTheFirstFreeNumberAndComesAfterMarkersOfItsStart) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 10000));
    // The new name is expected to be "Marker 4", so the unused number 2 between the two numbered
    // markers is not filled. A marker with another name, here "x", stays as it is.
    set_markers(fixture, {{"Marker 1", 100, 0, ""}, {"Marker 3", 200, 0, ""}, {"x", 900, 0, ""}});
    fixture.select(range(200, 200));
    fixture.update([](Editor& editor, EditorContext& cx) { add_marker(editor, cx); });
    const auto markers = markers_of(fixture);
    ASSERT_EQ(markers.size(), 4u);
    // The new marker shares start 200 with "Marker 3" and goes in behind it, but before "x" at
    // 900. That puts it at index 2 and moves "x" to index 3.
    EXPECT_EQ(markers[1].name, "Marker 3");
    EXPECT_EQ(markers[2].name, "Marker 4");
    EXPECT_EQ(markers[2].start, 200u);
    EXPECT_EQ(markers[3].name, "x");
}

TEST(AddMarker, ASessionMarksThePlayheadWithoutLength) {
    CommandFixture fixture;
    fixture.open_session(editor::testing::session_of({{{.start = 0, .length = 48000}}}));
    // This selection must have no effect: in a session the start comes from the playhead at 4800,
    // not from 10, and the 890 selected frames give no length.
    fixture.select(range(10, 900));
    fixture.set_playhead(4800);
    fixture.update([](Editor& editor, EditorContext& cx) { add_marker(editor, cx); });
    const auto markers = markers_of(fixture);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].start, 4800u);
    EXPECT_EQ(markers[0].length, 0u);
}

TEST(DeleteMarker, RemovesTheRowsMarkerAndNothingPastTheEnd) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 1000));
    set_markers(fixture, {{"a", 1, 0, ""}, {"b", 2, 0, ""}});
    const std::size_t steps = fixture.steps();
    // Two markers have the indexes 0 and 1, so 2 is the first index past the end. It must not even
    // leave an empty undo step.
    fixture.update([](Editor& editor, EditorContext& cx) { delete_marker(editor, cx, 2); });
    EXPECT_EQ(fixture.steps(), steps);
    fixture.update([](Editor& editor, EditorContext& cx) { delete_marker(editor, cx, 0); });
    // Index 0 was "a", so "b" is what remains, with its start unchanged.
    ASSERT_EQ(markers_of(fixture), (std::vector<session::Marker>{{"b", 2, 0, ""}}));
    EXPECT_EQ(fixture.history().current_step().label.text(), "Delete marker");
}

TEST(RenameMarker, NamesTheMarkerAtTheIndexAsOneStepAndLeavesTheRestAlone) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 1000));
    set_markers(fixture, {{"a", 1, 0, ""}, {"b", 2, 5, "note"}});
    const std::size_t steps = fixture.steps();
    // Three renames that must leave no step: an index past the end, an empty name, and the name
    // that marker 1 already has.
    for (const auto& [index, name] :
         {std::pair<std::size_t, std::string>{2, "past the end"}, {1, ""}, {1, "b"}}) {
        fixture.update([&](Editor& editor, EditorContext& cx) {
            apply_name(editor, cx, RenameTarget::Marker, index, name);
        });
        EXPECT_EQ(fixture.steps(), steps) << index << " " << name;
    }
    fixture.update([](Editor& editor, EditorContext& cx) {
        apply_name(editor, cx, RenameTarget::Marker, 1, "Chorus");
    });
    // Only the name may change. Start 2, length 5 and the note are checked along with it, as is
    // the marker next to it.
    EXPECT_EQ(markers_of(fixture),
              (std::vector<session::Marker>{{"a", 1, 0, ""}, {"Chorus", 2, 5, "note"}}));
    EXPECT_EQ(fixture.steps(), steps + 1);
    EXPECT_EQ(fixture.history().current_step().label.text(), "Rename");
}

TEST(JumpToMarker, SelectsTheSpanMovesThePlayheadAndScrollsItIntoView) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 100000));
    fixture.update([](Editor& editor, EditorContext&) {
        // 100 pixels at 100 frames each show frames 0 to 10000 from scroll 0. The marker at 50000
        // lies outside that, so the jump has to scroll.
        DocumentView& view = editor.active_document()->view;
        view.view_width = 100.0f;
        view.frames_per_pixel = 100.0;  // 10000 frames visible
        view.scroll = 0.0;
    });
    fixture.update([](Editor& editor, EditorContext& cx) {
        jump_to_marker(editor, cx, {.index = 0, .start = 50000, .end = 52000});
    });
    EXPECT_EQ(fixture.document().selection.start, 50000u);
    EXPECT_EQ(fixture.document().selection.end, 52000u);
    EXPECT_EQ(fixture.read().player.playhead, 50000u);
    // The scroll ends 1000 frames before the playhead at 50000, which leaves a tenth of the
    // visible 10000 frames to its left.
    EXPECT_DOUBLE_EQ(fixture.document().view.scroll, 49000.0);
}

TEST(MarkerList, ExportedAndImportedBackIdentical) {
    base::testing_support::ScratchFolder folder;
    // The second name holds a tab, the character that parts the columns of the list, to show that
    // it can't break its row in two.
    const std::vector<session::Marker> written = {
        {"Intro", 0, 48000, "first words"},
        {"with\ttab", 72000, 0, ""},
        {"Outro", 96000, 24000, "the note"},
    };
    const auto path = folder.path() / "file markers.txt";
    {
        // This fixture ends with its block, so the markers found later can only have come from the
        // written file.
        CommandFixture fixture;
        fixture.open_file(counting(1, 144000));
        set_markers(fixture, written);
        const auto exported = marker_export(fixture.read());
        ASSERT_TRUE(exported);
        EXPECT_EQ(exported->suggested_name, path.filename());
        fixture.update([&](Editor& editor, EditorContext& cx) {
            write_marker_file(editor, cx, path, exported->text);
        });
        EXPECT_TRUE(fixture.toasted("Saved as file markers.txt"));
        EXPECT_EQ(read_file(path).substr(0, 5), "Name\t");
    }
    // As long as the first file, so that no marker starts past the end and gets left out of the
    // import.
    CommandFixture other;
    other.open_file(counting(1, 144000));
    other.update([&](Editor& editor, EditorContext& cx) { import_markers_from(editor, cx, path); });
    auto expected = written;
    // The one difference after the round trip: the tab inside the name comes back as a space.
    expected[1].name = "with tab";
    EXPECT_EQ(markers_of(other), expected);
    EXPECT_EQ(other.history().current_step().label.text(), "Import markers");
    EXPECT_TRUE(other.toasted("3 markers added."));
}

TEST(MarkerList, AnUnsavedFilesListIsSuggestedInTheDocumentsFolder) {
    base::testing_support::ScratchFolder folder;
    CommandFixture fixture;
    std::filesystem::create_directories(folder.path() / "docs");
    // The documents folder is read from this setting in the config folder. The stream is a
    // temporary, closed at the end of the statement, so the line is on disk before the export
    // looks for it.
    std::ofstream(fixture.config_path() / "user-dirs.dirs")
        << "XDG_DOCUMENTS_DIR=\"" << (folder.path() / "docs").string() << "\"\n";
    // An empty list exports nothing, and no marker is added later in this test, so the one to
    // export has to come from this call.
    fixture.open_file(counting(1, 48000), 48000, {1000});
    const auto exported = marker_export(fixture.read());
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->suggested_folder, folder.path() / "docs");
}

// The text of a list and what its import should leave: the number of markers, and the one toast
// line in the log or none.
struct ImportCase {
    const char* name;
    const char* text;
    std::size_t added;  // markers in the file afterwards
    const char* shown;  // the toast, or "" for none
};

// Traced against the one second: 0:00.5 is frame 24000; 0:00:01.000 is frame 48000, equal to the
// length, and still kept; 0:00:02.000 is frame 96000 and is dropped without a toast. A row that
// can't be read refuses the whole list, so the good row "a" before it isn't added either.
TEST(MarkerList, ImportsWhatTheFileHoldsAndRefusesADamagedList) {
    // The file is 48000 frames at 48 kHz: one second.
    const ImportCase cases[] = {
        {"comma line", "Chorus,0:00.5\n", 1, "toast 1 markers added."},
        {"header only", "Name\tStart\tDuration\tTime Format\tType\tDescription\n", 0, ""},
        {"after the end", "late\t0:00:02.000\n", 0, ""},
        {"at the end", "end\t0:00:01.000\n", 1, "toast 1 markers added."},
        {"bad start", "a\t0:00:00.100\nb\tsoon\n", 0,
         "sticky toast The markers could not be read."},
        {"one field", "a\t0:00:00.100\nb\n", 0, "sticky toast The markers could not be read."},
    };
    for (const ImportCase& c : cases) {
        base::testing_support::ScratchFolder folder;
        const auto path = folder.path() / "list.txt";
        std::ofstream(path, std::ios::binary) << c.text;
        CommandFixture fixture;
        fixture.open_file(counting(1, 48000));
        const std::size_t steps = fixture.steps();
        fixture.update(
            [&](Editor& editor, EditorContext& cx) { import_markers_from(editor, cx, path); });
        EXPECT_EQ(markers_of(fixture).size(), c.added) << c.name;
        // An import that adds nothing must leave the history alone, whether the list was empty,
        // out of range or refused.
        EXPECT_EQ(fixture.steps(), steps + (c.added > 0 ? 1 : 0)) << c.name;
        std::vector<std::string> toasts;
        for (const auto& line : *fixture.log) {
            // Looks for the word anywhere in the line, so plain and sticky toasts are both
            // collected and one toast too many fails the comparison.
            if (line.find("toast ") != std::string::npos) {
                toasts.push_back(line);
            }
        }
        EXPECT_EQ(toasts, std::string(c.shown).empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{c.shown})
            << c.name;
    }
}

TEST(MarkerList, ASessionKeepsAMarkerPastItsClips) {
    base::testing_support::ScratchFolder folder;
    const auto path = folder.path() / "list.txt";
    std::ofstream(path, std::ios::binary) << "late\t1:00:00.000\n";
    CommandFixture fixture;
    fixture.open_session(editor::testing::session_of({{{.start = 0, .length = 48000}}}));
    fixture.update(
        [&](Editor& editor, EditorContext& cx) { import_markers_from(editor, cx, path); });
    ASSERT_EQ(markers_of(fixture).size(), 1u);
    // One hour at 48 kHz is frame 172800000, far past the clip that ends at 48000. An audio file
    // would drop such a marker, but a session keeps it.
    EXPECT_EQ(markers_of(fixture)[0].start, 3600u * 48000u);
}

TEST(MarkerList, AnEmptyListExportsNothing) {
    CommandFixture fixture;
    fixture.open_file(counting(1, 100));
    EXPECT_FALSE(marker_export(fixture.read()));
}

TEST(MarkerList, AWriteThatCannotReplaceLeavesTheTargetAsItWas) {
    base::testing_support::ScratchFolder folder;
    const auto read_only = folder.path() / "kept.txt";
    std::ofstream(read_only, std::ios::binary) << "old";
    ::chmod(read_only.c_str(), 0444);
    CommandFixture fixture;
    fixture.open_file(counting(1, 100));
    // Two targets that can't be replaced: a file without write permission, and a path that is a
    // folder.
    fixture.update([&](Editor& editor, EditorContext& cx) {
        write_marker_file(editor, cx, read_only, "new");
        write_marker_file(editor, cx, folder.path(), "new");
    });
    EXPECT_EQ(read_file(read_only), "old");
    // File permissions don't hold root back, so this exact wording is expected only when the test
    // runs as another user.
    if (::geteuid() != 0) {
        EXPECT_NE(
            std::ranges::find(*fixture.log, "sticky toast Saving failed: the file is read-only"),
            fixture.log->end());
    }
    std::size_t failures = 0;
    for (const auto& line : *fixture.log) {
        // Counts by the prefix, since the reason after the colon may differ between the two
        // targets.
        failures += line.starts_with("sticky toast Saving failed: ") ? 1 : 0;
    }
    EXPECT_EQ(failures, 2u);
    // The folder must still be a folder and not have been replaced by a file of that name.
    EXPECT_TRUE(std::filesystem::is_directory(folder.path()));
    ::chmod(read_only.c_str(), 0644);
}

TEST(MarkerList, TheActionsAskForTheFileAndACancelChangesNothing) {
    base::testing_support::ScratchFolder folder;
    CommandFixture fixture;
    fixture.open_file(counting(1, 48000));
    set_markers(fixture, {{"a", 4800, 0, "note"}});
    fixture.update([](Editor& editor, EditorContext& cx) { on_export_markers(editor, cx); });
    auto& save = fixture.app.prompts().expect_save_path();
    EXPECT_EQ(save.request().suggested_name, "file markers.txt");
    save.choose(folder.path() / "out.txt");
    // Choosing a path only answers the prompt. The command goes on when the app runs, so the toast
    // can't be checked before this.
    fixture.app.run_until_parked();
    EXPECT_TRUE(fixture.toasted("Saved as out.txt"));

    fixture.update([](Editor& editor, EditorContext& cx) { on_import_markers(editor, cx); });
    // A cancelled prompt has to end the command without an import; the list still holds its single
    // marker.
    fixture.app.prompts().expect_open_paths().cancel();
    fixture.app.run_until_parked();
    EXPECT_EQ(markers_of(fixture).size(), 1u);
    fixture.update([](Editor& editor, EditorContext& cx) { on_import_markers(editor, cx); });
    fixture.app.prompts().expect_open_paths().choose({folder.path() / "out.txt"});
    fixture.app.run_until_parked();
    // An import adds to the list and doesn't look for duplicates: the same marker now stands there
    // twice, with its note.
    EXPECT_EQ(markers_of(fixture),
              (std::vector<session::Marker>{{"a", 4800, 0, "note"}, {"a", 4800, 0, "note"}}));
}

TEST(MarkerTexts, EveryLanguageKeepsThePlaceholdersOfTheEnglish) {
    const auto english = marker_texts(i18n::Language::English);
    // The cast relies on the languages being numbered from 0 without gaps. English is compared
    // with itself too, and a failure prints the number of the language.
    for (std::size_t l = 0; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto other = marker_texts(static_cast<i18n::Language>(l));
        EXPECT_EQ(ui::texts::placeholder_faults("markers", english, other),
                  std::vector<std::string>{})
            << l;
    }
}

}  // namespace
}  // namespace sound_app::editor::commands
