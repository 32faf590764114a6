#include "app/ui/chrome/card.hpp"

#include <algorithm>
#include <chrono>

namespace ui::chrome {

namespace {

constexpr int HALVINGS = 24;
constexpr float X1 = 0.2f;
constexpr std::chrono::milliseconds ENTRY{160};
constexpr std::chrono::milliseconds REDUCED_ENTRY{80};

// The preference as last given; the system's setting is asked each time,
// since it changes under the running program.
struct ReducedMotionPreference {
    bool on = false;
};

}  // namespace

float card_easing(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float lo = 0;
    float hi = 1;
    for (int i = 0; i < HALVINGS; ++i) {
        const float u = (lo + hi) / 2;
        const float x = 3 * (1 - u) * (1 - u) * u * X1 + u * u * u;
        if (t > x) {
            lo = u;
        } else {
            hi = u;
        }
    }
    const float u = (lo + hi) / 2;
    return 3 * (1 - u) * u * u + u * u * u;
}

void set_reduced_motion_preference(bool on, fw::App& app) {
    const auto* held = app.try_global<ReducedMotionPreference>();
    if ((held != nullptr && held->on) == on) {
        return;
    }
    app.set_global(ReducedMotionPreference{.on = on});
    app.refresh_windows();
}

bool reduced_motion(fw::App& app) {
    const auto* preference = app.try_global<ReducedMotionPreference>();
    return (preference != nullptr && preference->on) || app.platform().reduced_motion();
}

fw::Animation card_entry(fw::App& app) {
    return {.duration = reduced_motion(app) ? fw::Duration(REDUCED_ENTRY) : fw::Duration(ENTRY),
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
