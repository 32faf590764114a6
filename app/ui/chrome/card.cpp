/*
 * Supplies the motion and shadow that floating cards share: the entry animation carries the easing
 * function by pointer, and the shadows depend only on whether the palette is dark.
 */
#include "app/ui/chrome/card.hpp"

#include <algorithm>
#include <chrono>

#include "framework/pack/motion.hpp"

namespace ui::chrome {

namespace {

// Leaves an interval of 2^-24, about the precision of a float near 1.
constexpr int HALVINGS = 24;
constexpr float X1 = 0.2f;
constexpr std::chrono::milliseconds ENTRY{160};
constexpr std::chrono::milliseconds REDUCED_ENTRY{80};

}  // namespace

float card_easing(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float lo = 0;
    float hi = 1;
    for (int i = 0; i < HALVINGS; ++i) {
        const float u = (lo + hi) / 2;
        // The second control point's x is 0, so its term drops out. x rises steadily with u, which
        // the halving relies on.
        const float x = 3 * (1 - u) * (1 - u) * u * X1 + u * u * u;
        if (t > x) {
            lo = u;
        } else {
            hi = u;
        }
    }
    const float u = (lo + hi) / 2;
    // The control points' y are 0 and 1. At t = 0.2 the parameter is 0.5, and so is the result.
    return 3 * (1 - u) * u * u + u * u * u;
}

fw::Animation card_entry(fw::App& app) {
    return {.duration =
                fw::pack::reduced_motion(app) ? fw::Duration(REDUCED_ENTRY) : fw::Duration(ENTRY),
            .once = true,
            .easing = &card_easing};
}

std::vector<fw::BoxShadow> card_shadows(const ui::palette::Palette& palette) {
    if (palette.dark) {
        return {{.color = fw::black().opacity(0.6f), .offset = {0, 20}, .blur = 60, .spread = 0},
                {.color = fw::white().opacity(0.08f), .offset = {0, 0}, .blur = 0, .spread = 1}};
    }
    return {{.color = fw::black().opacity(0.18f), .offset = {0, 16}, .blur = 48, .spread = 0},
            {.color = fw::black().opacity(0.06f), .offset = {0, 0}, .blur = 0, .spread = 1}};
}

}  // namespace ui::chrome
