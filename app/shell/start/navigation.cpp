/*
 * Builds the side bar's tab items and the title rows of pages and sections. An item takes its
 * state from the frame's NavContext and reports a click or key press through the context's
 * switch_to, so nothing here remembers which tab is current; the next frame's context does.
 */
#include "app/shell/start/navigation.hpp"

#include "app/ui/components/fit/fit_label.hpp"

namespace shell::home {

fw::Div side_label(const std::string& label, std::uint16_t weight, const Look& look) {
    // A zero basis with growth gives the label the room that the icon and the badge leave.
    // min_w(0) lets it become narrower than its text; without it a long name would push the badge
    // out of the row.
    return fw::div().flex_grow(1).flex_shrink(1).flex_basis(0).min_w(0).flex().child(
        ui::text_style::apply(ui::fit::fit_label("label", label).text_color(look.text),
                              {13, 18, weight}));
}

fw::AnyElement nav_item(const NavContext& context, Tab tab, std::string_view icon,
                        std::string label, std::optional<std::size_t> count, fw::Window& window) {
    const Look& look = context.look;
    // During a search even the current tab's item is drawn unselected.
    const bool selected = context.current == tab && !context.searching;
    fw::Div item =
        icon_row(fw::Role::Tab, label, 36, icon, selected ? look.accent : look.text_muted)
            .a11y_selected(selected)
            .child(side_label(label, selected ? 600 : 500, look));
    // A count of zero still draws a badge reading "0"; only an absent count leaves it out.
    if (count) {
        item = std::move(item).child(ui::text_style::apply(fw::div()
                                                               .h(20)
                                                               .px(7)
                                                               .flex()
                                                               .flex_row()
                                                               .items_center()
                                                               .flex_shrink_0()
                                                               .rounded_full()
                                                               .bg(look.subtle)
                                                               .text_color(look.text_muted)
                                                               .child(std::to_string(*count)),
                                                           {12, 16, 600}));
    }
    // Only unselected items get the hover colour, so pointing at the selected one does not paint
    // over its raised surface.
    if (selected) {
        item = std::move(item).bg(look.surface).shadow(raised_shadow(look.dark));
    } else {
        item = std::move(item).hover(
            [c = look.hover](fw::StyleLayer s) { return std::move(s).bg(c); });
    }
    // The id is built from the label, and the focus handle is kept under that id, so items shown
    // together need different labels. The action copies switch_to and the tab instead of referring
    // to `context`, because it runs long after this call has returned.
    return fw::into_any_element(clickable(
        std::move(item), "nav-" + label, look,
        [switch_to = context.switch_to, tab](fw::Window& w, fw::App& a) { switch_to(tab, w, a); },
        window));
}

fw::AnyElement page_header(const Look& look, std::string title, std::string subtitle,
                           std::optional<fw::AnyElement> trailing) {
    // The text column starts from its minimum of 260 px and grows into what is left. The trailing
    // element stays beside it while 260 px, the 24 px gap and its own width fit: one 120 px wide
    // needs a row of 404 px, and in a narrower row it wraps below.
    fw::Div row =
        fw::div().flex().flex_row().flex_wrap().items_end().justify_between().gap(24).mb(8).child(
            fw::div()
                .flex_grow(1)
                .flex_shrink(1)
                .flex_basis(0)
                .min_w(260)
                .flex_col()
                .gap(6)
                .child(ui::text_style::apply(fw::div().text_color(look.text).child(title),
                                             {22, 28, 650}))
                .child(ui::text_style::apply(fw::div().text_color(look.text_muted).child(subtitle),
                                             {14, 20, 400})));
    if (trailing) {
        row = std::move(row).child(std::move(*trailing));
    }
    return fw::into_any_element(std::move(row));
}

fw::Div section_header(std::string title, std::vector<fw::AnyElement> trailing, const Look& look) {
    // With no trailing elements the title stands alone at the start of the row.
    return fw::div()
        .mt(28)
        .mb(12)
        .flex()
        .flex_row()
        .items_center()
        .justify_between()
        .child(ui::text_style::apply(fw::div().text_color(look.text).child(std::move(title)),
                                     {15, 20, 600}))
        .children(std::move(trailing));
}

}  // namespace shell::home
