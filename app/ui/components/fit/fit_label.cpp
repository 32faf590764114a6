#include "app/ui/components/fit/fit_label.hpp"

#include "app/ui/components/kbd/tooltip.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::fit {
namespace {

constexpr float TOLERANCE = 0.5f;

using SharedFlags = std::shared_ptr<FitFlags>;

SharedFlags fit_state(const fw::ElementId& id, fw::Window& window) {
    return fw::with_element_state<SharedFlags>(window, id, [](std::optional<SharedFlags>& state) {
        if (!state) {
            state = std::make_shared<FitFlags>();
        }
        return *state;
    });
}

}  // namespace

FitFlags decide_fit(float width, float available, std::optional<float> hide_below) {
    FitFlags flags;
    flags.overflowing = width > available + TOLERANCE;
    flags.hidden = flags.overflowing && hide_below && available < *hide_below;
    return flags;
}

fw::AnyElement FitLabel::render(fw::Window& window, fw::App&) && {
    const SharedFlags flags = fit_state(id_, window);
    const FitFlags shown = *flags;
    auto measure =
        fw::canvas(
            [flags, text = text_, hide_below = hide_below_](fw::Bounds b, fw::Window& w, fw::App&) {
                const float width = fw::text_system(w).line_width(text, fw::text_style(w));
                const FitFlags now = decide_fit(width, b.size.width, hide_below);
                if (now != *flags) {
                    *flags = now;
                    w.refresh();
                }
            },
            {})
            .absolute()
            .top(0)
            .left(0)
            .size_full();
    fw::Div label = std::move(base_)
                        .id(id_)
                        .relative()
                        .min_w(20)
                        .overflow_hidden()
                        .whitespace_nowrap()
                        .text_ellipsis();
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
