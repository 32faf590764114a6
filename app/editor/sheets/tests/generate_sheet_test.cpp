// The generate sheet in a headless window, driven through the framework's
// input path.
#include <gtest/gtest.h>

#include <vector>

#include "app/editor/sheets/generate_sheet.hpp"
#include "app/editor/sheets/tests/sheet_fixture.hpp"

namespace sound_app::editor::sheets {
namespace {

// Opens the generate sheet in a headless window, works its controls by click and key, and compares
// the values handed to the command. The callback appends each confirmed set to `handed` and notes
// how many sheets were open at that moment, which tells the tests whether the sheet closed first.
// A cancelled sheet must leave `handed` empty. The tests also cover which controls belong to each
// kind of sound and what happens to values whose controls are hidden.
class GenerateSheetTest : public testing::SheetTest {
protected:
    void open() {
        open_generate_sheet(window.window(), harness.app(),
                            [this](fw::Window& w, fw::App& a, const GenerateValues& values) {
                                handed.push_back(values);
                                sheets_when_handed = sheets_open(w, a);
                            });
        settle();
    }

    bool shows(const char* id) { return window.try_find({id}).has_value(); }

    std::vector<GenerateValues> handed;
    std::size_t sheets_when_handed = 99;
};

TEST_F(GenerateSheetTest, OpensOnTheDefaultsAndHandsThemOn) {
    open();
    EXPECT_EQ(window.find("sheet-title").text(), "Generate");
    EXPECT_EQ(window.find({"generate-freq", "value"}).text(), "440 Hz");
    EXPECT_EQ(window.find({"generate-level", "value"}).text(), "-12 dB");
    EXPECT_EQ(window.find({"generate-seconds", "value"}).text(), "5 s");
    click({"sheet-ok"});
    EXPECT_EQ(sheets_when_handed, 0u);
    // Comparing whole vectors checks two things at once: the command ran exactly once, and an
    // untouched sheet gives the default GenerateValues.
    EXPECT_EQ(handed, std::vector<GenerateValues>{GenerateValues{}});
    EXPECT_TRUE(focus_back());
}

TEST_F(GenerateSheetTest, EachKindShowsItsControls) {
    // Each row lists the controls one kind shows. Whatever is in `all` but not in the row must be
    // absent: kind 2 keeps only the duration, so the other five have to be gone.
    const struct {
        std::size_t kind;
        std::vector<const char*> shown;
    } cases[] = {
        {0, {"generate-wave", "generate-freq", "generate-level", "generate-seconds"}},
        {1, {"generate-colour", "generate-level", "generate-seconds"}},
        {2, {"generate-seconds"}},
        {3, {"generate-digits", "generate-level"}},
    };
    const char* all[] = {"generate-wave",  "generate-freq",    "generate-colour",
                         "generate-level", "generate-seconds", "generate-digits"};
    open();
    for (const auto& c : cases) {
        click({"generate-kind", c.kind});
        for (const char* id : all) {
            // The string_view makes this a comparison of text; two plain char pointers would be
            // compared by address.
            const bool want =
                std::find(c.shown.begin(), c.shown.end(), std::string_view(id)) != c.shown.end();
            EXPECT_EQ(shows(id), want) << "kind " << c.kind << ": " << id;
        }
    }
}

TEST_F(GenerateSheetTest, SwitchingKindsKeepsTheValuesAndAllAreHandedOn) {
    open();
    click({"generate-wave", 2});
    enter("generate-freq", "1000");
    click({"generate-kind", 1});
    click({"generate-colour", 1});
    // The digits field exists only under kind 3, so the kind is switched before the keyboard looks
    // for it.
    click({"generate-kind", 3});
    // A press does not focus a text input; the keyboard reaches it.
    for (int i = 0; i < 12 && !window.find("generate-digits").focused(); ++i) {
        window.key("tab");
        window.draw();
    }
    // Stops the test here if twelve tabs did not reach the field, since the keys below would
    // otherwise go to another control.
    ASSERT_TRUE(window.find("generate-digits").focused());
    window.key("ctrl-a");
    window.type_text("*#12");
    window.draw();
    // Back to kind 0, which hides the colour and the digits. Both must still be handed on, next to
    // the 1000 Hz entered before the switches; level and duration were never touched and keep
    // their defaults of -12 and 5.
    click({"generate-kind", 0});
    EXPECT_EQ(window.find({"generate-freq", "value"}).text(), "1000 Hz");
    click({"sheet-ok"});
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], (GenerateValues{.kind = 0,
                                         .wave = 2,
                                         .colour = 1,
                                         .frequency_hz = 1000,
                                         .level_db = -12,
                                         .seconds = 5,
                                         .digits = "*#12"}));
}

TEST_F(GenerateSheetTest, TypedDurationsKeepToTheRangeAndTheStep) {
    const struct {
        // "0.04" is raised to the lower limit 0.1 and "90" lowered to the upper limit 60. "2.34"
        // goes to the nearest tenth, 2.3. Empty text and "x" are no numbers, so the default 5
        // stays.
        const char* typed;
        float seconds;
    } cases[] = {{"0.04", 0.1f}, {"90", 60}, {"2.34", 2.3f}, {"", 5}, {"x", 5}};
    for (const auto& c : cases) {
        // Each case confirms once, so the list is emptied to keep the count at one and the result
        // at index 0.
        handed.clear();
        open();
        enter("generate-seconds", c.typed);
        click({"sheet-ok"});
        ASSERT_EQ(handed.size(), 1u) << c.typed;
        EXPECT_FLOAT_EQ(handed[0].seconds, c.seconds) << c.typed;
    }
}

TEST_F(GenerateSheetTest, CancelHandsNothingAndTheNextOpeningStartsAgain) {
    open();
    // Kind 2 has no frequency control. Seeing that control after the next opening proves that the
    // kind, and not just the duration, went back to its start.
    click({"generate-kind", 2});
    enter("generate-seconds", "12");
    click({"sheet-cancel"});
    EXPECT_TRUE(handed.empty());
    open();
    EXPECT_TRUE(shows("generate-freq"));
    EXPECT_EQ(window.find({"generate-seconds", "value"}).text(), "5 s");
}

}  // namespace
}  // namespace sound_app::editor::sheets
