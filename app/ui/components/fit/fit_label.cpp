/*
 * Draws a one-line label that adapts to the room it gets. The room is known only after layout, so
 * each render uses the decision stored by the last measuring, and an overlay measures again and
 * asks for another frame if the result differs. The stored state is kept under the element id,
 * which must therefore stay the same between frames.
 */
#include "app/ui/components/fit/fit_label.hpp"

#include <algorithm>
#include <cmath>

#include "app/ui/components/kbd/tooltip.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::fit {
namespace {

// Half a pixel of slack against rounding: in 100 px a text of 100.4 px fits and one of 100.6 px
// overflows.
constexpr float TOLERANCE = 0.5f;

// What the last measuring found: the decision and the text's own width.
struct Measured {
    FitFlags flags;
    float text_width = 0;
};
using SharedMeasured = std::shared_ptr<Measured>;

// The first call for an id creates the state with a text width of 0; later calls return the same
// object, so what the overlay writes is there for the next render.
SharedMeasured fit_state(const fw::ElementId& id, fw::Window& window) {
    return fw::with_element_state<SharedMeasured>(window, id,
                                                  [](std::optional<SharedMeasured>& state) {
                                                      if (!state) {
                                                          state = std::make_shared<Measured>();
                                                      }
                                                      return *state;
                                                  });
}

// The narrowest a label is laid out.
constexpr float LEAST_WIDTH = 20;

}  // namespace

FitFlags decide_fit(float width, float available, std::optional<float> hide_below) {
    FitFlags flags;
    flags.overflowing = width > available + TOLERANCE;
    // Only a text that overflows is hidden. With a limit of 40 and 30 px available, a 60 px text
    // is hidden but a 25 px one stays.
    flags.hidden = flags.overflowing && hide_below && available < *hide_below;
    return flags;
}

fw::AnyElement FitLabel::render(fw::Window& window, fw::App&) && {
    const SharedMeasured measured = fit_state(id_, window);
    const FitFlags shown = measured->flags;
    auto measure = fw::canvas(
                       [measured, text = text_, hide_below = hide_below_, keep = keep_](
                           fw::Bounds b, fw::Window& w, fw::App&) {
                           const float width =
                               fw::text_system(w).line_width(text, fw::text_style(w));
                           const FitFlags now = decide_fit(width, b.size.width, hide_below);
                           // Compared before the new width is stored, or the difference would be
                           // zero. The width matters only with a kept width, where it sets the
                           // label's minimum.
                           const bool kept_width_changed =
                               keep && std::abs(width - measured->text_width) > TOLERANCE;
                           measured->text_width = width;
                           // Refreshing only on a change lets the frames settle; an unconditional
                           // refresh would redraw without end.
                           if (now != measured->flags || kept_width_changed) {
                               measured->flags = now;
                               w.refresh();
                           }
                       },
                       {})
                       .absolute()
                       .top(0)
                       .left(0)
                       .size_full();
    // With a kept width of 80 the minimum is 50 for a 50 px text, 80 for a 200 px one and 20 for a
    // 10 px one.
    fw::Div label = std::move(base_)
                        .id(id_)
                        .relative()
                        .min_w(keep_ ? std::max(std::min(measured->text_width, *keep_), LEAST_WIDTH)
                                     : LEAST_WIDTH)
                        .overflow_hidden()
                        .whitespace_nowrap()
                        .text_ellipsis();
    // A hidden text stays in as an invisible child and the overlay is added either way, so
    // measuring goes on and the label can return when there is room.
    if (shown.hidden) {
        label = std::move(label).child(fw::div().invisible().child(text_));
    } else {
        label = std::move(label).child(text_);
    }
    label = std::move(label).child(std::move(measure));
    if (shown.overflowing && !shown.hidden) {
        label = std::move(label).tooltip([text = text_](fw::Window&, fw::App& a) {
            return ui::components::tooltip::Tip::build({.label = text}, a);
        });
    }
    return fw::into_any_element(std::move(label));
}

}  // namespace ui::fit
