// The new file sheet in a headless window, driven through the framework's
// input path.
#include <gtest/gtest.h>

#include <vector>

#include "app/editor/sheets/new_file_sheet.hpp"
#include "app/editor/sheets/tests/sheet_fixture.hpp"

namespace sound_app::editor::sheets {
namespace {

// Opens the new file sheet on given preferences in a headless window, picks segments by click and
// compares the values handed to the command. The fixture keeps each confirmed set in `handed`,
// along with the number of sheets open when the command ran. What a control shows is read from the
// selected state of its segments. This matters because the rate shown and the rate handed on can
// differ when the preferences hold a rate the control does not offer.
class NewFileSheetTest : public testing::SheetTest {
protected:
    void open(const Preferences& preferences) {
        open_new_file_sheet(preferences, window.window(), harness.app(),
                            [this](fw::Window& w, fw::App& a, const NewFileValues& values) {
                                handed.push_back(values);
                                sheets_when_handed = sheets_open(w, a);
                            });
        settle();
    }

    // The index of the chosen segment of a control, if exactly one is.
    std::optional<std::size_t> chosen(const fw::ElementId& control) {
        std::optional<std::size_t> found;
        std::size_t count = 0;
        // Four is the number of rates, the longest control here. A control with fewer segments
        // ends the loop at its first missing one.
        for (std::size_t i = 0; i < 4; ++i) {
            if (!window.try_find({control, static_cast<std::uint64_t>(i)})) {
                break;
            }
            const fw::AccessNode node =
                ui::testing::access_node(window, {control, static_cast<std::uint64_t>(i)});
            if (node.a11y.selected.value_or(false)) {
                found = i;
                ++count;
            }
        }
        // Two selected segments give no answer, just as none does, so a control that fails to
        // clear its old choice fails the test.
        return count == 1 ? found : std::nullopt;
    }

    std::vector<NewFileValues> handed;
    std::size_t sheets_when_handed = 99;
};

TEST_F(NewFileSheetTest, OpensOnThePreferencesAndHandsOnThePickedValues) {
    open(Preferences{});
    EXPECT_EQ(window.find("sheet-title").text(), "New audio file");
    EXPECT_EQ(chosen("new-rate"), 2u);
    EXPECT_EQ(chosen("new-channels"), 1u);

    click({"new-rate", 1});
    click({"new-channels", 0});
    EXPECT_EQ(chosen("new-rate"), 1u);
    EXPECT_EQ(chosen("new-channels"), 0u);
    click({"sheet-ok"});
    EXPECT_EQ(sheets_open(), 0u);
    // Segment 1 of the rates is 44100 and segment 0 of the channels means not stereo.
    EXPECT_EQ(handed, (std::vector<NewFileValues>{{44100, false}}));
    EXPECT_EQ(sheets_when_handed, 0u);
    EXPECT_TRUE(focus_back());
}

TEST_F(NewFileSheetTest, EachHeldRateShowsItsSegmentAndOthersKeepTheirRate) {
    const struct {
        std::uint32_t held;
        // The last two rates, 88200 and 8000, have no segment of their own and show segment 2, 48
        // kHz.
        std::size_t shown;
    } cases[] = {{22050, 0}, {44100, 1}, {48000, 2}, {96000, 3}, {88200, 2}, {8000, 2}};
    for (const auto& c : cases) {
        Preferences preferences;
        preferences.sample_rate = c.held;
        preferences.stereo = false;
        open(preferences);
        EXPECT_EQ(chosen("new-rate"), c.shown) << c.held;
        EXPECT_EQ(chosen("new-channels"), 0u) << c.held;
        click({"sheet-ok"});
    }
    // A held rate the control lacks goes on unchanged unless one is picked.
    ASSERT_EQ(handed.size(), std::size(cases));
    // The assertion above makes the two lists equally long, so indexing `cases` stays in range.
    // Each opening handed on one entry, in order. For 88200 the control showed 48 kHz, yet 88200
    // itself must come out.
    for (std::size_t i = 0; i < handed.size(); ++i) {
        EXPECT_EQ(handed[i], (NewFileValues{cases[i].held, false}));
    }
}

TEST_F(NewFileSheetTest, CancelAndEscapeAfterChangesHandNothing) {
    for (const bool escape : {false, true}) {
        open(Preferences{});
        // Both picks differ from what default preferences show, segments 2 and 1, so anything
        // carried over would be seen in the last opening.
        click({"new-rate", 3});
        click({"new-channels", 0});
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
    // A fresh opening shows the preferences, not what was left.
    open(Preferences{});
    EXPECT_EQ(chosen("new-rate"), 2u);
    EXPECT_EQ(chosen("new-channels"), 1u);
}

}  // namespace
}  // namespace sound_app::editor::sheets
