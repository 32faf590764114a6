#include "app/ui/chrome/title_bar/title_bar.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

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

// Where the leading group's content begins and ends, as the last frame laid
// it out: the room it needs, which the trailing row gives up first.
struct LeadingExtent {
    float left = 0;
    float end = 0;
    float needed() const { return std::max(end - left, 0.0f); }
};
using SharedExtent = std::shared_ptr<LeadingExtent>;

SharedExtent leading_extent(Window& window) {
    return fw::with_element_state<SharedExtent>(window, fw::ElementId("title-bar-leading-extent"),
                                                [](std::optional<SharedExtent>& state) {
                                                    if (!state) {
                                                        state = std::make_shared<LeadingExtent>();
                                                    }
                                                    return *state;
                                                });
}

// Reports an edge of the leading group; a change draws again.
fw::CanvasElement edge_of_leading(const SharedExtent& extent, float LeadingExtent::* edge) {
    return fw::canvas(
        [extent, edge](fw::Bounds b, Window& w, App&) {
            if (std::abs((*extent).*edge - b.left()) > 0.5f) {
                (*extent).*edge = b.left();
                w.refresh();
            }
        },
        {});
}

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
            // The logo is decoration: the window's name says whose it is.
            .child(fw::div().flex().items_center().px(6).a11y_hidden(true).child(
                logo::BrandLogo{.size = 16}));
    if (menu) {
        leading_group = std::move(leading_group).child(MenuStrip{.mode = *menu});
    }
    const SharedExtent extent = leading_extent(window);
    leading_group =
        std::move(leading_group)
            .child(edge_of_leading(extent, &LeadingExtent::left).absolute().top(0).left(0).size(0))
            .children(std::move(leading))
            .child(edge_of_leading(extent, &LeadingExtent::end).flex_shrink_0().size(0));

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
    // The leading area keeps what its content needs (up to the room the
    // window has), so the trailing row moves items into More first; while
    // both halves suffice the centre stays in the middle.
    const float leading_room = std::min(extent->needed(), limit);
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
                                  .min_w(leading_room)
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
