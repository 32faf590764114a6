#include "app/ui/chrome/title_bar/title_bar.hpp"

#include <algorithm>

#include "app/ui/chrome/logo/brand_logo.hpp"
#include "app/ui/chrome/title_bar/caption_buttons.hpp"
#include "app/ui/chrome/title_bar/menu_strip.hpp"
#include "framework/pack/theme.hpp"

namespace ui::chrome {
namespace {

using fw::App;
using fw::Window;

// Room the trailing row never takes from the window: the caption buttons'
// width and a little more.
constexpr float TRAILING_ALLOWANCE = 144;

}  // namespace

fw::AnyElement TitleBar::render(Window& window, App& app) && {
    fw::Div leading_group =
        fw::div()
            .id("title-bar-leading")
            .focus_region()
            .flex()
            .items_center()
            .gap(4)
            .h_full()
            .occlude()
            .child(fw::div().flex().items_center().px(6).child(logo::BrandLogo{.size = 16}));
    if (menu) {
        leading_group = std::move(leading_group).child(MenuStrip{.mode = *menu});
    }
    leading_group = std::move(leading_group).children(std::move(leading));

    fw::Div center_slot = fw::div().flex().items_center().justify_center().px(12).h_full();
    center_slot = center_fixed ? std::move(center_slot).flex_shrink_0()
                               : std::move(center_slot).flex_shrink(1).min_w(0);
    if (center) {
        center_slot = std::move(center_slot).child(std::move(*center));
    }

    components::overflow::OverflowRow row =
        components::overflow::overflow_row("title-bar-trailing").gap(4).occlude();
    for (components::overflow::OverflowItem& item : trailing) {
        row = std::move(row).item(std::move(item.element), std::move(item.menu_item));
    }
    const float limit = std::max(window.viewport().width() - TRAILING_ALLOWANCE, 0.0f);
    fw::Div trailing_area = fw::div()
                                .flex_grow(1)
                                .flex_shrink(1)
                                .flex_basis(0)
                                .min_w(0)
                                .max_w(limit)
                                .h_full()
                                .flex()
                                .items_center()
                                .child(std::move(row));

    fw::Div drag = fw::div()
                       .id("title-bar-drag")
                       .flex()
                       .items_center()
                       .flex_grow(1)
                       .flex_shrink(1)
                       .flex_basis(0)
                       .min_w(0)
                       .h_full()
                       .pl(8)
                       .pr(6)
                       .window_control(fw::WindowControl::Drag)
                       .child(fw::div()
                                  .flex()
                                  .items_center()
                                  .flex_grow(1)
                                  .flex_shrink(1)
                                  .flex_basis(0)
                                  .min_w(0)
                                  .h_full()
                                  .child(std::move(leading_group)))
                       .child(std::move(center_slot))
                       .child(std::move(trailing_area));

    const fw::Hsla background =
        transparent ? fw::hsla(0, 0, 0, 0) : fw::pack::theme_color(app, "title_bar.background");
    return fw::into_any_element(
        fw::div()
            .id("title-bar")
            .relative()
            .flex()
            .items_center()
            .w_full()
            .h(TITLE_BAR_HEIGHT)
            .flex_shrink_0()
            .bg(background)
            .child(std::move(drag))
            .child(CaptionButtons{})
            // The bottom border lies over the strip rather than taking a
            // pixel of its height, so that the content is centred on whole
            // pixels and the logo and icons stay sharp.
            .child(fw::div()
                       .id("title-bar-border")
                       .absolute()
                       .left(0)
                       .bottom(0)
                       .w_full()
                       .h(1)
                       .bg(fw::pack::theme_color(app, "title_bar.border"))));
}

}  // namespace ui::chrome
