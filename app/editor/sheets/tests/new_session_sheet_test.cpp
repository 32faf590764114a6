// The new session sheet in a headless window, driven through the
// framework's input path.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "app/editor/sheets/new_session_sheet.hpp"
#include "app/editor/sheets/tests/sheet_fixture.hpp"

namespace sound_app::editor::sheets {
namespace {

class NewSessionSheetTest : public testing::SheetTest {
protected:
    // settle() comes last because the sheet is not there to be queried until the opener's work has
    // run and a frame has been drawn.
    void open(const Preferences& preferences = {}) {
        open_new_session_sheet(preferences, window.window(), harness.app(),
                               [this](fw::Window& w, fw::App& a, const NewSessionValues& values) {
                                   // The sheet count is taken inside the callback, so a test can
                                   // tell whether the sheet had already closed when the values
                                   // arrived.
                                   handed.push_back(values);
                                   sheets_when_handed = sheets_open(w, a);
                               });
        settle();
    }

    std::vector<NewSessionValues> handed;
    // Starts at a number no test expects, so a callback that never ran cannot pass for the zero of
    // a closed sheet.
    std::size_t sheets_when_handed = 99;
};

TEST_F(NewSessionSheetTest, TheTemplateHidesTheTrackSliderThatKeepsItsValue) {
    Preferences preferences;
    preferences.sample_rate = 44100;
    open(preferences);
    EXPECT_EQ(window.find("sheet-title").text(), "New multitrack session");
    EXPECT_FALSE(window.try_find({"session-tracks"}));

    // The template starts switched on, so this click turns it off and brings the track slider in.
    click({"podcast-template"});
    ASSERT_TRUE(window.try_find({"session-tracks"}));
    EXPECT_EQ(window.find({"session-tracks", "value"}).text(), "4");
    // The 9 is committed before the slider is hidden again; the check after the next two clicks
    // shows that hiding the slider does not reset it to 4.
    enter("session-tracks", "9");
    click({"podcast-template"});
    EXPECT_FALSE(window.try_find({"session-tracks"}));
    click({"podcast-template"});
    EXPECT_EQ(window.find({"session-tracks", "value"}).text(), "9");

    click({"session-rate", 3});
    click({"sheet-ok"});
    EXPECT_EQ(sheets_open(), 0u);
    EXPECT_EQ(sheets_when_handed, 0u);
    // Comparing the whole vector also pins that OK hands the values over exactly once.
    EXPECT_EQ(handed, (std::vector<NewSessionValues>{
                          {.tracks = 9, .sample_rate = 96000, .podcast_template = false}}));
    EXPECT_TRUE(focus_back());
}

TEST_F(NewSessionSheetTest, TypedTrackCountsEndWithinOneToSixteen) {
    const struct {
        const char* typed;
        // Numbers outside the range go to its nearer end, so "40" gives 16 and "-3" gives 1. "2.5"
        // rounds up to 3, and "abc", which is no number, leaves the default of 4.
        std::uint32_t tracks;
    } cases[] = {{"16", 16}, {"1", 1}, {"40", 16}, {"0", 1}, {"-3", 1}, {"2.5", 3}, {"abc", 4}};
    for (const auto& c : cases) {
        // Emptied for each case, so the size check below counts only this opening's hand-over.
        handed.clear();
        open();
        click({"podcast-template"});
        enter("session-tracks", c.typed);
        click({"sheet-ok"});
        ASSERT_EQ(handed.size(), 1u) << c.typed;
        EXPECT_EQ(handed[0].tracks, c.tracks) << c.typed;
    }
}

TEST_F(NewSessionSheetTest, TrackCountRoundsHalvesAwayFromZero) {
    EXPECT_EQ(track_count(2.5), 3u);
    EXPECT_EQ(track_count(2.49), 2u);
    EXPECT_EQ(track_count(0.5), 1u);
    EXPECT_EQ(track_count(99), 16u);
    // A value that is not finite gives the default of 4 and is not clamped: minus infinity would
    // otherwise end at 1.
    EXPECT_EQ(track_count(std::numeric_limits<double>::quiet_NaN()), 4u);
    EXPECT_EQ(track_count(-std::numeric_limits<double>::infinity()), 4u);
}

// Changes the template, the tracks and the rate, cancels, then opens again and confirms untouched.
// The second opening must hand over the defaults (4 tracks, 48000, template on) with nothing left
// of the 12 typed before.
TEST_F(NewSessionSheetTest, EachOpeningStartsAgainAndCancelHandsNothing) {
    open();
    click({"podcast-template"});
    enter("session-tracks", "12");
    click({"session-rate", 0});
    click({"sheet-cancel"});
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(focus_back());

    open();
    EXPECT_FALSE(window.try_find({"session-tracks"}));
    click({"sheet-ok"});
    EXPECT_EQ(handed, (std::vector<NewSessionValues>{
                          {.tracks = 4, .sample_rate = 48000, .podcast_template = true}}));
}

}  // namespace
}  // namespace sound_app::editor::sheets
