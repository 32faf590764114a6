// The info sheet in a headless window, driven through the framework's
// input path; the cover file is chosen through the test platform's dialog.
#include <gtest/gtest.h>

#include <vector>

#include "app/editor/sheets/file_sheet_texts.hpp"
#include "app/editor/sheets/info_sheet.hpp"
#include "app/editor/sheets/tests/sheet_fixture.hpp"

namespace sound_app::editor::sheets {
namespace {

// Tests the info sheet, where tags are typed and a cover is chosen, by driving it in a headless
// window. The fixture replaces the sheet's hooks: reading a cover records the path and accepts one
// file name only, and refusals are counted. Choosing a cover goes through the test platform's open
// dialog, which a test answers at once or after the sheet has closed. Confirmed values collect in
// `handed`, which must stay empty when the sheet is cancelled or escaped. Pictures are made in
// memory, and their length tells one from another.
session::document::Picture png(std::size_t size) {
    auto bytes = std::make_shared<std::vector<std::byte>>(size, std::byte{1});
    const unsigned char head[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // Overwrites the first eight bytes, so `size` must be at least 8; the tests use 50 and 100.
    for (std::size_t i = 0; i < 8; ++i) {
        (*bytes)[i] = std::byte{head[i]};
    }
    return *session::document::Picture::from_bytes(std::move(bytes));
}

class InfoSheetTest : public testing::SheetTest {
protected:
    void open(InfoSheetValues start) {
        auto hooks = std::make_shared<InfoSheetHooks>();
        // No file is touched. The path is recorded before it is judged, so `read` shows refused
        // files too, in the order they were tried. Any path but "good.png" gives no picture, which
        // the sheet treats as a refusal.
        hooks->read_cover = [this](const std::filesystem::path& path) {
            read.push_back(path);
            return path == "good.png" ? std::optional(png(100)) : std::nullopt;
        };
        hooks->preview = [](const session::document::Picture&) {
            return std::optional<fw::Image>();
        };
        hooks->cover_refused = [this](fw::App&) { ++refusals; };
        open_info_sheet(std::move(start), std::move(hooks), window.window(), harness.app(),
                        [this](fw::Window& w, fw::App& a, const InfoSheetValues& values) {
                            handed.push_back(values);
                            sheets_when_handed = sheets_open(w, a);
                        });
        settle();
    }
    // Clicks the button, takes the dialog this opened and answers it with one path. The request
    // must ask for a single file, not for several and not for folders. The final settle lets the
    // sheet act on the answer before the test goes on.
    void choose(const char* path) {
        click({"info-cover-choose"});
        auto& prompt = harness.app().prompts().expect_open_paths();
        EXPECT_FALSE(prompt.request().multiple);
        EXPECT_FALSE(prompt.request().directories);
        prompt.choose({path});
        settle();
    }
    bool shows(const char* id) { return window.try_find({id}).has_value(); }

    std::vector<InfoSheetValues> handed;
    std::vector<std::filesystem::path> read;
    int refusals = 0;
    std::size_t sheets_when_handed = 99;
};

TEST_F(InfoSheetTest, OpensOnTheTagsWithTheTitleFocusedAndHandsTrimmedTexts) {
    open({.title = "Old", .artist = "", .album = "Show", .comment = "", .cover = std::nullopt});
    EXPECT_EQ(window.find("sheet-title").text(), "File info");
    EXPECT_TRUE(window.find("info-title").focused());
    EXPECT_FALSE(shows("info-cover-remove"));
    // The title has the focus, so selecting everything and typing replaces "Old". Tab then moves
    // to the artist, where spaces alone must be trimmed to the empty text.
    window.key("ctrl-a");
    window.type_text("  New title  ");
    window.key("tab");
    window.type_text("   ");
    window.draw();
    click({"sheet-ok"});
    EXPECT_EQ(sheets_when_handed, 0u);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], (InfoSheetValues{.title = "New title",
                                          .artist = "",
                                          .album = "Show",
                                          .comment = "",
                                          .cover = std::nullopt}));
    EXPECT_TRUE(focus_back());
}

TEST_F(InfoSheetTest, AChosenCoverIsShownAndHandedOnARefusedOneKeepsTheOld) {
    const session::document::Picture old = png(50);
    open({.title = "", .artist = "", .album = "", .comment = "", .cover = old});
    EXPECT_TRUE(shows("info-cover-remove"));
    // The refused file comes first, so that the accepted one after it shows the sheet still takes
    // a new choice. The 100-byte picture handed on at the end cannot be mistaken for the 50-byte
    // one the sheet opened with.
    choose("big.gif");
    EXPECT_EQ(refusals, 1);
    choose("good.png");
    EXPECT_EQ(read, (std::vector<std::filesystem::path>{"big.gif", "good.png"}));
    click({"sheet-ok"});
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].cover, png(100));
}

TEST_F(InfoSheetTest, RemoveTakesTheCoverAwayAndCancelHandsNothing) {
    open({.title = "", .artist = "", .album = "", .comment = "", .cover = png(50)});
    click({"info-cover-remove"});
    EXPECT_FALSE(shows("info-cover-remove"));
    click({"sheet-cancel"});
    EXPECT_TRUE(handed.empty());
    // Opened again with a cover, because the cancelled removal handed nothing on. This time OK
    // follows, and the empty cover in the values is what tells the command to drop the picture.
    open({.title = "", .artist = "", .album = "", .comment = "", .cover = png(50)});
    click({"info-cover-remove"});
    click({"sheet-ok"});
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_FALSE(handed[0].cover);
}

TEST_F(InfoSheetTest, EscapeClosesAndADialogAnsweredAfterIsDropped) {
    open({.title = "", .artist = "", .album = "", .comment = "", .cover = std::nullopt});
    click({"info-cover-choose"});
    // The dialog is kept and left unanswered while escape closes the sheet. Its answer then
    // arrives with no sheet to receive it.
    auto& prompt = harness.app().prompts().expect_open_paths();
    window.key("escape");
    settle();
    EXPECT_EQ(sheets_open(), 0u);
    prompt.choose({"good.png"});
    settle();
    // The late path is not even read, so an answer for a closed sheet is dropped before any work
    // on the file starts.
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(focus_back());
}

TEST_F(InfoSheetTest, TheKeyboardStaysInsideTheSheet) {
    open({.title = "", .artist = "", .album = "", .comment = "", .cover = std::nullopt});
    for (int i = 0; i < 30; ++i) {
        window.key("tab");
        window.draw();
        // focus_back() turns true once a sheet has closed, as the other tests check; here it must
        // stay false after each of the 30 presses.
        EXPECT_FALSE(focus_back()) << "tab " << i << " left the sheet";
    }
}

TEST(FileSheetTexts, EveryLanguageKeepsThePlaceholders) {
    const auto english = FileSheetTexts::named(i18n::Language::English);
    // Counts from 1, since 0 is English itself.
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<i18n::Language>(l);
        EXPECT_EQ(ui::texts::placeholder_faults("FileSheetTexts", english,
                                                FileSheetTexts::named(language)),
                  std::vector<std::string>{})
            << l;
    }
}

}  // namespace
}  // namespace sound_app::editor::sheets
