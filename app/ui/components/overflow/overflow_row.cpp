/*
 * Fits a row of elements into its space over several frames. render() reads the Measure kept under
 * the row's id, asks fit_items() what to hide, and builds the shown items, the hidden ones and,
 * when needed, the More button from more_box(). Canvases laid over each item and over the whole
 * row then write the widths that layout gave into that same Measure, and ask for another frame
 * when one changed. With nothing measured yet only stray dividers are hidden; the row settles once
 * no width moves by more than TOLERANCE.
 */
#include "app/ui/components/overflow/overflow_row.hpp"

#include <algorithm>
#include <cmath>

#include "app/ui/components/button/button.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/pack/popover.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::components::overflow {
namespace {

using fw::App;
using fw::Window;

// Half a pixel of slack, used twice: as the smallest change of width worth another frame, so that
// rounding in layout does not cause endless redraws, and as extra room in fit_items(), so that a
// row that fits exactly is not cut.
constexpr float TOLERANCE = 0.5f;

using SharedMeasure = std::shared_ptr<Measure>;

// The canvases hold this pointer by value because they run after render() has consumed the row;
// what they write is what the next render() reads.
SharedMeasure measure_state(const fw::ElementId& id, Window& window) {
    return fw::with_element_state<SharedMeasure>(window, id,
                                                 [](std::optional<SharedMeasure>& state) {
                                                     if (!state) {
                                                         state = std::make_shared<Measure>();
                                                     }
                                                     return *state;
                                                 });
}

// An unknown width counts as changed, so a first measurement is stored whatever it is. Known 100
// against 100.4 is no change, against 100.6 it is.
bool differs(const std::optional<float>& known, float now) {
    return !known || std::abs(*known - now) > TOLERANCE;
}

// Reports a wrapper's width after layout; a change draws again.
fw::CanvasElement item_measure(const SharedMeasure& measure, std::size_t index) {
    return fw::canvas(
               [measure, index](fw::Bounds b, Window& w, App&) {
                   // The list may have been resized for fewer items since this closure was made;
                   // the index is then stale, and a new frame is asked for instead of writing past
                   // the end.
                   if (index >= measure->widths.size()) {
                       w.refresh();
                   } else if (differs(measure->widths[index], b.size.width)) {
                       measure->widths[index] = b.size.width;
                       w.refresh();
                   }
               },
               {})
        .absolute()
        .top(0)
        .left(0)
        .size_full();
}

std::vector<fw::BoxShadow> card_shadows(const ui::palette::Palette& palette) {
    if (palette.dark) {
        return {{fw::black().opacity(0.5f), {0, 6}, 20, 0},
                {fw::white().opacity(0.08f), {0, 0}, 0, 1}};
    }
    return {{fw::black().opacity(0.1f), {0, 4}, 16, 0}, {fw::black().opacity(0.06f), {0, 0}, 0, 1}};
}

// Hides every divider, then shows again the first one after each run of
// shown items that another shown item follows.
void hide_stray_separators(std::vector<bool>& hidden, const std::vector<bool>& separators) {
    // Each call works the dividers out afresh, so fit_items() can repeat it after every item it
    // hides. With A | | B the first divider waits, the second does not replace it because no item
    // came between, and B brings the first back; with B hidden both stay hidden. An empty divider
    // list changes nothing.
    const std::size_t n = std::min(hidden.size(), separators.size());
    bool item_before = false;
    std::optional<std::size_t> waiting;
    for (std::size_t i = 0; i < n; ++i) {
        if (separators[i]) {
            hidden[i] = true;
            if (item_before) {
                waiting = i;
            }
            item_before = false;
        } else if (!hidden[i]) {
            if (waiting) {
                hidden[*waiting] = false;
                waiting.reset();
            }
            item_before = true;
        }
    }
}

}  // namespace

// The first item hidden gives back its width and a gap but costs the More button and its gap.
// Widths 40, 50 and 60 with gap 8 need 166; without the first they need 50 + 60 + 8, plus 8 + 28,
// which is 154.
float required_width(const Measure& measure, const std::vector<bool>& hidden, float gap) {
    const std::size_t n = std::min(measure.widths.size(), hidden.size());
    float sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!hidden[i]) {
            sum += measure.widths[i].value_or(0);
            ++count;
        }
    }
    if (count > 0) {
        sum += gap * static_cast<float>(count - 1);
    }
    if (std::ranges::find(hidden, true) != hidden.end()) {
        sum += gap + MORE_WIDTH;
    }
    return sum;
}

