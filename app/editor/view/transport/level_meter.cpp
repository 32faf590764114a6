/*
 * Turns a linear level into a drawn bar. The level becomes a share of the track's width, that
 * share picks the fill's colour, and the held peak goes through the same scale to place its mark.
 */
#include "app/editor/view/transport/level_meter.hpp"

#include <algorithm>
#include <cmath>

#include "app/ui/components/palette/palette.hpp"

namespace sound_app::editor::view::transport {

namespace {

constexpr float SILENCE = 1e-8f;
constexpr float SILENCE_DB = -100.0f;
constexpr float RANGE_DB = 60.0f;
// The zone limits are shares of the track, not levels: 0.97 lies at -1.8 dB and 0.85 at -9 dB.
constexpr float HOT_FROM = 0.97f;
constexpr float WARNING_FROM = 0.85f;
constexpr float MARK_FROM = 0.01f;
constexpr float TRACK_HEIGHT = 6.0f;
constexpr float MARK_WIDTH = 2.0f;

}  // namespace

float meter_position(float level) {
    // Zero, negative levels and NaN all fail this comparison and take the floor; without it the
    // logarithm could give NaN, which the clamp lets through. A level of 0.5 is -6.02 dB, so 53.98
    // / 60 = 0.8997.
    const float db = level > SILENCE ? 20.0f * std::log10(level) : SILENCE_DB;
    return std::clamp((db + RANGE_DB) / RANGE_DB, 0.0f, 1.0f);
}

MeterZone meter_zone(float position) {
    // Tested first, since a position above 0.97 is also above the warning limit.
    if (position > HOT_FROM) {
        return MeterZone::Hot;
    }
    return position > WARNING_FROM ? MeterZone::Warning : MeterZone::Normal;
}

bool peak_mark_shown(float peak_position) {
    return peak_position > MARK_FROM;
}

fw::Hsla meter_normal_colour() {
    return fw::Hsla{0.40458f, 0.65829f, 0.39020f, 1.0f};
}

fw::Hsla meter_warning_colour() {
    return fw::Hsla{0.125f, 1.0f, 0.43922f, 1.0f};
}

fw::AnyElement level_meter(float level, float peak, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const float position = meter_position(level);
    fw::Hsla colour = meter_normal_colour();
    switch (meter_zone(position)) {
        case MeterZone::Hot:
            colour = palette.danger;
            break;
        case MeterZone::Warning:
            colour = meter_warning_colour();
            break;
        case MeterZone::Normal:
            break;
    }
    fw::Div track = fw::div()
                        .relative()
                        .w_full()
                        .h(TRACK_HEIGHT)
                        .rounded(4)
                        .bg(palette.fill)
                        .child(fw::div()
                                   .absolute()
                                   .top(0)
                                   .left(0)
                                   .h_full()
                                   .w(fw::relative(position))
                                   .rounded(4)
                                   .bg(colour));
    const float peak_position = meter_position(peak);
    if (peak_mark_shown(peak_position)) {
        // Added after the fill, so it lies over it. The negative margin makes the mark end at the
        // peak instead of starting there, which keeps it inside the track at position 1.
        track = std::move(track).child(fw::div()
                                           .absolute()
                                           .top(0)
                                           .left(fw::relative(peak_position))
                                           .ml(-MARK_WIDTH)
                                           .h_full()
                                           .w(MARK_WIDTH)
                                           .bg(palette.text_muted));
    }
    return fw::into_any_element(std::move(track));
}

}  // namespace sound_app::editor::view::transport
