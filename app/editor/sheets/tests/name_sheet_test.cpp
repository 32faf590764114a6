// The sheet frame and the name sheet in a headless window, driven through
// the framework's input path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/sheets/name_sheet.hpp"
#include "app/editor/sheets/sheet_frame.hpp"
#include "app/editor/sheets/sheet_texts.hpp"
#include "app/editor/sheets/tests/sheet_fixture.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace sound_app::editor::sheets {
namespace {

// Tests the name sheet in a headless window, then the helpers around it: trimming a name, the list
// of sample rates and the translated texts. Each confirmed name is stored together with the number
// of sheets open while the command ran, so a test can tell that the sheet closed first. A name
// reaches the command through OK or the enter key. Cancel, escape and names that are empty after
// trimming must close the sheet without calling it. The helpers are tested by plain calls that
// need no window.
struct Handed {
    NameSheetResult result;
    std::size_t sheets_open;  // when the command ran
};

class NameSheetTest : public testing::SheetTest {
protected:
    void open(NameSheetPurpose purpose, std::string start) {
        open_name_sheet(purpose, std::move(start), window.window(), harness.app(),
                        [this](fw::Window& w, fw::App& a, const NameSheetResult& result) {
                            handed.push_back({result, sheets_open(w, a)});
                        });
        settle();
    }

    // Reads the field's value from its accessibility node, which is also what a screen reader
    // would be given.
    std::string input_text() {
        return ui::testing::access_node(window, {"name-input"}).a11y.value_text;
    }

    std::vector<Handed> handed;
};

TEST_F(NameSheetTest, TypedNameReachesTheCommandAfterTheSheetClosed) {
    open(NameSheetPurpose::track(7), "Drums");
    EXPECT_EQ(window.find("sheet-title").text(), "Rename track");
    EXPECT_EQ(input_text(), "Drums");
    EXPECT_TRUE(window.find("name-input").focused());

    // The spaces and the tab character around the name must be gone from what the command
    // receives.
    replace_text("  Bass\t ");
    click({"sheet-ok"});
    EXPECT_EQ(sheets_open(), 0u);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].result.purpose, NameSheetPurpose::track(7));
    EXPECT_EQ(handed[0].result.name, "Bass");
    EXPECT_EQ(handed[0].sheets_open, 0u) << "the command runs once the sheet has closed";
    EXPECT_TRUE(focus_back());
}

TEST_F(NameSheetTest, EnterInTheFieldConfirmsLikeOk) {
    open(NameSheetPurpose::marker(2), "Intro");
    replace_text("Chorus");
    window.key("enter");
    settle();
    EXPECT_EQ(sheets_open(), 0u);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].result.purpose, NameSheetPurpose::marker(2));
    EXPECT_EQ(handed[0].result.name, "Chorus");
    EXPECT_TRUE(focus_back());
}

TEST_F(NameSheetTest, CancelEscapeAndEmptyNamesCloseWithoutHandingAnything) {
    // `close` holds either the word "escape", sent as a key, or the id of the button to click. The
    // two confirming cases differ from the cancelling ones only in the typed text, so it is the
    // empty name that stops the command there.
    struct Case {
        const char* what;
        std::string typed;
        std::string close;
    };
    const std::vector<Case> cases{
        {"Cancel after typing", "Other", "sheet-cancel"},
        {"Escape after typing", "Other", "escape"},
        {"an empty name", "", "sheet-ok"},
        {"white space only", " \t\u00a0\u3000 ", "sheet-ok"},
    };
    for (const Case& c : cases) {
        // All cases share one window, so each must close its sheet before the next opens. `handed`
        // is checked once after the loop, which covers them all.
        open(NameSheetPurpose::marker(2), "Verse");
        replace_text(c.typed);
        if (c.close == "escape") {
            window.key("escape");
            window.draw();
        } else {
            click({c.close});
        }
        EXPECT_EQ(sheets_open(), 0u) << c.what;
        EXPECT_TRUE(focus_back()) << c.what;
    }
    EXPECT_TRUE(handed.empty());
}

TEST_F(NameSheetTest, EachOpeningStartsFromTheOpenersName) {
    open(NameSheetPurpose::favourite(), "My favourite 3");
    replace_text("Left over");
    click({"sheet-cancel"});
    open(NameSheetPurpose::favourite(), "My favourite 3");
    // The opener's text must be back; "Left over" was typed into a sheet that was cancelled.
    EXPECT_EQ(input_text(), "My favourite 3");
}

