/*
 * Measures every label, picks the tabs that fit the room noted after an earlier layout, and builds
 * the row, adding a More button with a menu when some are left out. The room is known only once
 * layout has run, so an invisible canvas over the bar writes it into an object kept under the
 * bar's id and asks for another draw, in which render reads it. Presses, keys and menu entries all
 * end in choose, which hands an index to the caller's callback; the selection itself is not stored
 * here.
 */
#include "app/ui/chrome/panel_tabs/panel_tabs.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/fit/fit_label.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/menu/menu.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "app/ui/components/tabs/tab_strip.hpp"
#include "framework/pack/popover.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::chrome::panel_tabs {
namespace {

using fw::App;
using fw::Window;

// Labels are measured as 13 px text of weight 500 with 6 px either side,
// so that the left panel's three tabs share its row in every language.
constexpr float LABEL_SIZE = 13;
constexpr std::uint16_t LABEL_WEIGHT = 500;
constexpr float LABEL_PADDING = 6;
// Beside the More text: its chevron, gap and padding (18), and the gap
// before it (4).
constexpr float MORE_ALLOWANCE = 18 + PANEL_TAB_GAP;
// The bar's two side paddings; the panel's frame pads it already.
constexpr float BAR_PADDING = 4;
// Slack in px for both the fit test and the room comparison: a row 0.4 px too wide still counts as
// fitting, and a room that moved by 0.4 px causes no redraw.
constexpr float TOLERANCE = 0.5f;
// Size and weight have to agree with LABEL_SIZE and LABEL_WEIGHT: widths are measured with those
// and the text is drawn with these.
constexpr ui::text_style::Preset TAB_TEXT{13, 18, 500};

// Adds one gap between neighbouring shown tabs: widths 50, 60 and 70 give 180 + 2 × 4 = 188. The
// More button is not counted; visible_tabs adds it.
float row_width(std::span<const float> widths, const std::vector<bool>& shown) {
    float sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (shown[i]) {
            sum += widths[i];
            ++count;
        }
    }
    // With no tab shown, subtracting one from the unsigned count would wrap to a huge number of
    // gaps.
    return sum + PANEL_TAB_GAP * static_cast<float>(count > 0 ? count - 1 : 0);
}

using SharedRoom = std::shared_ptr<PanelTabsRoom>;

// A shared pointer, so that the canvas callback can write the same object that render reads in the
// next draw.
SharedRoom room_state(const fw::ElementId& id, Window& window) {
    return fw::with_element_state<SharedRoom>(window, fw::ElementId(id.text() + "-room"),
                                              [](std::optional<SharedRoom>& state) {
                                                  // The first draw under this id starts unmeasured,
                                                  // which makes visible_tabs show every tab.
                                                  if (!state) {
                                                      state = std::make_shared<PanelTabsRoom>();
                                                  }
                                                  return *state;
                                              });
}

// An invisible element over the whole bar that stores the room after
// layout and draws again when it changed by more than half a pixel.
fw::CanvasElement room_measure(const SharedRoom& room) {
    return fw::canvas(
               [room](fw::Bounds bounds, Window& w, App&) {
                   // The canvas covers the bar with its side paddings, so a 300 px bar leaves 292
                   // px for the tabs.
                   const float width = bounds.size.width - 2 * BAR_PADDING;
                   // The comparison ends the cycle of drawing: the refresh leads to a layout that
                   // finds the same width and asks for nothing more. The measured flag lets the
                   // first result through even when the width is 0.
                   if (!room->measured || std::abs(room->room - width) > TOLERANCE) {
                       room->measured = true;
                       room->room = width;
                       w.refresh();
                   }
               },
               {})
        .absolute()
        .top(0)
        .left(0)
        .size_full();
}

// The one place where the callback is called, so an empty pointer is handled once for presses,
// keys and menu entries.
void choose(const SelectFn& on_select, std::size_t index, Window& window, App& app) {
    if (on_select) {
        (*on_select)(index, window, app);
    }
}

// A label without a hint goes through fit_label; one with a hint is cut off when too narrow, as
// tab_element gives that tab a tooltip holding the label.
fw::AnyElement tab_label(const std::string& label, const std::optional<std::string>& hint) {
    fw::Div row = fw::div().min_w(0).flex().items_center();
    if (!hint) {
        return fw::into_any_element(std::move(row).child(ui::fit::fit_label("label", label)));
    }
    return fw::into_any_element(
        std::move(row).child(fw::div().min_w(0).truncate().child(fw::text(label))));
}

