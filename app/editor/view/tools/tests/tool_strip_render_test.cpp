// The tool strips drawn by the Qt back end, offscreen, light and dark at
// scale 1 and 2, in the states of each document kind, kept under
// build/.../renders/editor_view_tools/ for people to look at; a few pixels
// of each are checked.
#include <gtest/gtest.h>

#include <string>

#include "app/editor/view/tools/tool_strip.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/renders/renders.hpp"
#include "app/ui/testing/renders/tests/every_language.hpp"

namespace sound_app::editor::view::tools {
namespace {

using ui::testing::ViewHarness;
using ui::testing::renders::Renders;

// Pairs a strip state with a name and draws it in each theme and scale of RENDER_VARIANTS, then in
// every language. The state goes straight into tool_strip without an editor behind it, and the
// name labels both the saved picture and the trace of a failed check.
struct Case {
    const char* name;
    ToolStripState state;
};

TEST(ToolStripRenders, EachStripState) {
    ViewHarness harness;
    Renders::use_qt_services(harness);
    Renders renders("editor_view_tools");
    // Between them the cases cover a plain file, a spectrum with one channel masked and a repair
    // applied, a spectrum with a band, and a session. The first file has 44100 * 65 frames at
    // 44100, which is 65 seconds.
    const Case cases[] = {
        {"file", {.file = FileStrip{.channels = 2, .rate = 44100, .frames = 44100 * 65}}},
        {"spectrum",
         {.file = FileStrip{.channels = 2,
                            .spectrum = true,
                            .channel_mask = 1,
                            .tool = SpectralTool::Outline,
                            .fix_step = FixStep::After}}},
        {"band", {.file = FileStrip{.channels = 1, .spectrum = true, .band = true}}},
        {"session",
         {.session =
              SessionStrip{.tracks = 4, .selected_clips = 1, .snap = true, .advanced = true}}},
    };
    for (const Case& c : cases) {
        // The state is copied into the builder, which runs again for later draws. Palette and
        // strip are fetched inside it, so a new theme reaches both.
        auto window = harness.open({1280, 48}, [state = c.state](fw::Window& w, fw::App& a) {
            ToolStrip strip = tool_strip(state, editor_tool_commands(), w, a);
            const ui::palette::Palette& palette = ui::palette::current(a);
            fw::Div row = fw::div()
                              .id("strip")
                              .size_full()
                              .flex()
                              .flex_row()
                              .items_center()
                              .gap(4)
                              .px(12)
                              .bg(palette.surface)
                              .text_color(palette.text);
            // Moves the elements out of the strip, which is fine because the strip is local to
            // this build and made anew for the next.
            for (ui::components::overflow::OverflowItem& item : strip.items) {
                row = std::move(row).child(std::move(item.element));
            }
            return std::move(row).child(fw::div()
                                            .id("summary")
                                            .ml_auto()
                                            .text_size(12)
                                            .text_color(palette.text_muted)
                                            .child(fw::text(strip.summary)));
        });
        for (const ui::testing::renders::RenderVariant& variant :
             ui::testing::renders::RENDER_VARIANTS) {
            SCOPED_TRACE(std::string(c.name) + "-" + variant.name());
            // Theme and scale are set before the draw, and the shot is taken after it, so the
            // picture shows this variant and not the previous one.
            harness.set_theme(variant.theme);
            window.set_scale_factor(variant.scale);
            window.draw();
            const ui::testing::renders::Shot shot =
                renders.shoot(harness, window, "tool-strip", c.name, variant);
            const ui::palette::Palette& palette = ui::palette::current(harness.app());
            // The point lies inside the row's side padding of 12, where no item can cover the
            // surface colour.
            EXPECT_TRUE(shot.shows({4, 4}, palette.surface));
            // The first item's bounds are looked up after each draw, and its area must hold more
            // than a trace of something other than the background, which catches an item laid out
            // but left blank.
            const fw::Bounds first = window.find("strip").children()[0].bounds();
            EXPECT_GT(shot.ink(first, palette.surface), 20);
        }
        ui::testing::renders::in_every_language(harness, window, renders, "tool-strip", c.name);
    }
}

}  // namespace
}  // namespace sound_app::editor::view::tools
