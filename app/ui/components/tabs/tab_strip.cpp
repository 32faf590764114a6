/*
 * Draws a row of tabs and reports what the user asks for, without changing the selection or the
 * list itself. TabStrip::render builds each tab with tab_element, which in turn builds its close
 * button, and clicks and keys end in the shared callbacks with a tab index. The handlers keep the
 * index, selection and count they were drawn with, so a new state takes effect only once the strip
 * is rendered again. A group name per tab lets hovering anywhere on the tab switch what its close
 * button shows.
 */
#include "app/ui/components/tabs/tab_strip.hpp"

#include <algorithm>

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/fit/fit_label.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::components::tabs {
namespace {

using fw::App;
using fw::Window;

// Builds the button from up to two layers in the same square: a cross, and for a modified tab a
// dot. Hovering the tab swaps their opacity rather than adding or removing elements, so nothing in
// the tab shifts.
fw::AnyElement close_button(const Tab& tab, std::size_t index, bool selected,
                            const std::string& group, const std::shared_ptr<IndexFn>& on_close,
                            const ui::palette::Palette& palette) {
    const texts::ComponentTexts& texts = texts::ComponentTexts::current();
    const bool modified = tab.is_modified();
    // Positioned absolutely over the whole button, so the cross takes no room in the layout and
    // the dot stays centred.
    fw::Div cross = fw::div().absolute().inset_0().flex().items_center().justify_center().child(
        fw::svg("icons/x.svg").size(14));
    // Only a selected, unmodified tab shows its cross all the time. A modified tab hides it even
    // when selected, because the dot stands in its place until the tab is hovered.
    if (!selected || modified) {
        cross = std::move(cross).opacity(0).group_hover(
            group, [](fw::StyleLayer s) { return std::move(s).opacity(1); });
    }
    // The accessible name carries the tab's label, since otherwise every close button in the strip
    // would be announced alike.
    fw::Div button =
        fw::div()
            .id("close")
            .role(fw::Role::Button)
            .a11y_name(std::string(texts.close_tab) + ": " + tab.label())
            .relative()
            .size(22)
            .flex_shrink_0()
            .flex()
            .items_center()
            .justify_center()
            .rounded(4)
            .text_color(palette.text_muted)
            .cursor_pointer()
            .hover([&palette](fw::StyleLayer s) {
                return std::move(s).bg(palette.active_overlay).text_color(palette.text);
            })
            .tooltip([modified](Window&, App& a) {
                // The texts are fetched when the tip is built, while modified is the state the tab
                // was drawn with.
                const texts::ComponentTexts& t = texts::ComponentTexts::current();
                return tooltip::Tip::build(
                    {.label = std::string(t.close_tab),
                     .description =
                         modified ? std::optional<std::string>(t.not_saved) : std::nullopt,
                     .shortcut = "secondary-w"},
                    a);
            })
            .on_click([index, on_close](const fw::ClickEvent&, Window& w, App& a) {
                // The button lies inside the tab, whose own click handler selects it; without this
                // a click on the cross would select the tab as well as close it. It runs even when
                // there is no close callback.
                fw::stop_propagation(w);
                if (on_close) {
                    (*on_close)(index, w, a);
                }
            });
    // Marks unsaved changes. The dot fades out on the same group hover that brings the cross in,
    // so the two must use the same group name.
    if (modified) {
        button = std::move(button).child(
            fw::div()
                .size(8)
                .rounded_full()
                .bg(palette.text_muted)
                .group_hover(group, [](fw::StyleLayer s) { return std::move(s).opacity(0); }));
    }
    return fw::into_any_element(std::move(button).child(std::move(cross)));
}

// Builds one tab: its look by selection, its click handler, the label and the close button. The
// index passed in is the one both callbacks report.
fw::AnyElement tab_element(const std::string& strip, const Tab& tab, std::size_t index,
                           std::size_t selected, const std::shared_ptr<IndexFn>& on_select,
                           const std::shared_ptr<IndexFn>& on_close,
                           const ui::palette::Palette& palette) {
    const bool is_selected = index == selected;
    // Built from the strip's id and the position, as in "files-tab-2", so hovering one tab leaves
    // the others' close buttons alone. The element id uses the tab's key instead of its position.
    const std::string group = strip + "-tab-" + std::to_string(index);
    fw::Div element = fw::div()
                          .id(strip + "-" + tab.key())
                          .role(fw::Role::Tab)
                          .a11y_name(tab.label())
                          .a11y_selected(is_selected)
                          .group(group)
                          .h(30)
                          .max_w(220)
                          .min_w(64)
                          .flex_shrink(1)
                          .pl(12)
                          .pr(4)
                          .flex()
                          .flex_row()
                          .items_center()
                          .gap(6)
                          .rounded_t(8)
                          .text_size(13)
                          .line_height(18)
                          .cursor_pointer();
    // The selected tab gets no hover style, as it already has the full text colour and its own
    // background.
    if (is_selected) {
        element = std::move(element).font_weight(500).text_color(palette.text).bg(palette.surface);
    } else {
        element = std::move(element)
                      .font_weight(400)
                      .text_color(palette.text_muted)
                      .hover([&palette](fw::StyleLayer s) {
                          return std::move(s).bg(palette.hover_overlay).text_color(palette.text);
                      });
    }
    return fw::into_any_element(
        std::move(element)
            .on_mouse_down(fw::MouseButton::Left, [](const fw::MouseDownEvent&, Window& w,
                                                     App&) { fw::prevent_default(w); })
            .on_click([index, on_select](const fw::ClickEvent&, Window& w, App& a) {
                // The callback may be unset; the tab is then drawn the same but a click selects
                // nothing.
                if (on_select) {
                    (*on_select)(index, w, a);
                }
            })
            // Grows and shrinks from its text's width: a tab is as wide as its
            // label up to 220 px, and all tabs shrink alike when crowded.
            .child(ui::fit::fit_label("label", tab.label()).flex_grow(1).flex_shrink(1))
            .child(close_button(tab, index, is_selected, group, on_close, palette)));
}

}  // namespace

// Works out where a key moves the selection, without wrapping at either end. A key it doesn't
// know, or a move against the end, comes back as unchanged.
Navigation nav_index(std::string_view key, std::size_t current, std::size_t count) {
    // Without this, count - 1 below would wrap round to the largest size_t.
    if (count == 0) {
        return {false, current};
    }
    // A selection past the end counts as just behind the last tab: with 3 tabs and current 9,
    // "left" gives 2, the last one.
    const std::size_t at = std::min(current, count);
    std::size_t index = current;
    if (key == "left" || key == "up") {
        index = at == 0 ? 0 : at - 1;
    } else if (key == "right" || key == "down") {
        // Stops at the last tab: with 3 tabs, "right" from 2 gives min(3, 2) = 2, which is no
        // change.
        index = std::min(at + 1, count - 1);
    } else if (key == "home") {
        index = 0;
    } else if (key == "end") {
        index = count - 1;
    }
    // Compared with current itself, not the limited position, so a selection past the end that
    // moves to a real tab counts as changed.
    return {index != current, index};
}

fw::AnyElement TabStrip::render(Window& window, App& app) && {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const fw::FocusHandle focus = elements::keyed_focus_handle(id_, window);
    // Prefix for the ids and group names of the tabs, which keeps those of strips with different
    // ids apart.
    const std::string strip = id_.text();
    std::vector<fw::AnyElement> tabs;
    tabs.reserve(tabs_.size());
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        tabs.push_back(tab_element(strip, tabs_[i], i, selected_, on_select_, on_close_, palette));
    }
    fw::Div element =
        fw::div()
            .id(id_)
            .role(fw::Role::TabList)
            .track_focus(focus)
            .h(36)
            .w_full()
            .min_w(0)
            .overflow_hidden()
            .flex()
            .flex_row()
            .items_end()
            .gap(2)
            .px(8)
            .bg(palette.surface_sunken)
            .border_b(1)
            .border_color(palette.border)
            .on_key_down([on_select = on_select_, selected = selected_, count = tabs_.size()](
                             const fw::KeyDownEvent& e, Window& w, App& a) {
                // Selection and count date from the last render: two presses of "right" on tab 1
                // before the next one both ask for tab 2.
                const Navigation to = nav_index(e.keystroke.key, selected, count);
                // The key is consumed only when the selection is going to move. Other keys, and
                // arrows pressed against an end, remain for handlers further out.
                if (to.changed && on_select) {
                    fw::stop_propagation(w);
                    (*on_select)(to.index, w, a);
                }
            })
            .children(std::move(tabs));
    return fw::into_any_element(elements::with_focus_ring(std::move(element), palette));
}

}  // namespace ui::components::tabs