// The "More" tab that opens the list of the tabs left out.
fw::Div more_button(const std::string& label, fw::Hsla muted, fw::Hsla text) {
    // Beside its text the button takes 26 px: padding 4 + 4, gap 4 and chevron 14. The measured
    // text width brings 12 px of label padding and MORE_ALLOWANCE another 18, so the reserved room
    // covers it; keep that true when changing these numbers. It does not shrink, the tabs do.
    return ui::text_style::apply(fw::div(), TAB_TEXT)
        .id("more")
        .role(fw::Role::Tab)
        .a11y_name(label)
        .h(36)
        .flex_shrink_0()
        .px(4)
        .flex()
        .items_center()
        .gap(4)
        .border_b(2)
        .border_color(fw::hsla(0, 0, 0, 0))
        .text_color(muted)
        .cursor_pointer()
        .hover([text](fw::StyleLayer s) { return std::move(s).text_color(text); })
        .child(fw::div().min_w(0).flex().items_center().child(fw::text(label)))
        .child(fw::svg("icons/chevron-down.svg").size(14));
}

}  // namespace

// Example with widths 60, 70, 80, a More text of 40 and a room of 200: the full row needs 218, so
// More comes in and costs 40 + 22. Tabs 0 and 1 then need 134 + 62 = 196 and stay, tab 2 goes.
// With tab 2 selected, tabs 1 and 0 are both dropped, since 0 and 2 together would need 206.
std::vector<bool> visible_tabs(std::span<const float> widths, float more_width,
                               std::size_t selected, const PanelTabsRoom& room) {
    const std::size_t n = widths.size();
    std::vector<bool> shown(n, true);
    const float limit = room.room + TOLERANCE;
    // The full row is tested without More's room, because a row that fits has no such button.
    if (!room.measured || limit >= row_width(widths, shown)) {
        return shown;
    }
    const auto too_wide = [&] {
        return row_width(widths, shown) + more_width + MORE_ALLOWANCE > limit;
    };
    shown.assign(n, false);
    // Stopping at the first misfit keeps the shown tabs a run from the start: a narrow tab behind
    // a wide one is not pulled forward.
    for (std::size_t i = 0; i < n; ++i) {
        shown[i] = true;
        if (too_wide()) {
            shown[i] = false;
            break;
        }
    }
    // An index past the end selects nothing, so no tab is forced into the row.
    if (selected < n) {
        shown[selected] = true;
        // Drops tabs from the end until the row fits. The selected one is passed over, even if it
        // is too wide alone; the result may then still exceed the room.
        for (std::size_t i = n; i-- > 0 && too_wide();) {
            if (i != selected && shown[i]) {
                shown[i] = false;
            }
        }
    }
    return shown;
}

namespace {

// The arrows, Home and End choose another tab.
auto tab_keys(std::size_t n, std::size_t selected, SelectFn on_select) {
    return [n, selected, on_select = std::move(on_select)](const fw::KeyDownEvent& e, Window& w,
                                                           App& a) {
        const std::string& key = e.keystroke.key;
        const bool moves = key == "left" || key == "up" || key == "right" || key == "down" ||
                           key == "home" || key == "end";
        // Other keys leave before nav_index is asked, and so does a bar without tabs, which has no
        // index to move to.
        if (n == 0 || !moves) {
            return;
        }
        const components::tabs::Navigation to = components::tabs::nav_index(key, selected, n);
        // The event is stopped only when the selection changes and someone is told; otherwise
        // outer handlers still get the key.
        if (to.changed && on_select) {
            fw::stop_propagation(w);
            choose(on_select, to.index, w, a);
        }
    };
}

// What one tab of the row shows.
struct TabLook {
    std::size_t index = 0;
    // Borrowed from the labels of the PanelTabs being rendered, so a TabLook must not outlive that
    // call.
    const std::string* label = nullptr;
    std::optional<std::string> hint;
    float width = 0;
    bool selected = false;
};

// A tab of the row, underlined when selected; a press chooses it.
fw::Div tab_element(const TabLook& tab, const SelectFn& on_select,
                    const ui::palette::Palette& palette) {
    const std::size_t k = tab.index;
    const fw::Hsla text_colour = tab.selected ? palette.text : palette.text_muted;
    // The measured width is only the basis: the tab can shrink from it down to 40 px. The bottom
    // border is there on unselected tabs too, merely transparent, so selecting a tab does not
    // shift its text.
    fw::Div element =
        ui::text_style::apply(fw::div(), TAB_TEXT)
            .id(fw::ElementId(static_cast<std::uint64_t>(k)))
            .role(fw::Role::Tab)
            .a11y_name(*tab.label)
            .a11y_selected(tab.selected)
            .h(36)
            .min_w(40)
            .flex_basis(tab.width)
            .flex_shrink(1)
            .px(4)
            .flex()
            .items_center()
            .justify_center()
            .border_b(2)
            .border_color(tab.selected ? palette.text : fw::hsla(0, 0, 0, 0))
            .text_color(text_colour)
            .cursor_pointer()
            .hover([palette_text = palette.text](fw::StyleLayer s) {
                return std::move(s).text_color(palette_text);
            })
            .on_mouse_down(fw::MouseButton::Left,
                           [k, on_select](const fw::MouseDownEvent&, Window& w, App& a) {
                               fw::prevent_default(w);
                               choose(on_select, k, w, a);
                           })
            .child(tab_label(*tab.label, tab.hint));
    if (tab.hint) {
        element = std::move(element).tooltip(
            [tip = components::tooltip::Tip{.label = *tab.label, .description = *tab.hint}](
                Window&, App& a) { return components::tooltip::Tip::build(tip, a); });
    }
    return element;
}

// More, with the menu of the tabs left out of the row (`hidden`, in order).
fw::AnyElement more_menu(const std::string& key, const std::string& more_text,
                         std::vector<components::menu::MenuItem> hidden,
                         const std::vector<bool>& shown, const SelectFn& on_select,
                         const ui::palette::Palette& palette) {
    auto trigger = components::menu::popover_trigger(
        [more_text, muted = palette.text_muted, text = palette.text](Window&, App&) {
            return more_button(more_text, muted, text);
        });
    // The closure is not mutable, so its hidden entries stay unchanged and each run builds a fresh
    // list with actions.
    auto content = [hidden = std::move(hidden), shown, on_select](fw::pack::PopoverHandle handle,
                                                                  Window&, App&) {
        std::vector<components::menu::MenuItem> items;
        // Counts through the hidden entries while k walks all tabs: with tabs 1 and 3 of four left
        // out, entries 0 and 1 choose tabs 1 and 3. This relies on render adding the entries in
        // tab order from the same shown list.
        std::size_t entry = 0;
        for (std::size_t k = 0; k < shown.size(); ++k) {
            if (shown[k]) {
                continue;
            }
            items.push_back(
                hidden[entry++].with_action(std::make_shared<fw::Fn<void(Window&, App&)>>(
                    [handle, k, on_select](Window& w, App& a) {
                        handle.dismiss(w);
                        choose(on_select, k, w, a);
                    })));
        }
        return components::menu::Menu(std::move(items));
    };
    return fw::into_any_element(
        fw::pack::popover(fw::ElementId(key + "-more"), std::move(trigger), std::move(content)));
}

}  // namespace

