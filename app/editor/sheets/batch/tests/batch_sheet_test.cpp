// The batch sheet in a headless window, driven through the framework's
// input path, its prompt answered by the test.
#include "app/editor/sheets/batch/batch_sheet.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

#include "app/editor/core/audio_files.hpp"
#include "app/editor/core/file_kinds.hpp"
#include "app/editor/sheets/batch/batch_sheet_texts.hpp"
#include "app/editor/sheets/tests/sheet_fixture.hpp"
#include "base/tests/scratch_folder.hpp"
#include "framework/testing/test_app.hpp"

namespace sound_app::editor::sheets::batch {
namespace {

using base::testing_support::ScratchFolder;

// Gives a preset's position in the export list, the number its "batch-format" button carries, so a
// test can name a format by id whatever the order. An id that is not in the list yields the list's
// size, one past the last button.
std::uint64_t format_button(std::string_view id) {
    const auto presets = codec::ExportFormat::presets();
    return static_cast<std::uint64_t>(std::ranges::find(presets, id, &codec::ExportPreset::id) -
                                      presets.begin());
}

class BatchSheetTest : public testing::SheetTest {
protected:
    // Opens the sheet with callbacks into this fixture: one returns a copy of `favourites`, the
    // other records what OK hands on. Change `favourites` before calling this if a test needs
    // others.
    void open(Preferences preferences = {}) {
        // Tall enough for the whole sheet.
        window.resize({800, 1100});
        open_batch_sheet(
            preferences, window.window(), harness.app(), [this](fw::App&) { return favourites; },
            [this](fw::Window& w, fw::App& a, const BatchValues& values) {
                handed.push_back(values);
                // Counted inside the callback, so a test can tell whether the sheet had already
                // closed at the moment the values arrived. A count taken after settling could not
                // show that order.
                sheets_when_handed = sheets_open(w, a);
            });
        settle();
    }

    fw::testing::TestPrompts& prompts() {
        // The cast is unchecked: it holds because the harness runs its app on the test platform.
        return static_cast<fw::testing::TestPlatform&>(harness.app().platform()).services().prompts;
    }

    // Chooses `paths` in the "batch-add" prompt and lets the walk end.
    void add(std::vector<std::filesystem::path> paths) {
        click({"batch-add"});
        auto& prompt = prompts().expect_open_paths();
        // One prompt has to offer files and folders together and take several at once, as the
        // tests answer it with a mix of both.
        EXPECT_TRUE(prompt.request().files);
        EXPECT_TRUE(prompt.request().directories);
        EXPECT_TRUE(prompt.request().multiple);
        EXPECT_FALSE(prompt.request().label.has_value());
        prompt.choose(std::move(paths));
        settle();
    }

    // The tests compare backgrounds to find the selected button, so they depend on no particular
    // colour. Empty when the element sets no background.
    std::optional<fw::Hsla> fill(fw::ElementId id) {
        return window.find(std::move(id)).style().background;
    }

