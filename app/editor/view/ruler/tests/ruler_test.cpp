// Tick steps and labels at the zooms the views use, and the track colours
// of a session's tracks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/editor/view/ruler/ruler.hpp"
#include "app/ui/components/palette/palette.hpp"

namespace sound_app::editor::view::ruler {
namespace {

// Several cases sit right on a threshold: 90000 px a second puts 1 ms ticks exactly 90 px apart,
// and 89999 falls just short, so the next step is taken. At 0.02 even an hour gives only 72 px,
// yet it is the answer because no wider step exists.
TEST(PickStep, TheSmallestStepWithTicksNinetyPixelsApart) {
    struct Case {
        double pixels_per_second;
        double want;
    };
    const Case cases[] = {
        {90000, 0.001}, {89999, 0.005}, {18000, 0.005}, {9000, 0.01}, {1800, 0.05}, {900, 0.1},
        {360, 0.25},    {180, 0.5},     {90, 1},        {89.9, 2},    {45, 2},      {18, 5},
        {9, 10},        {6, 15},        {3, 30},        {1.5, 60},    {0.75, 120},  {0.3, 300},
        {0.15, 600},    {0.05, 1800},   {0.02, 3600},   {0, 3600},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pick_step(c.pixels_per_second), c.want) << c.pixels_per_second;
    }
}

// Chains the two functions as a view does: 96 px a second passes over 0.5 s at 48 px and takes 1
// s; 4.8 px a second passes over 15 s at 72 px and takes 30 s at 144 px.
TEST(PickStep, FromTheViewsZoom) {
    EXPECT_EQ(pick_step(pixels_per_second(48000, 500)), 1);     // 96 px a second
    EXPECT_EQ(pick_step(pixels_per_second(48000, 10000)), 30);  // 4.8 px a second
    EXPECT_EQ(pick_step(pixels_per_second(48000, 0)), 0.001);   // zoom 0 is held off
    EXPECT_EQ(pixels_per_second(48000, 0), 48000 / 0.000000001);
}

// In binary the fraction of 59.999 is not exactly 0.999, so that case also relies on the digits
// being rounded rather than cut. The negative time shows the whole seconds held at zero.
TEST(TickLabel, BaseAndTheDigitsTheStepNeeds) {
    struct Case {
        double seconds;
        double step;
        const char* want;
    };
    const Case cases[] = {
        {75, 5, "1:15"},
        {3725, 60, "1:02:05"},
        {2.5, 0.5, "0:02.50"},
        {0.125, 0.005, "0:00.125"},
        {59.999, 0.001, "0:59.999"},
        {3600, 1800, "1:00:00"},
        {0, 1, "0:00"},
        {1.25, 0.25, "0:01.25"},
        {1.25, 0.01, "0:01.25"},  // 0.01 is not below 0.01
        {3601.5, 0.5, "1:00:01.50"},
        {600, 600, "10:00"},
        {-3, 1, "0:00"},
        {1.9999, 0.5, "0:01.00"},  // hundredths round, modulo 100
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tick_label(c.seconds, c.step), c.want) << c.seconds << " / " << c.step;
    }
}

// Labels the third tick of each step, where a step with too few decimals would show a rounded
// time. The two arrays are paired by index, so a step added to one needs its label at the same
// place in the other.
TEST(TickLabel, EveryStepOfTheListOnItsFirstTicks) {
    const double list[] = {0.001, 0.005, 0.01, 0.05, 0.1, 0.25, 0.5, 1,    2,   5,
                           10,    15,    30,   60,   120, 300,  600, 1800, 3600};
    const char* want[] = {"0:00.003", "0:00.015", "0:00.03", "0:00.15", "0:00.30",
                          "0:00.75",  "0:01.50",  "0:03",    "0:06",    "0:15",
                          "0:30",     "0:45",     "1:30",    "3:00",    "6:00",
                          "15:00",    "30:00",    "1:30:00", "3:00:00"};
    for (std::size_t i = 0; i < std::size(list); ++i) {
        EXPECT_EQ(tick_label(3 * list[i], list[i]), want[i]) << list[i];
    }
}

}  // namespace
}  // namespace sound_app::editor::view::ruler

namespace sound_app::editor::view::ruler {
namespace {

// Ids follow position, starting at 10: the track at index i has the id 10 + i, which the tests
// below count on.
session::SharedList<session::Track> tracks_of(const std::vector<session::TrackKind>& kinds) {
    std::vector<session::Track> tracks;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        session::Track track;
        track.id = 10 + i;
        track.kind = kinds[i];
        tracks.push_back(std::move(track));
    }
    return session::into_shared(std::move(tracks));
}

using session::TrackKind;

TEST(TrackColour, KindsTakeTheirNamedColourAndDialogueTakesTurns) {
    const auto tracks =
        tracks_of({TrackKind::Dialogue, TrackKind::Music, TrackKind::Dialogue, TrackKind::Dialogue,
                   TrackKind::Dialogue, TrackKind::Effects, TrackKind::Ambience, TrackKind::Other});
    // The Dialogue tracks at 0, 2, 3 and 4 take 0, 2, 1 and 0 again; the Music track between the
    // first two doesn't use up a turn. Violet, 1, appears both as the third Dialogue colour and as
    // Ambience's.
    const std::uint32_t want[] = {0, 6, 2, 1, 0, 4, 1, 7};
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(track_colour(tracks, 10 + i, (*tracks)[i]->kind),
                  ui::palette::named_colour(want[i]))
            << i;
    }
    // The named colours are the palette's, #3b82f6 first.
    EXPECT_EQ(track_colour(tracks, 10, TrackKind::Dialogue), fw::rgb(0x3b82f6));
    EXPECT_EQ(track_colour(tracks, 11, TrackKind::Music), fw::rgb(0x13a8a0));
}

TEST(TrackColour, AnUnknownTrackCountsEveryDialogueTrack) {
    const auto tracks = tracks_of({TrackKind::Dialogue, TrackKind::Music, TrackKind::Dialogue});
    // No track has the id 99, so the loop runs to the end and counts two Dialogue tracks, which
    // selects the third turn, violet. The empty list counts none and gives blue.
    EXPECT_EQ(track_colour(tracks, 99, TrackKind::Dialogue), ui::palette::named_colour(1));
    EXPECT_EQ(track_colour(tracks_of({}), 99, TrackKind::Dialogue), ui::palette::named_colour(0));
}

TEST(TrackColour, ADialogueTrackInsertedInFrontShiftsTheOthers) {
    const auto before = tracks_of({TrackKind::Music, TrackKind::Dialogue});
    EXPECT_EQ(track_colour(before, 11, TrackKind::Dialogue), ui::palette::named_colour(0));
    const auto after = tracks_of({TrackKind::Dialogue, TrackKind::Music, TrackKind::Dialogue});
    // The ids are positional, so the track that was 11 is 12 here; with one Dialogue track now
    // before it, it moves from blue to pink.
    EXPECT_EQ(track_colour(after, 12, TrackKind::Dialogue), ui::palette::named_colour(2));
}

}  // namespace
}  // namespace sound_app::editor::view::ruler