// Take widths 40, 50 and 60, gap 8 and a space of 150, so room is 150.5. FirstFirst hides the 40
// (154 left, still too wide), then the 50 (96) and stops. LastFirst hides only the 60, which
// leaves 134.
Fit fit_items(const Measure& measure, const std::vector<bool>& eligible, float gap,
              TakeOutOrder order, const std::vector<bool>& separators) {
    Fit fit{std::vector<bool>(eligible.size(), false), false};
    hide_stray_separators(fit.hidden, separators);
    if (!measure.available) {
        return fit;
    }
    const float room = *measure.available + TOLERANCE;
    const std::size_t n = eligible.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = order == TakeOutOrder::FirstFirst ? k : n - 1 - k;
        // Tested before each candidate, so an item goes only while the rest is still too wide.
        if (required_width(measure, fit.hidden, gap) <= room) {
            break;
        }
        if (eligible[i]) {
            fit.hidden[i] = true;
            // Taking an item out can leave a divider with nothing on one side, so the dividers are
            // settled again before the next width is summed.
            hide_stray_separators(fit.hidden, separators);
        }
    }
    // The loop does not test again after its last candidate, so the outcome is worked out here.
    fit.overflowing = required_width(measure, fit.hidden, gap) > room;
    return fit;
}

fw::AnyElement OverflowRow::render(Window& window, App& app) && {
    const SharedMeasure measure = measure_state(id_, window);
    // Widths are kept by position, not by item: added positions start unmeasured, and those past
    // the end are dropped.
    measure->widths.resize(items_.size());
    std::vector<bool> eligible;
    std::vector<bool> separators;
    eligible.reserve(items_.size());
    separators.reserve(items_.size());
    for (const OverflowItem& item : items_) {
        // Without a panel an item needs a menu entry to be taken out, since the popup could not
        // offer it otherwise; with a panel any item but a divider may go.
        eligible.push_back(!item.separator && (panel_ != nullptr || item.menu_item.has_value()));
        separators.push_back(item.separator);
    }
    const TakeOutOrder order =
        panel_ || align_start_ ? TakeOutOrder::LastFirst : TakeOutOrder::FirstFirst;
    const Fit fit = fit_items(*measure, eligible, gap_, order, separators);
    const bool any_hidden = std::ranges::find(fit.hidden, true) != fit.hidden.end();

    std::vector<fw::AnyElement> hidden_wrappers;
    std::vector<fw::AnyElement> visible_wrappers;
    std::vector<menu::MenuItem> entries;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        fw::Div wrapper = fw::div().flex().items_center();
        if (fit.hidden[i]) {
            // A hidden item is still laid out, out of the flow and unseen, so that its width stays
            // known and the row can tell when it fits again.
            wrapper = std::move(wrapper).absolute().top(0).left(0).invisible();
            if (items_[i].menu_item) {
                entries.push_back(*items_[i].menu_item);
            }
        } else {
            // While the row fits, wrappers refuse to shrink, so the widths measured are not
            // squeezed ones. Only when it is too wide with every eligible item out may they give
            // way.
            wrapper = std::move(wrapper).relative().when(
                !fit.overflowing, [](fw::Div d) { return std::move(d).flex_shrink_0(); });
        }
        wrapper =
            std::move(wrapper).child(std::move(items_[i].element)).child(item_measure(measure, i));
        (fit.hidden[i] ? hidden_wrappers : visible_wrappers)
            .push_back(fw::into_any_element(std::move(wrapper)));
    }

    const std::string key = id_.text();
    fw::Div inner = fw::div()
                        .id(key + "-group")
                        .flex()
                        .items_center()
                        .gap(gap_)
                        .when(occlude_, [](fw::Div d) { return std::move(d).occlude(); })
                        .children(std::move(visible_wrappers));
    // The menu kind needs at least one entry to list; a hidden item without one does not bring up
    // the button.
    const bool more = panel_ ? any_hidden : !entries.empty();
    if (more) {
        inner = std::move(inner).child(more_box(window, app, std::move(entries), fit.hidden));
    }

    auto space = fw::canvas(
                     [measure, end_x = end_x_, reserve = reserve_](fw::Bounds b, Window& w, App&) {
                         // With end_x 700, a left edge at 100 and a reserve of 40 the room is 560.
                         // Without end_x it is the outer box's own width less the reserve.
                         const float room = (end_x ? *end_x - b.left() : b.size.width) - reserve;
                         if (differs(measure->available, room)) {
                             measure->available = room;
                             w.refresh();
                         }
                     },
                     {})
                     .absolute()
                     .top(0)
                     .left(0)
                     .size_full();
    fw::Div outer = fw::div()
                        .relative()
                        .flex_1()
                        .h_full()
                        .flex()
                        .items_center()
                        .when(align_start_, [](fw::Div d) { return std::move(d).justify_start(); })
                        .when(!align_start_, [](fw::Div d) { return std::move(d).justify_end(); })
                        .when(!end_x_,
                              [any_hidden](fw::Div d) {
                                  // A minimum of 0 lets the box become narrower than its content,
                                  // so a shrinking window is noticed; once something is hidden,
                                  // the More button's width is kept.
                                  return std::move(d).min_w(any_hidden ? MORE_WIDTH : 0);
                              })
                        .child(std::move(space))
                        .children(std::move(hidden_wrappers))
                        .child(std::move(inner));
    if (trailing_) {
        outer = std::move(outer).child(
            fw::div().flex_1().min_w(0).flex().items_center().child(std::move(*trailing_)));
    }
    return fw::into_any_element(std::move(outer));
}