    // The sheet puts "None" at button 0, so `favourites[0]` is button 1 and `favourites[1]` is
    // button 2. The second has an empty chain.
    std::vector<Favourite> favourites{{.name = "Warm voice",
                                       .items = {{dsp::EffectKind::Amplify, {3.0F}, true}},
                                       .preset_id = std::nullopt},
                                      {.name = "Clean", .items = {}, .preset_id = std::nullopt}};
    std::vector<BatchValues> handed;
    // A count no test reaches by opening sheets; a later 0 therefore proves that the callback ran
    // and saw no sheet.
    std::size_t sheets_when_handed = 99;
    ScratchFolder folder;
};

TEST_F(BatchSheetTest, ANewSheetShowsItsDefaultsAndCannotStartEmpty) {
    open();
    const BatchSheetTexts& texts = BatchSheetTexts::current();
    EXPECT_EQ(window.find("sheet-title").text(), "Batch processing");
    EXPECT_EQ(window.find("batch-files").text(), "No files chosen yet.");
    EXPECT_EQ(window.find({fw::ElementId("batch-fav", 0)}).text(), "None");
    EXPECT_EQ(window.find({fw::ElementId("batch-fav", 1)}).text(), "Warm voice");
    // "None" is the highlighted one: it differs from button 1, while buttons 1 and 2 look alike.
    EXPECT_NE(fill({fw::ElementId("batch-fav", 0)}), fill({fw::ElementId("batch-fav", 1)}));
    EXPECT_EQ(fill({fw::ElementId("batch-fav", 1)}), fill({fw::ElementId("batch-fav", 2)}));
    EXPECT_EQ(window.find({fw::ElementId("batch-format", format_button("wav24"))}).text(),
              "WAV 24 bit");
    EXPECT_NE(fill({fw::ElementId("batch-format", format_button("wav24"))}),
              fill({fw::ElementId("batch-format", format_button("wav16"))}));
    ASSERT_TRUE(window.find("batch-name").a11y().has_value());
    EXPECT_EQ(window.find("batch-name").a11y()->value_text, "_final");
    EXPECT_EQ(window.find({"batch-loudness", 2}).text(), "Podcast (Apple, Spotify): -16 LUFS");
    EXPECT_EQ(window.find("sheet-ok").text(), texts.start);

    // With no files OK does nothing: the sheet stays open and the callback is not run.
    click({"sheet-ok"});
    EXPECT_EQ(sheets_open(), 1u);
    EXPECT_TRUE(handed.empty());
}

// Covers what a chosen folder contributes, what is filtered out, and how the list is cut. Text
// files, the README and the hidden .wav drop out; the nested file counts.
TEST_F(BatchSheetTest, ChosenFoldersGiveTheirAudioFilesAndTheListShowsTwelve) {
    std::filesystem::create_directories(folder / "music" / "inner");
    for (int i = 0; i < 11; ++i) {
        std::ofstream(folder / "music" / ("song" + std::to_string(i) + ".flac")).close();
    }
    std::ofstream(folder / "music" / "inner" / "deep.wav").close();
    std::ofstream(folder / "music" / "notes.txt").close();
    std::ofstream(folder / "music" / ".hidden.wav").close();
    std::ofstream(folder / "Voice.MP3").close();
    std::ofstream(folder / "Notes.txt").close();
    std::ofstream(folder / "README").close();
    open();
    add({folder / "music", folder / "Voice.MP3", folder / "Notes.txt", folder / "README",
         folder / "gone.wav"});
    // Eleven songs and the one inside, the MP3, and the deleted path, which
    // stays as chosen and has an accepted extension.
    ASSERT_EQ(window.find("batch-files").children().size(), 13u);
    // By path, music/inner/deep.wav comes before music/song0.flac, so the nested file takes the
    // first row.
    EXPECT_EQ(window.find({fw::ElementId("batch-file", 0)}).text(), "deep.wav");
    // There are 11 + 1 + 1 + 1 = 14 files. Rows 0 to 11 show twelve of them and the thirteenth
    // child is the line for the other 14 - 12 = 2.
    EXPECT_FALSE(window.try_find({fw::ElementId("batch-file", 12)}));
    EXPECT_EQ(window.find("batch-files").children().back().text(), "and 2 more");

    // A path that is already in the list is not added again, so the total stays at 14.
    add({folder / "Voice.MP3"});
    EXPECT_EQ(window.find("batch-files").children().back().text(), "and 2 more");
    // A cancelled prompt leaves the earlier choice as it was.
    click({"batch-add"});
    prompts().expect_open_paths().cancel();
    settle();
    EXPECT_EQ(window.find("batch-files").children().back().text(), "and 2 more");
}

// Changes each setting from its default and checks that the values arrive once, after the sheet
// has closed and the focus is back on what held it before.
TEST_F(BatchSheetTest, OkHandsOnWhatWasChosenAfterClosing) {
    std::ofstream(folder / "a.wav").close();
    open();
    add({folder / "a.wav"});
    click({fw::ElementId("batch-fav", 1)});
    click({fw::ElementId("batch-format", format_button("flac24"))});
    click({"batch-loudness", 0});
    click({"batch-name"});
    EXPECT_TRUE(window.find("batch-name").focused());
    // The field starts with "_final"; selecting it and deleting leaves just the typed text in the
    // result.
    window.key("ctrl-a");
    window.key("backspace");
    // The slash, the colon and the single backslash each become an underscore. That gives
    // "take_2_fi_nal", 13 characters, so 64 - 13 = 51 of the 70 x's remain under the limit.
    window.type_text("take/2:fi\\nal" + std::string(70, 'x'));
    window.draw();
    click({"sheet-ok"});
    settle();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(sheets_when_handed, 0u);
    EXPECT_TRUE(focus_back());
    const BatchValues& values = handed[0];
    EXPECT_EQ(values.files, (std::vector<std::filesystem::path>{folder / "a.wav"}));
    // Button 1 stands for the first favourite, as button 0 is "None".
    EXPECT_EQ(values.chain, favourites[0].items);
    EXPECT_EQ(values.format, codec::ExportFormat::flac(24));
    EXPECT_FALSE(values.loudness.has_value());
    EXPECT_EQ(values.name_template, "take_2_fi_nal" + std::string(51, 'x'));
}

// The loudness stored in the preferences selects the sheet's first choice, here -24 with a ceiling
// of -2. The other settings are left alone, so their defaults are checked on the way.
TEST_F(BatchSheetTest, LoudnessSegmentsGiveTheirTargets) {
    std::ofstream(folder / "a.wav").close();
    Preferences preferences;
    preferences.loudness = LoudnessPreset::BroadcastUs;
    open(preferences);
    add({folder / "a.wav"});
    click({"sheet-ok"});
    settle();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].loudness, (session::LoudnessTarget{-24.0, -2.0}));
    EXPECT_EQ(handed[0].format, codec::ExportFormat::wav(codec::PcmFormat::I24));
    EXPECT_EQ(handed[0].name_template, "_final");
    EXPECT_TRUE(handed[0].chain.empty());
    // The mapping from segment number to target is also checked directly, without a sheet. The
    // number for no loudness gives an empty optional, not a target of zero.
    EXPECT_EQ(loudness_of(4), (session::LoudnessTarget{-19.0, -3.0}));
    EXPECT_EQ(loudness_of(NO_LOUDNESS), std::nullopt);
}

