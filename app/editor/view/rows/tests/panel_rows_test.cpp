// The panel row's look and hover through the real pointer path, and the
// caption's wrapping in the left panel's width.
#include <gtest/gtest.h>

#include "app/editor/view/rows/panel_rows.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/testing/view_harness.hpp"

namespace sound_app::editor::view::rows {
namespace {

using ui::testing::ViewHarness;
using ui::testing::ViewWindow;

// Both rows carry the name "open-doc" and differ only in index, so a hover that showed on both
// would mean the index no longer counts in the id.
TEST(PanelRow, RowsOfOneNameKeepTheirOwnHoverAndTheHoverReplacesTheSelectedLook) {
    ViewHarness harness;
    ViewWindow window = harness.open({248, 200}, [](fw::Window& w, fw::App& a) {
        const ui::palette::Palette& p = ui::palette::current(a);
        return fw::div()
            .flex()
            .flex_col()
            .w(248)
            .child(panel_row("open-doc", 0, w, a).child("first"))
            .child(panel_row("open-doc", 1, w, a).bg(p.primary_tint).child("second"))
            .child(section_heading("Open now", w, a));
    });
    const ui::palette::Palette& p = ui::palette::current(harness.app());
    const auto first = window.find(fw::ElementId("open-doc", 0));
    const auto second = window.find(fw::ElementId("open-doc", 1));
    // One line of text is lower than the row's minimum, so the height is exactly 32.
    EXPECT_EQ(first.bounds().height(), 32);
    EXPECT_EQ(first.style().padding.left, fw::Length::px(8));
    EXPECT_EQ(first.style().background, std::nullopt);
    // The tint is set by the caller on top of what panel_row() returns.
    EXPECT_EQ(second.style().background, p.primary_tint);

    window.hover(second.point(0.5f, 0.5f));
    // Elements are looked up again after each move of the pointer; the earlier finds only serve to
    // say where to point.
    EXPECT_EQ(window.find(fw::ElementId("open-doc", 1)).style().background, p.hover_overlay);
    EXPECT_EQ(window.find(fw::ElementId("open-doc", 0)).style().background, std::nullopt);
    window.hover(first.point(0.5f, 0.5f));
    EXPECT_EQ(window.find(fw::ElementId("open-doc", 0)).style().background, p.hover_overlay);
    // Once the pointer has left, the tint is back: the hover covers the caller's background
    // without overwriting it.
    EXPECT_EQ(window.find(fw::ElementId("open-doc", 1)).style().background, p.primary_tint);
}

// The hint has 70 characters, about 420 px at 6 px each, against the 232 px left of 248 after 8 px
// of padding on either side, so one line can't hold it.
TEST(Caption, ALongHintWrapsInsideTheLeftPanel) {
    ViewHarness harness;
    ViewWindow window = harness.open({248, 300}, [](fw::Window& w, fw::App& a) {
        return fw::div().w(248).child(
            caption("Save any effect rack as a favourite from the Effects tab on the right.", w, a)
                .id("hint"));
    });
    const auto hint = window.find("hint");
    EXPECT_LE(hint.bounds().width(), 248);
    EXPECT_GE(hint.children().front().lines().size(), 2u);  // 6 px a character, 232 px a line
    // Two lines give 10 + 32 + 10 = 52 px.
    EXPECT_EQ(hint.bounds().height(), 10 + 16 * hint.children().front().lines().size() + 10);
}

}  // namespace
}  // namespace sound_app::editor::view::rows