fw::AnyElement PanelTabs::render(Window& window, App& app) && {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const std::size_t n = labels.size();
    // Holds the room of an earlier layout, so a resized bar is first drawn with the old cut and
    // corrected by the refresh.
    const SharedRoom room = room_state(id, window);
    std::vector<float> widths;
    widths.reserve(n);
    for (const std::string& label : labels) {
        widths.push_back(
            ui::fit::measure_label(label, LABEL_SIZE, LABEL_WEIGHT, LABEL_PADDING, window));
    }
    const std::string more_text(texts::ComponentTexts::current().more);
    const float more_width =
        ui::fit::measure_label(more_text, LABEL_SIZE, LABEL_WEIGHT, LABEL_PADDING, window);
    const std::vector<bool> shown = visible_tabs(widths, more_width, selected, *room);

    // The bar takes its width from the panel, not from its tabs: min_w(0) and hidden overflow let
    // it be narrower than its content, without which the measured room would follow the tabs.
    // relative() makes it the box that the absolute canvas fills.
    fw::Div bar = fw::div()
                      .id(id)
                      .role(fw::Role::TabList)
                      .a11y_name(a11y_name)
                      .track_focus(elements::keyed_focus_handle(id, window))
                      .w_full()
                      .min_w(0)
                      .overflow_hidden()
                      .relative()
                      .flex()
                      .gap(PANEL_TAB_GAP)
                      .px(BAR_PADDING)
                      .pt(8)
                      .bg(palette.surface)
                      .border_b(1)
                      .border_color(palette.border)
                      .on_key_down(tab_keys(n, selected, on_select))
                      .child(room_measure(room));
    bar = elements::with_focus_ring(std::move(bar), palette);

    std::vector<components::menu::MenuItem> hidden;
    const std::string key = id.text();
    for (std::size_t k = 0; k < n; ++k) {
        if (!shown[k]) {
            // The empty action is a placeholder that more_menu replaces, since the real one needs
            // the popup's handle to close it.
            hidden.push_back(components::menu::MenuItem::entry(key + "-more: " + std::to_string(k),
                                                               labels[k], [](Window&, App&) {}));
            continue;
        }
        const TabLook tab{.index = k,
                          .label = &labels[k],
                          .hint = k < hints.size() ? hints[k] : std::nullopt,
                          .width = widths[k],
                          .selected = k == selected};
        bar = std::move(bar).child(tab_element(tab, on_select, palette));
    }
    if (hidden.empty()) {
        return fw::into_any_element(std::move(bar));
    }
    return fw::into_any_element(std::move(bar).child(
        more_menu(key, more_text, std::move(hidden), shown, on_select, palette)));
}

}  // namespace ui::chrome::panel_tabs