// Both ways out must close the sheet, return the focus and leave the callback unrun. The same
// window is used for both passes, so the second also shows that a sheet can be opened again.
TEST_F(BatchSheetTest, CancelAndEscapeCloseHandNothingAndGiveTheFocusBack) {
    for (const char* way : {"cancel", "escape"}) {
        open();
        // A choice is made first so that closing has something to discard.
        click({fw::ElementId("batch-fav", 2)});
        if (std::string_view(way) == "cancel") {
            click({"sheet-cancel"});
        } else {
            window.key("escape");
            window.draw();
        }
        EXPECT_EQ(sheets_open(), 0u) << way;
        EXPECT_TRUE(focus_back()) << way;
    }
    EXPECT_TRUE(handed.empty());
    // A new sheet starts from the defaults again.
    open();
    EXPECT_NE(fill({fw::ElementId("batch-fav", 0)}), fill({fw::ElementId("batch-fav", 2)}));
}

TEST_F(BatchSheetTest, TheFocusStaysInsideTheSheet) {
    open();
    // The second check in the loop rules out that the focus has left the page under the sheet
    // simply because nothing holds it any more.
    for (int i = 0; i < 30; ++i) {
        window.key("tab");
        window.draw();
        EXPECT_FALSE(focus_back()) << i;
        EXPECT_TRUE(window.focused().has_value()) << i;
    }
}

