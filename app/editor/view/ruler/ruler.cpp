/*
 * Works out the time ruler's tick spacing and tick texts, and the colours of tracks. A view turns
 * its zoom into pixels per second, passes that to pick_step(), and gives the step to tick_label(),
 * which derives the number of decimals from it. Nothing is stored between calls.
 */
#include "app/editor/view/ruler/ruler.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/time/time_text.hpp"

namespace sound_app::editor::view::ruler {

namespace {

// Must stay ascending, as pick_step() takes the first step that is wide enough.
constexpr double STEPS[] = {0.001, 0.005, 0.01, 0.05, 0.1, 0.25, 0.5, 1,   2,
                            5,     10,    15,   30,   60,  120,  300, 600, 1800};
constexpr double WIDEST_STEP = 3600;
constexpr double LEAST_TICK_DISTANCE = 90;

// round(fraction × scale) of the part of `seconds` after its whole
// seconds, taken modulo `scale`.
long long part_of_second(double seconds, double scale) {
    const long long units = std::llround((seconds - std::trunc(seconds)) * scale);
    const auto whole = static_cast<long long>(scale);
    // Rounding can reach `scale` itself, and a negative time gives negative units; the two modulos
    // bring both into 0 to scale - 1.
    return (units % whole + whole) % whole;
}

}  // namespace

// At 45 px a second a step of 1 s gives 45 px and is passed over, while 2 s gives exactly 90 and
// is taken.
double pick_step(double pixels_per_second) {
    for (const double step : STEPS) {
        if (pixels_per_second * step >= LEAST_TICK_DISTANCE) {
            return step;
        }
    }
    return WIDEST_STEP;
}

double pixels_per_second(std::uint32_t sample_rate, double frames_per_pixel) {
    // The lower bound keeps a zoom of 0 from dividing by zero.
    return sample_rate / std::max(frames_per_pixel, 0.000000001);
}

std::string tick_label(double seconds, double step) {
    // The bound is 2 to the 64th: casting a double that large, or a negative one, to the integer
    // type would be undefined, so both ends are clamped first.
    const std::uint64_t whole = seconds >= 1.8446744073709552e19 ? UINT64_MAX
                                : seconds > 0 ? static_cast<std::uint64_t>(seconds)
                                              : 0;
    const std::string base = time_text::whole_seconds(whole);
    if (step < 0.01) {
        return fmt::format("{}.{:03}", base, part_of_second(seconds, 1000));
    }
    if (step < 1) {
        return fmt::format("{}.{:02}", base, part_of_second(seconds, 100));
    }
    return base;
}

}  // namespace sound_app::editor::view::ruler

namespace sound_app::editor::view::ruler {

namespace {

enum Named : std::uint32_t { Blue = 0, Violet = 1, Pink = 2, Amber = 4, Teal = 6, Slate = 7 };
constexpr Named DIALOGUE_TURNS[] = {Blue, Pink, Violet};

}  // namespace

fw::Hsla track_colour(const session::SharedList<session::Track>& tracks, std::uint64_t track_id,
                      session::TrackKind kind) {
    switch (kind) {
        case session::TrackKind::Music:
            return ui::palette::named_colour(Teal);
        case session::TrackKind::Effects:
            return ui::palette::named_colour(Amber);
        case session::TrackKind::Ambience:
            return ui::palette::named_colour(Violet);
        case session::TrackKind::Other:
            return ui::palette::named_colour(Slate);
        case session::TrackKind::Dialogue:
            break;
    }
    // A Dialogue track's colour depends on its place among the Dialogue tracks, so inserting,
    // removing or moving one can recolour those after it. The fourth is blue again.
    std::size_t before = 0;
    for (const auto& track : *tracks) {
        if (track->id == track_id) {
            break;
        }
        before += track->kind == session::TrackKind::Dialogue ? 1 : 0;
    }
    return ui::palette::named_colour(DIALOGUE_TURNS[before % std::size(DIALOGUE_TURNS)]);
}

}  // namespace sound_app::editor::view::ruler