TEST_F(NameSheetTest, TitleFollowsThePurpose) {
    const std::vector<std::pair<NameSheetPurpose, std::string>> cases{
        {NameSheetPurpose::track(1), "Rename track"},
        {NameSheetPurpose::marker(0), "Rename marker"},
        {NameSheetPurpose::favourite(), "Save as favourite"},
    };
    for (const auto& [purpose, title] : cases) {
        open(purpose, "");
        EXPECT_EQ(window.find("sheet-title").text(), title);
        EXPECT_EQ(input_text(), "");
        click({"sheet-cancel"});
    }
}

TEST_F(NameSheetTest, TabKeepsTheFocusInsideTheSheet) {
    open(NameSheetPurpose::track(1), "Drums");
    for (int i = 0; i < 6; ++i) {
        // Even rounds press tab twice and odd rounds go back and forward again, so the focus moves
        // on by two and then by none. The check comes after each pair.
        window.key(i % 2 == 0 ? "tab" : "shift-tab");
        window.key("tab");
        window.draw();
        EXPECT_FALSE(focus_back()) << "after " << i << " tabs";
    }
    window.key("escape");
    window.draw();
    EXPECT_TRUE(focus_back());
}

TEST(CleanName, TrimsThenCutsToTwoHundredCharacters) {
    const std::string a250(250, 'a');
    // 210 two-byte characters make 420 bytes. Keeping 200 characters leaves 400 bytes, hence the
    // substr below; a cut at 200 bytes would keep only 100 of them.
    const std::string umlauts = [] {
        std::string s;
        for (int i = 0; i < 210; ++i) {
            s += "\u00e4";
        }
        return s;
    }();
    // 199 letters, three spaces and a "c" make 203 characters with nothing to trim at the ends.
    // The cut at 200 drops two spaces and the "c" and leaves one space at the end.
    const std::string spaced = std::string(199, 'b') + "   c";
    const struct {
        std::string typed;
        std::string kept;
    } cases[] = {
        {"Bass", "Bass"},
        {"  Bass  ", "Bass"},
        {"\u00a0\u2003Bass\u3000\n", "Bass"},
        {"   ", ""},
        {"", ""},
        {a250, std::string(200, 'a')},
        // Characters, not bytes: 200 two-byte umlauts.
        {umlauts, umlauts.substr(0, 400)},
        // The cut is not trimmed again.
        {spaced, std::string(199, 'b') + " "},
        // A track or marker name is no file name: what a file system
        // refuses is kept as typed.
        {"a/b\\c:d*e?f\"g<h>i|j", "a/b\\c:d*e?f\"g<h>i|j"},
        {"Bass  drum", "Bass  drum"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clean_name(c.typed), c.kept) << c.typed;
    }
}

TEST(SheetFrame, SampleRateChoicesInOrder) {
    std::vector<std::string> labels;
    for (const auto& option : choice_list()) {
        // An option without a label becomes an empty text, so the comparison below fails instead
        // of the loop reading a missing value.
        labels.push_back(option.label_text().value_or(""));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"22.1 kHz", "44.1 kHz", "48 kHz", "96 kHz"}));
    // choice_of gives the position in this list, so the order of the labels matters: 22050, shown
    // rounded as 22.1 kHz, is 0 and 96000 is 3. A rate that is not listed, such as 8000, falls to
    // position 2, 48 kHz.
    EXPECT_EQ(choice_of(22050), 0u);
    EXPECT_EQ(choice_of(96000), 3u);
    EXPECT_EQ(choice_of(8000), 2u);
}

TEST(SheetTexts, EveryLanguageCarriesTheEnglishPlaceholders) {
    const std::vector<ui::texts::NamedText> english = SheetTexts::named(i18n::Language::English);
    // English has index 0 and is the measure for the others, so the loop starts after it.
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<i18n::Language>(l);
        EXPECT_EQ(ui::texts::placeholder_faults("SheetTexts", english, SheetTexts::named(language)),
                  std::vector<std::string>{})
            << i18n::language_code(language);
    }
}

}  // namespace
}  // namespace sound_app::editor::sheets
