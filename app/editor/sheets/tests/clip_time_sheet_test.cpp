// The clip time sheet in a headless window: values typed into the sliders'
// entries through the number parser, the pointer and the keys.
#include <gtest/gtest.h>

#include <vector>

#include "app/editor/sheets/clip_time_sheet.hpp"
#include "app/editor/sheets/tests/sheet_fixture.hpp"

namespace sound_app::editor::sheets {
namespace {

// Opens the sheet with a command that records what it is handed and how many sheets are open at
// that moment, so a test can check the values as well as the order of closing and running.
class ClipTimeSheetTest : public testing::SheetTest {
protected:
    void open(ClipTimeValues values) {
        open_clip_time_sheet(values, window.window(), harness.app(),
                             [this](fw::Window& w, fw::App& a, const ClipTimeValues& v) {
                                 handed.push_back(v);
                                 sheets_when_handed = sheets_open(w, a);
                             });
        settle();
    }

    std::string shown(const char* control) { return window.find({control, "value"}).text(); }

    std::vector<ClipTimeValues> handed;
    // Starts at a count the tests do not expect, so a command that never ran cannot pass for one
    // that saw no open sheets.
    std::size_t sheets_when_handed = 99;
};

TEST_F(ClipTimeSheetTest, OpensOnTheClipAndHandsOnTheTypedValues) {
    open({.clip = 42, .stretch = 1.5, .pitch_semitones = 0});
    EXPECT_EQ(window.find("sheet-title").text(), "Speed and pitch");
    EXPECT_EQ(shown("clip-length"), "150 %");
    EXPECT_EQ(shown("clip-pitch"), "0 st");

    enter("clip-length", "200");
    enter("clip-pitch", "-3.5");
    click({"sheet-ok"});
    EXPECT_EQ(sheets_open(), 0u);
    // Zero shows that the sheet had already closed when the command ran.
    EXPECT_EQ(sheets_when_handed, 0u);
    // The length is shown in percent but handed on as a factor, so 200 becomes 2.0; the clip id
    // comes back untouched.
    EXPECT_EQ(handed, (std::vector<ClipTimeValues>{{42, 2.0, -3.5}}));
    EXPECT_TRUE(focus_back());
}

// Sums are worked out before the limits apply: 100+50 gives 150 %, a stretch of 1.5. Results are
// held to 0.25 to 4 for the stretch and to -24 to 24 for the pitch.
TEST_F(ClipTimeSheetTest, TypedEntriesThroughTheNumberParser) {
    const struct {
        const char* control;
        std::string typed;
        double stretch;
        double pitch;
    } cases[] = {
        {"clip-length", "150", 1.5, 0},  {"clip-length", "100+50", 1.5, 0},
        {"clip-length", "10", 0.25, 0},   // below the range: its end
        {"clip-length", "1000", 4.0, 0},  // above it
        {"clip-length", "", 1.0, 0},      // empty: unchanged
        {"clip-length", "abc", 1.0, 0},   // no number: unchanged
        {"clip-pitch", "7", 1.0, 7},     {"clip-pitch", "-30", 1.0, -24},
        {"clip-pitch", "30", 1.0, 24},   {"clip-pitch", "x", 1.0, 0},
    };
    for (const auto& c : cases) {
        // The fixture is shared by all rounds, so the record is emptied to make the size check
        // count this round alone.
        handed.clear();
        open({.clip = 1, .stretch = 1, .pitch_semitones = 0});
        enter(c.control, c.typed);
        click({"sheet-ok"});
        // Stops the test on a missing result, before handed[0] would read from an empty vector.
        ASSERT_EQ(handed.size(), 1u) << c.typed;
        EXPECT_DOUBLE_EQ(handed[0].stretch, c.stretch) << c.control << " " << c.typed;
        EXPECT_DOUBLE_EQ(handed[0].pitch_semitones, c.pitch) << c.control << " " << c.typed;
    }
}

TEST_F(ClipTimeSheetTest, PitchMovesInHalfSemitonesByKey) {
    open({.clip = 1, .stretch = 1, .pitch_semitones = 0});
    click({"clip-pitch", "track"});
    window.key("right");
    window.draw();
    // One key press from 0 shows the step, and Home then goes to the low end of the range.
    EXPECT_EQ(shown("clip-pitch"), "0.5 st");
    window.key("home");
    window.draw();
    EXPECT_EQ(shown("clip-pitch"), "-24 st");
}

TEST_F(ClipTimeSheetTest, EscapeInAnOpenEntryClosesOnlyTheEntry) {
    open({.clip = 1, .stretch = 1, .pitch_semitones = 0});
    click({"clip-length", "value"});
    // Makes sure the entry really opened; without this, its absence after Escape would prove
    // nothing.
    ASSERT_TRUE(window.try_find({"clip-length", "entry"}));
    window.key("escape");
    window.draw();
    EXPECT_FALSE(window.try_find({"clip-length", "entry"}));
    EXPECT_EQ(sheets_open(), 1u);
    EXPECT_TRUE(handed.empty());
}

// Both edits are made before the cancel, so an empty record shows that changed values are dropped
// and not handed on at closing.
TEST_F(ClipTimeSheetTest, CancelAfterMovingBothSlidersHandsNothing) {
    open({.clip = 9, .stretch = 1, .pitch_semitones = 2});
    enter("clip-length", "300");
    enter("clip-pitch", "-5");
    click({"sheet-cancel"});
    EXPECT_EQ(sheets_open(), 0u);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(focus_back());
}

}  // namespace
}  // namespace sound_app::editor::sheets
