/*
 * Draws the options as radio segments inside one group element and reports a newly picked index
 * through on_change. The selected index is read and not changed here, so a pick shows once the
 * owner renders the control again with the new index. The group holds a single focus handle: a
 * press on a segment focuses it, and the key listener on the track then moves the choice from
 * there. The same size table feeds both the drawing and the width estimates, which keeps the two
 * in step.
 */
#include "app/ui/components/segmented/segmented_control.hpp"

#include <algorithm>

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/fit/fit_label.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/tabs/tab_strip.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::components::segmented {
namespace {

using fw::App;
using fw::Window;

struct Sizes {
    float height;
    float pad;
    float text;
    float line;
};

Sizes sizes_of(Density density) {
    return density == Density::Compact ? Sizes{24, 9, 12, 16} : Sizes{28, 12, 13, 18};
}

fw::AnyElement segment(const SegmentOption& option, std::size_t index, bool chosen, Density density,
                       bool full_width, bool wrap, const fw::FocusHandle& focus,
                       const std::shared_ptr<ChangeFn>& on_change,
                       const ui::palette::Palette& palette) {
    const Sizes s = sizes_of(density);
    fw::Div element =
        fw::div()
            .id(static_cast<std::uint64_t>(index))
            .role(fw::Role::Radio)
            .a11y_name(option.accessible_name())
            .a11y_selected(chosen)
            .h(s.height)
            .px(s.pad)
            .min_w(segment_estimate(option, density))
            .flex()
            .flex_row()
            .items_center()
            .justify_center()
            .gap(6)
            .rounded(6)
            .whitespace_nowrap()
            .text_size(s.text)
            .line_height(s.line)
            .font_weight(500)
            .cursor_pointer()
            .hover([&palette](fw::StyleLayer l) { return std::move(l).text_color(palette.text); });
    // Wrapping wins over full width. With shrink 0 a segment keeps its width and moves to the next
    // line when the row is full, then grows to fill that line; flex_1 instead divides a single
    // line between the segments.
    if (wrap) {
        element = std::move(element).flex_grow(1).flex_shrink(0);
    } else if (full_width) {
        element = std::move(element).flex_1();
    }
    if (chosen) {
        element = std::move(element).text_color(palette.text).bg(palette.segment_selected);
        if (!palette.dark) {
            element = std::move(element).shadow({{fw::black().opacity(0.06f), {0, 1}, 2, 0},
                                                 {fw::black().opacity(0.05f), {0, 0}, 0, 1}});
        }
    } else {
        element = std::move(element).text_color(palette.text_muted);
    }
    if (option.icon_path()) {
        element = std::move(element).child(
            fw::div().flex_shrink_0().flex().child(fw::svg(*option.icon_path()).size(16)));
    }
    if (option.label_text()) {
        fw::Div box = fw::div().min_w(0).flex().items_center();
        // With a tip, the label is cut plainly, since the segment's own tooltip is attached below;
        // without one, fit_label handles a label that does not fit.
        if (option.tip_record()) {
            box = std::move(box).truncate().child(*option.label_text());
        } else {
            box = std::move(box).child(
                ui::fit::fit_label(fw::ElementId("segment-label", index), *option.label_text()));
        }
        element = std::move(element).child(std::move(box));
    }
    if (option.tip_record()) {
        element = std::move(element).tooltip(
            [tip = *option.tip_record()](Window&, App& a) { return tooltip::Tip::build(tip, a); });
    }
    return fw::into_any_element(std::move(element).on_mouse_down(
        fw::MouseButton::Left,
        [index, chosen, focus, on_change](const fw::MouseDownEvent&, Window& w, App& a) {
            fw::prevent_default(w);
            fw::focus(w, focus);
            // Pressing the chosen segment still takes the focus but reports nothing, so on_change
            // is not called with the index already selected.
            if (on_change && !chosen) {
                (*on_change)(index, w, a);
            }
        }));
}

// What the control chooses between, as the tooltips name the choice: its
// options' names joined.
std::string group_name(const std::vector<SegmentOption>& options) {
    std::string name;
    for (const SegmentOption& option : options) {
        // The separator is written once the name has some text: "Day" and "Week" give "Day /
        // Week", and a nameless first option leaves no leading slash.
        name += name.empty() ? "" : " / ";
        name += option.accessible_name();
    }
    return name;
}

}  // namespace

std::string SegmentOption::accessible_name() const {
    // Presence counts, not content: a label set to an empty string is returned as it is and the
    // tip is not consulted.
    if (label_) {
        return *label_;
    }
    return tip_ ? tip_->label : std::string();
}

float segment_estimate(const SegmentOption& option, Density density) {
    // An option with icon and label at normal density gives 2 × 12 + 16 + 24 + 6 = 70; a compact
    // one with a label alone gives 2 × 9 + 24 = 42.
    float width = 2 * sizes_of(density).pad;
    width += option.icon_path() ? 16 : 0;
    width += option.label_text() ? 24 : 0;
    width += option.icon_path() && option.label_text() ? 6 : 0;
    return width;
}

float control_min_width(const std::vector<SegmentOption>& options, Density density, bool wrap) {
    float width = 0;
    for (const SegmentOption& option : options) {
        const float estimate = segment_estimate(option, density);
        width = wrap ? std::max(width, estimate) : width + estimate;
    }
    // The empty check keeps size() - 1 from wrapping round to a huge unsigned number. Three normal
    // label segments give 3 × 48 + 2 × 2 + 4 = 152, or 4 + 48 = 52 with wrapping; no options give
    // 4.
    if (!wrap && !options.empty()) {
        width += 2 * static_cast<float>(options.size() - 1);
    }
    return 4 + width;
}

fw::AnyElement SegmentedControl::render(Window& window, App& app) && {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const fw::FocusHandle focus = elements::keyed_focus_handle(id_, window);
    std::vector<fw::AnyElement> segments;
    segments.reserve(options_.size());
    for (std::size_t i = 0; i < options_.size(); ++i) {
        // A selected index past the end matches no segment, so none is drawn as chosen.
        segments.push_back(segment(options_[i], i, i == selected_, density_, full_width_, wrap_,
                                   focus, on_change_, palette));
    }
    fw::Div track =
        fw::div()
            .id(id_)
            .role(fw::Role::Group)
            .a11y_name(group_name(options_))
            .track_focus(focus)
            .flex()
            .flex_row()
            .min_w(control_min_width(options_, density_, wrap_))
            .p(2)
            .gap(2)
            .rounded(8)
            .bg(palette.fill)
            .when(full_width_, [](fw::Div d) { return std::move(d).w_full(); })
            .when(wrap_, [](fw::Div d) { return std::move(d).flex_wrap(); })
            .on_key_down([on_change = on_change_, selected = selected_, count = options_.size()](
                             const fw::KeyDownEvent& e, Window& w, App& a) {
                if (!elements::unmodified(e.keystroke)) {
                    return;
                }
                // Navigation starts from the index selected when this frame was built. A key that
                // changes nothing is not stopped here, so the views around the control can still
                // act on it.
                const tabs::Navigation to = tabs::nav_index(e.keystroke.key, selected, count);
                if (to.changed && on_change) {
                    fw::stop_propagation(w);
                    (*on_change)(to.index, w, a);
                }
            })
            .children(std::move(segments));
    return fw::into_any_element(elements::with_focus_ring(std::move(track), palette));
}

}  // namespace ui::components::segmented
