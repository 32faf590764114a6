// The export sheet in a headless window, driven through the framework's
// input path.
#include <gtest/gtest.h>

#include <vector>

#include "app/editor/sheets/export_sheet.hpp"
#include "app/editor/sheets/export_sheet_texts.hpp"
#include "app/editor/sheets/tests/sheet_fixture.hpp"

namespace sound_app::editor::sheets {
namespace {

// The main window is 900 px tall; the sheet with thirteen formats needs it.
class ExportSheetTest : public testing::SheetTest {
protected:
    ExportSheetTest() : SheetTest(900) {}

    // `mp3` goes into a member instead of being captured, so a test can change the answer while
    // the sheet is open: the presets callback reads `mp3_found` each time it is called. `handed`
    // is not cleared, so it collects the values of all openings in a test.
    void open(ExportStart start, bool mp3 = false) {
        mp3_found = mp3;
        open_export_sheet(
            std::move(start), window.window(), harness.app(),
            [this](fw::Window& w, fw::App& a, const ExportValues& values) {
                handed.push_back(values);
                // Counted inside the command itself; 0 shows that the sheet had already closed
                // when the command ran.
                sheets_when_handed = sheets_open(w, a);
            },
            [this] { return codec::ExportFormat::presets(mp3_found); });
        settle();
    }

    static ExportStart session_start() {
        return ExportStart{
            .is_session = true, .loudness = 1, .tags = {"Show", "Ana", "Alb", "Note"}};
    }

    // Looks for a row for each preset in presets(mp3) and returns the ids found, so the result has
    // the full count only if no expected row is missing.
    std::vector<std::string> row_ids(bool mp3) {
        std::vector<std::string> shown;
        for (const auto& preset : codec::ExportFormat::presets(mp3)) {
            if (window.try_find({format_row_id(preset.id)})) {
                shown.emplace_back(preset.id);
            }
        }
        return shown;
    }
    std::optional<std::string> chosen_format() {
        std::optional<std::string> found;
        // Goes through the full list, MP3 presets included, whatever `mp3_found` says, so a chosen
        // MP3 row is found too. Presets without a row are skipped before their access node is
        // asked for. The result is empty when no row is selected.
        for (const auto& preset : codec::ExportFormat::presets(true)) {
            if (window.try_find({format_row_id(preset.id)}) &&
                ui::testing::access_node(window, {format_row_id(preset.id)})
                    .a11y.selected.value_or(false)) {
                found = std::string(preset.id);
            }
        }
        return found;
    }
    // Returns the segment's position, not the loudness code: code 1 comes back as 2. The sheet
    // must be open, since the nodes are fetched without a check that they exist.
    std::optional<std::size_t> chosen_loudness() {
        for (std::uint64_t i = 0; i < 6; ++i) {
            if (ui::testing::access_node(window, {"export-loudness", i})
                    .a11y.selected.value_or(false)) {
                return i;
            }
        }
        return std::nullopt;
    }