// The prompt can outlive the sheet that asked. Its answer then arrives with no sheet to receive
// it, and must neither open one nor hand anything on.
TEST_F(BatchSheetTest, PromptAnswersAfterTheSheetClosedChangeNothing) {
    open();
    click({"batch-add"});
    auto& prompt = prompts().expect_open_paths();
    click({"sheet-cancel"});
    std::ofstream(folder / "a.wav").close();
    prompt.choose({folder / "a.wav"});
    // Gives work started by the late answer the chance to run before the checks.
    settle();
    EXPECT_EQ(sheets_open(), 0u);
    EXPECT_TRUE(handed.empty());
}

// Checks the name rules without a window. Just the last extension counts, in upper or lower case:
// "x.tar.gz" is judged by "gz", and ".wav" is a name with no extension.
TEST(BatchSheetRules, AcceptedNamesAndTemplates) {
    const struct {
        const char* path;
        bool accepted;
    } cases[] = {{"/a/Voice.MP3", true},  {"/a/x.wave", true},   {"/a/x.webm", true},
                 {"/a/Notes.txt", false}, {"/a/README", false},  {"/a/.wav", false},
                 {"/a/end.", false},      {"/a/x.tar.gz", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(batch_accepts(c.path), c.accepted) << c.path;
    }
    // Every audio extension the editor opens, in capitals; not a project.
    for (const std::string_view extension : open_extensions()) {
        std::string name = "/a/take.";
        for (const char c : extension) {
            // `toupper` is defined for values of unsigned char and EOF, hence the cast before the
            // call.
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // "zsound" is the one extension the editor opens that a batch does not take.
        EXPECT_EQ(batch_accepts(name), extension != "zsound") << name;
    }
    EXPECT_EQ(batch_template("take/2:final"), "take_2_final");
    EXPECT_EQ(batch_template(std::string(70, 'a')), std::string(64, 'a'));
    // The limit counts characters, not bytes: 63 letters and the "ä" make 64 characters, though 65
    // bytes in UTF-8. The "ö" is cut and no character is split.
    EXPECT_EQ(batch_template(std::string(63, 'a') + "äö"), std::string(63, 'a') + "ä");
}

// File names are taken literally, whatever shell syntax they contain, and a link found inside a
// chosen folder is not walked into.
TEST(BatchSheetRules, ChosenNamesAreOnlyNamesAndLinksInsideAreNotFollowed) {
    ScratchFolder outside;
    ScratchFolder chosen;
    std::ofstream(outside / "secret.wav").close();
    // The link leads to a folder that does hold a .wav, so following it would show up as an extra
    // path in the result.
    std::filesystem::create_directory_symlink(outside.path(), chosen / "link");
    std::ofstream(chosen / "$(touch pwned).wav").close();
    std::ofstream(chosen / "`touch pwned`.flac").close();
    // The second path does not exist and stays as chosen. Its "~" is an ordinary folder name and
    // is not replaced by the home folder.
    const auto found = expand_chosen_paths({chosen.path(), chosen / "~" / "x.wav"});
    EXPECT_EQ(found, (std::vector<std::filesystem::path>{chosen / "$(touch pwned).wav",
                                                         chosen / "`touch pwned`.flac",
                                                         chosen / "~" / "x.wav"}));
    // The relative path looks in the directory the test runs in, the next check in the chosen
    // folder: the two places where a command run from a name could have left its file.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(chosen / "pwned"));
}

// Compares the placeholders of the other languages' texts with the English ones. An empty list
// means that they agree; a failure prints the language's number.
TEST(BatchSheetRules, EveryLanguageKeepsThePlaceholders) {
    const auto english = batch_sheet_texts(i18n::Language::English);
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        EXPECT_EQ(ui::texts::placeholder_faults("batch sheet", english,
                                                batch_sheet_texts(static_cast<i18n::Language>(l))),
                  std::vector<std::string>{})
            << l;
    }
}

}  // namespace
}  // namespace sound_app::editor::sheets::batch