fw::AnyElement OverflowRow::more_box(Window&, App& app, std::vector<menu::MenuItem> entries,
                                     std::vector<bool> hidden) {
    const std::string key = id_.text();
    const ui::palette::Palette& palette = ui::palette::current(app);
    auto trigger = menu::popover_trigger([key](Window&, App&) {
        return button::icon_button(key + "-more-button", "icons/ellipsis.svg")
            .tooltip(
                tooltip::Tip{.label = std::string(texts::ComponentTexts::current().more)}.card());
    });
    fw::pack::PopoverContent content;
    if (panel_) {
        // The builder is shared and the flags are moved in, since the popup's content is built
        // after the row is gone. The palette is a static object, so a reference to it stays valid.
        content = [panel = panel_, hidden = std::move(hidden), &palette](fw::pack::PopoverHandle,
                                                                         Window& w, App& a) {
            std::vector<std::optional<fw::AnyElement>> built = (*panel)(w, a);
            fw::Div box = fw::div()
                              .max_w(std::min(w.viewport().width() - 32, 560.0f))
                              .p(8)
                              .flex()
                              .flex_wrap()
                              .items_center()
                              .gap(8)
                              .text_color(palette.text);
            for (std::size_t k = 0; k < built.size(); ++k) {
                // The builder gives elements for all positions, shown items included; only those
                // taken out are used. Empty elements and any beyond the row's items are passed
                // over.
                if (k < hidden.size() && hidden[k] && built[k]) {
                    box = std::move(box).child(std::move(*built[k]));
                }
            }
            return fw::into_any_element(std::move(box));
        };
    } else {
        content = [entries = std::move(entries)](fw::pack::PopoverHandle handle, Window&, App&) {
            std::vector<menu::MenuItem> shown;
            shown.reserve(entries.size());
            for (const menu::MenuItem& entry : entries) {
                // The popup closes first, then the entry's own action runs.
                shown.push_back(entry.with_action(std::make_shared<fw::Fn<void(Window&, App&)>>(
                    [handle, own = entry.action()](Window& w, App& a) {
                        handle.dismiss(w);
                        // With no action, or an empty function, the click only closes the popup.
                        if (own && *own) {
                            (*own)(w, a);
                        }
                    })));
            }
            return fw::into_any_element(menu::Menu(std::move(shown)));
        };
    }
    const std::vector<fw::BoxShadow> shadows = card_shadows(palette);
    return fw::into_any_element(fw::div().flex_shrink_0().child(
        fw::pack::Popover(key + "-more", std::move(trigger), std::move(content))
            .card_style([&palette, shadows](fw::Div card) {
                return std::move(card)
                    .bg(palette.surface_raised)
                    .border(0)
                    .rounded(8)
                    .p(4)
                    .shadow(shadows);
            })));
}

}  // namespace ui::components::overflow