    bool mp3_found = false;
    std::vector<ExportValues> handed;
    // No test expects 99, so reading 0 proves that the command has run.
    std::size_t sheets_when_handed = 99;
};

TEST_F(ExportSheetTest, TheFormatListFollowsTheMp3Library) {
    open(session_start(), false);
    EXPECT_EQ(row_ids(false).size(), 10u);
    EXPECT_TRUE(window.try_find({"export-lame-note"}));
    EXPECT_EQ(chosen_format(), "wav24");
    // The first sheet is closed before the second opens, so the lookups that follow see one sheet
    // only. With the library the list grows from 10 to 13 rows and the starting choice moves from
    // "wav24" to "mp3192".
    click({"sheet-cancel"});
    open(session_start(), true);
    EXPECT_EQ(row_ids(true).size(), 13u);
    EXPECT_FALSE(window.try_find({"export-lame-note"}));
    EXPECT_EQ(chosen_format(), "mp3192");
}

TEST_F(ExportSheetTest, TheTypedAndPickedValuesReachTheCommand) {
    open(session_start(), true);
    EXPECT_EQ(window.find("sheet-title").text(), "Export");
    EXPECT_EQ(chosen_loudness(), 2u);
    // The title holds the focus from the opening; Tab moves to the artist.
    EXPECT_TRUE(window.find("export-title").focused());
    replace_text("Épisode 3 / final");
    window.key("tab");
    // Emptying the artist must hand on an empty text, not fall back to the "Ana" the sheet opened
    // with. Album and comment are left alone and must arrive unchanged.
    replace_text("");
    click({format_row_id("flac24")});
    EXPECT_EQ(chosen_format(), "flac24");
    // Segment 3 stands for loudness code 2, the value expected below.
    click({"export-loudness", 3});
    click({"export-stems"});
    click({"export-chapters"});
    click({"sheet-ok"});
    EXPECT_EQ(sheets_open(), 0u);
    ASSERT_EQ(handed.size(), 1u);
    const ExportValues& values = handed[0];
    EXPECT_EQ(values.format, codec::ExportFormat::flac(24));
    EXPECT_EQ(values.loudness, 2);
    EXPECT_TRUE(values.each_track);
    EXPECT_FALSE(values.markers_file);
    EXPECT_TRUE(values.chapters);
    EXPECT_EQ(values.tags.title, "Épisode 3 / final");
    EXPECT_EQ(values.tags.artist, "");
    EXPECT_EQ(values.tags.album, "Alb");
    EXPECT_EQ(values.tags.comment, "Note");
    EXPECT_EQ(sheets_when_handed, 0u);
    EXPECT_TRUE(focus_back());
}

TEST_F(ExportSheetTest, AFileHasNoStemsAndKeepsItsLoudnessAsIs) {
    // Opened without MP3, so the format left untouched is the 24-bit WAV checked after confirming.
    open(ExportStart{.is_session = false, .loudness = 255, .tags = {"Interview", "", "", ""}});
    EXPECT_FALSE(window.try_find({"export-stems"}));
    EXPECT_EQ(chosen_loudness(), 0u);
    click({"export-markers"});
    click({"sheet-ok"});
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].format, codec::ExportFormat::wav(codec::PcmFormat::I24));
    EXPECT_EQ(handed[0].loudness, 255);
    EXPECT_TRUE(handed[0].markers_file);
    EXPECT_EQ(handed[0].tags.title, "Interview");
}

TEST_F(ExportSheetTest, CancelEscapeAndTabKeepTheChoicesInTheSheet) {
    for (const bool escape : {false, true}) {
        open(session_start(), true);
        click({format_row_id("opus96")});
        click({"export-stems"});
        for (int i = 0; i < 8; ++i) {
            // Every third press, starting with the first, goes backwards: three shift-tabs and
            // five tabs in all. The focus is therefore tested in both directions, and after each
            // press.
            window.key(i % 3 == 0 ? "shift-tab" : "tab");
            window.draw();
            EXPECT_FALSE(focus_back()) << "after " << i << " tabs";
        }
        if (escape) {
            window.key("escape");
            window.draw();
        } else {
            click({"sheet-cancel"});
        }
        EXPECT_EQ(sheets_open(), 0u);
        EXPECT_TRUE(focus_back());
    }
    EXPECT_TRUE(handed.empty());
    // A third opening shows that neither "opus96" nor anything else picked before a cancel or an
    // escape is remembered.
    open(session_start(), true);
    EXPECT_EQ(chosen_format(), "mp3192");
}

TEST_F(ExportSheetTest, APresetGoneAtConfirmKeepsTheSheetOpen) {
    open(session_start(), true);
    mp3_found = false;  // the library went while "mp3192" was chosen
    // Confirming asks for the presets again and no longer finds the chosen id. No format can be
    // handed on, so the sheet stays open with no row selected and the user can pick another.
    click({"sheet-ok"});
    EXPECT_EQ(sheets_open(), 1u);
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(chosen_format(), std::nullopt);
}

TEST(ExportSheetLoudness, SegmentsAndCodes) {
    const struct {
        std::size_t segment;
        std::uint8_t code;
    } rows[] = {{0, 255}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}};
    // The two functions must undo each other. Segment 0 pairs with the special code 255; each
    // later segment pairs with the code one below it, so segment 3 gives 2 and code 2 gives 3.
    for (const auto& row : rows) {
        EXPECT_EQ(loudness_code_of_segment(row.segment), row.code);
        EXPECT_EQ(segment_of_loudness_code(row.code), row.segment);
    }
    EXPECT_EQ(format_row_id("wav24"), fw::ElementId("export-format-wav24"));
}

TEST(ExportSheetTexts, EveryLanguageCarriesTheEnglishPlaceholders) {
    const auto english = ExportSheetTexts::named(i18n::Language::English);
    // Starts at 1 because English, the language compared against, is 0. An empty list of faults
    // means the placeholders match.
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<i18n::Language>(l);
        EXPECT_EQ(ui::texts::placeholder_faults("ExportSheetTexts", english,
                                                ExportSheetTexts::named(language)),
                  std::vector<std::string>{})
            << i18n::language_code(language);
    }
}

}  // namespace
}  // namespace sound_app::editor::sheets
