// The level meter's scale, colours and peak mark: the arithmetic as a
// table, then the elements a frame draws for a few of the rows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/editor/view/transport/level_meter.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace sound_app::editor::view::transport {
namespace {

// Undoes the decibel step of meter_position, so rows can be written in dB: linear(-6) is about
// 0.501.
float linear(float db) {
    return std::pow(10.0f, db / 20.0f);
}

TEST(LevelMeter, PositionAndZoneFollowTheSixtyDecibelScale) {
    struct Row {
        float level;
        float position;
        MeterZone zone;
    };
    // The first four rows take the silence floor. -60 dB reaches 0 by the scale itself, -70 dB and
    // the level 4 (+12 dB) through the clamp. 0.25 is -12.04 dB, so 47.96 / 60 = 0.7993.
    const Row rows[] = {
        {0.0f, 0.0f, MeterZone::Normal},
        {1e-8f, 0.0f, MeterZone::Normal},
        {-0.5f, 0.0f, MeterZone::Normal},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, MeterZone::Normal},
        {linear(-60.0f), 0.0f, MeterZone::Normal},
        {linear(-70.0f), 0.0f, MeterZone::Normal},
        {0.25f, 0.7993f, MeterZone::Normal},
        {0.5f, 0.8997f, MeterZone::Warning},
        {linear(-6.0f), 0.9f, MeterZone::Warning},
        {linear(-1.7f), 0.9717f, MeterZone::Hot},
        {1.0f, 1.0f, MeterZone::Hot},
        {4.0f, 1.0f, MeterZone::Hot},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        const float position = meter_position(row.level);
        // The table's positions are rounded to four decimals, hence the tolerance.
        EXPECT_NEAR(position, row.position, 1e-4f);
        EXPECT_EQ(meter_zone(position), row.zone);
    }
    // The thresholds are strict.
    EXPECT_EQ(meter_zone(0.85f), MeterZone::Normal);
    EXPECT_EQ(meter_zone(0.8501f), MeterZone::Warning);
    EXPECT_EQ(meter_zone(0.97f), MeterZone::Warning);
    EXPECT_EQ(meter_zone(0.9701f), MeterZone::Hot);
}

TEST(LevelMeter, ThePeakMarkShowsOnlyBeyondOneHundredthOfTheTrack) {
    EXPECT_FALSE(peak_mark_shown(meter_position(0.0f)));
    // -59.4 dB lies at 0.6 / 60 = 0.01, the limit itself, and shows no mark; -59 dB lies at
    // 0.0167.
    EXPECT_FALSE(peak_mark_shown(meter_position(linear(-59.4f))));
    EXPECT_TRUE(peak_mark_shown(meter_position(linear(-59.0f))));
    EXPECT_TRUE(peak_mark_shown(meter_position(2.0f)));
}

class LevelMeterView : public ::testing::Test {
protected:
    ui::testing::ViewWindow open(float level, float peak) {
        // The values are captured by copy because the window draws after this function's arguments
        // are gone. The holder is 200 wide, so a width of 180 means a position of 0.9.
        return harness.open({240, 40}, [level, peak](fw::Window&, fw::App& app) {
            return fw::div().p(20).child(
                fw::div().id("holder").w(200).child(level_meter(level, peak, app)));
        });
    }
    ui::testing::ViewHarness harness;
};

TEST_F(LevelMeterView, TheFillTakesItsShareOfTheTrackInItsZonesColour) {
    const ui::palette::Palette& palette = ui::palette::current(harness.app());
    struct Row {
        float level;
        float width;
        fw::Hsla colour;
    };
    // On the 200 wide track -6 dB gives 0.9 * 200 = 180 and -30 dB gives 0.5 * 200 = 100.
    const Row rows[] = {
        {linear(-6.0f), 180.0f, meter_warning_colour()},
        {linear(-30.0f), 100.0f, meter_normal_colour()},
        {1.0f, 200.0f, palette.danger},
    };
    for (const Row& row : rows) {
        auto window = open(row.level, 0.0f);
        const auto holder = window.find("holder");
        const auto parts = holder.children();
        // The holder's one child is the track, whose children are the fill and, with a peak, the
        // mark. The asserts stop the test before an index could run past the list.
        ASSERT_EQ(parts.size(), 1u);
        const auto inside = parts[0].children();
        ASSERT_EQ(inside.size(), 1u) << "no peak mark without a peak";
        EXPECT_NEAR(parts[0].bounds().size.height, 6.0f, 0.01f);
        EXPECT_NEAR(inside[0].bounds().size.width, row.width, 0.1f);
        EXPECT_EQ(inside[0].style().background, row.colour);
    }
}

TEST_F(LevelMeterView, ThePeakMarkEndsAtThePeak) {
    // A silent level leaves the fill empty, while the peak at -12 dB lies at 48 / 60 = 0.8, so the
    // mark's right edge is expected at 160.
    auto window = open(0.0f, linear(-12.0f));
    const auto inside = window.find("holder").children()[0].children();
    ASSERT_EQ(inside.size(), 2u);
    const fw::Bounds track = window.find("holder").bounds();
    EXPECT_NEAR(inside[0].bounds().size.width, 0.0f, 0.01f);
    EXPECT_NEAR(inside[1].bounds().size.width, 2.0f, 0.01f);
    EXPECT_NEAR(inside[1].bounds().origin.x + 2.0f - track.origin.x, 160.0f, 0.1f);
    // Above full scale the mark lies just inside the track's end.
    auto full = open(0.0f, 3.0f);
    // A peak of 3 is clamped to position 1. The first window's track bounds serve here too, since
    // both windows have the same layout.
    const auto mark = full.find("holder").children()[0].children()[1];
    EXPECT_NEAR(mark.bounds().origin.x + 2.0f - track.origin.x, 200.0f, 0.1f);
}

}  // namespace
}  // namespace sound_app::editor::view::transport
