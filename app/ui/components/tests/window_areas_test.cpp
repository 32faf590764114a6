/*
 * Checks that recording an area for a window asks for a new frame only when the area differs from
 * the one recorded before, and that take() hands an area out once while last() goes on giving it.
 */
#include <gtest/gtest.h>

#include "app/ui/components/overlay/window_areas.hpp"
#include "framework/testing/element_window.hpp"

namespace ui::overlay {
namespace {

using fw::testing::open_element_window;
using fw::testing::TestApp;

TEST(WindowAreas, RecordsPerWindowAndRedrawsOnlyOnChange) {
    TestApp app;
    auto window =
        open_element_window(app, {300, 200}, [](fw::Window&, fw::App&) { return fw::div(); });
    const fw::Bounds area{{10, 20}, {100, 50}};
    // Draws, records and returns the running total of frame requests, so two equal totals in a row
    // mean that no frame was asked for in between.
    const auto record = [&](fw::Bounds b) {
        window.draw();
        window.update([&](auto&, fw::Window& w, auto& cx) { WindowAreas::record(b, w, cx.app()); });
        return window.surface().frame_requests;
    };
    const std::size_t before = window.surface().frame_requests;
    const std::size_t first = record(area);
    EXPECT_GT(first, before);
    EXPECT_EQ(record(area), first);
    const std::size_t moved = record({{10, 30}, {100, 50}});
    EXPECT_GT(moved, first);

    WindowAreas& areas = WindowAreas::global_mut(app);
    EXPECT_EQ(areas.take(window.id()), (fw::Bounds{{10, 30}, {100, 50}}));
    EXPECT_EQ(areas.take(window.id()), std::nullopt);
    EXPECT_EQ(areas.last(window.id()), (fw::Bounds{{10, 30}, {100, 50}}));
    // A window that never recorded an area has none.
    EXPECT_EQ(areas.last(fw::WindowId{999}), std::nullopt);
}

}  // namespace
}  // namespace ui::overlay
