// The transport bar in each transport state drawn by the Qt back end,
// offscreen, light and dark at scale 1 and 2, kept under
// build/.../renders/editor_view_transport/ for people to look at; a few
// pixels of each are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/editor/view/transport/level_meter.hpp"
#include "app/editor/view/transport/transport_bar.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "app/ui/testing/renders/tests/every_language.hpp"

namespace sound_app::editor::view::transport {
namespace {

using namespace std::chrono_literals;
using ui::testing::ViewHarness;
using ui::testing::renders::Renders;

struct Case {
    const char* name;
    TransportState state;
    float width = 1280;
};

TEST(TransportRenders, EachTransportState) {
    ViewHarness harness;
    Renders::use_qt_services(harness);
    Renders renders("editor_view_transport");
    const LiveLoudnessValues loudness{.short_term = -14.2, .integrated = -16.0};
    const Case cases[] = {
        {"stopped", {.length = 245 * 48000}},
        {"playing",
         {.length = 245 * 48000,
          .playhead = 187 * 48000,
          .playing = true,
          .loop_playback = true,
          .advanced = true,
          .output_left = 0.5f,
          .output_right = 0.3f,
          .held_peak = 0.7f,
          .loudness = loudness}},
        {"recording",
         {.length = 3600 * 48000,
          .playhead = 3 * 48000,
          .playing = true,
          .recording_for = 75s,
          .input_left = 0.4f,
          .input_right = 0.2f,
          .metronome = true,
          .punch = true,
          .session = true,
          .output_left = 0.95f,
          .output_right = 1.0f,
          .held_peak = 1.0f}},
        {"count-in", {.playing = true, .counting_in = true, .recording_for = 1s, .session = true}},
        // The tools that do not fit go into the More menu.
        {"narrow", {.length = 245 * 48000, .session = true}, 640},
    };
    for (const Case& c : cases) {
        auto window = harness.open({c.width, 68}, [state = c.state](fw::Window& w, fw::App& a) {
            return transport_bar(
                state, [](fw::App&) -> std::optional<TransportState> { return std::nullopt; }, w,
                a);
        });
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(c.name) + "-" + variant.name());
            harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            window.draw();
            window.draw();  // the tools row fits with the widths it measured
            const ui::testing::renders::Shot shot =
                renders.shoot(harness, window, "transport", c.name, variant);
            const ui::palette::Palette& palette = ui::palette::current(harness.app());
            // The bar's ground, and the play button's middle-left in primary.
            EXPECT_TRUE(shot.shows({4, 34}, palette.surface_sunken));
            const fw::Bounds play = window.find("play").bounds();
            EXPECT_TRUE(shot.shows({play.origin.x + 6, play.origin.y + 22}, palette.primary));
            // The clock's text is painted.
            EXPECT_GT(shot.ink(window.find("clock").bounds(), palette.surface_sunken), 20);
        }
        ui::testing::renders::in_every_language(harness, window, renders, "transport", c.name);
    }
}

}  // namespace
}  // namespace sound_app::editor::view::transport
