// The convert sheet in a headless window, driven through the framework's
// input path.
#include <gtest/gtest.h>

#include <vector>

#include "app/editor/sheets/convert_sheet.hpp"
#include "app/editor/sheets/tests/sheet_fixture.hpp"

namespace sound_app::editor::sheets {
namespace {

// Opens the convert sheet over the test window and records what it hands back, so each test can
// compare the values with its own clicks or keys. The callback also counts the sheets still open
// when it runs, which shows whether the sheet closed before the hand-over. Every interaction ends
// in a settle, so the next lookup sees the new state.
class ConvertSheetTest : public testing::SheetTest {
protected:
    void open(ConvertValues start) {
        open_convert_sheet(start, window.window(), harness.app(),
                           [this](fw::Window& w, fw::App& a, const ConvertValues& values) {
                               handed.push_back(values);
                               sheets_when_handed = sheets_open(w, a);
                           });
        settle();
    }
    std::vector<ConvertValues> handed;
    // A count no test expects: if the callback never ran, the check for zero open sheets would
    // still fail.
    std::size_t sheets_when_handed = 99;
};

TEST(ConvertRates, LabelsAreBuiltFromTheNumber) {
    std::vector<std::string> labels;
    for (const std::uint32_t rate : CONVERT_RATES) {
        labels.push_back(rate_label(rate));
    }
    // Whole kilohertz carry no decimal and the others get one, so 44100 reads "44.1 kHz" and 8000
    // "8 kHz".
    EXPECT_EQ(labels, (std::vector<std::string>{"8 kHz", "11.0 kHz", "16 kHz", "22.1 kHz", "32 kHz",
                                                "44.1 kHz", "48 kHz", "88.2 kHz", "96 kHz",
                                                "176.4 kHz", "192 kHz"}));
}

TEST_F(ConvertSheetTest, OpensOnTheFileAndHandsOnWhatWasChosen) {
    open({.rate = 44100, .channels = 2});
    EXPECT_EQ(window.find("sheet-title").text(), "Sample rate and channels");
    EXPECT_EQ(window.find({fw::ElementId("convert-rate", 44100)}).text(), "44.1 kHz");
    click({fw::ElementId("convert-rate", 96000)});
    // The button index counts from zero, so index 0 hands on one channel.
    click({"convert-channels", 0});
    click({"sheet-ok"});
    EXPECT_EQ(sheets_when_handed, 0u);
    EXPECT_EQ(handed, (std::vector<ConvertValues>{{.rate = 96000, .channels = 1}}));
    EXPECT_TRUE(focus_back());
}

TEST_F(ConvertSheetTest, ARateOutsideTheListIsHandedOnUnchanged) {
    // 24 kHz has no button, so only the channel count is clicked and the rate must survive from
    // the start values.
    open({.rate = 24000, .channels = 1});
    click({"convert-channels", 1});
    click({"sheet-ok"});
    EXPECT_EQ(handed, (std::vector<ConvertValues>{{.rate = 24000, .channels = 2}}));
}

TEST_F(ConvertSheetTest, CancelAndEscapeHandNothing) {
    open({.rate = 48000, .channels = 1});
    click({fw::ElementId("convert-rate", 8000)});
    click({"sheet-cancel"});
    EXPECT_EQ(sheets_open(), 0u);
    open({.rate = 48000, .channels = 1});
    window.key("escape");
    settle();
    EXPECT_EQ(sheets_open(), 0u);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(focus_back());
}

TEST_F(ConvertSheetTest, TheKeyboardStaysInsideTheSheet) {
    open({.rate = 48000, .channels = 1});
    for (int i = 0; i < 30; ++i) {
        window.key("tab");
        window.draw();
        // Checked after each tab, since a later tab could bring the focus back and hide a step
        // outside.
        EXPECT_FALSE(focus_back()) << "tab " << i << " left the sheet";
    }
}

}  // namespace
}  // namespace sound_app::editor::sheets
