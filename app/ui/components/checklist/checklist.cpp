/*
 * Draws the checklist card from the items its owner has marked. The first item not done decides
 * which row is current, and that one answer drives the outlined marker, the hint and whether the
 * final button appears. The close button and the final button share one callback, and nothing here
 * changes an item or hides the card. Without a callback neither button is built, which is what
 * lets their handlers call it unchecked.
 */
#include "app/ui/components/checklist/checklist.hpp"

#include "app/ui/components/button/button.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/palette/palette.hpp"

namespace ui::components::checklist {
namespace {

using fw::App;
using fw::Window;

// In both schemes the second entry is a 1 px outline, white on dark and black on light; the first
// is the soft shadow that lifts the card, stronger on dark.
std::vector<fw::BoxShadow> card_shadows(bool dark) {
    if (dark) {
        return {{fw::black().opacity(0.5f), {0, 6}, 20, 0},
                {fw::white().opacity(0.08f), {0, 0}, 0, 1}};
    }
    return {{fw::black().opacity(0.1f), {0, 4}, 16, 0}, {fw::black().opacity(0.06f), {0, 0}, 0, 1}};
}

// Expects a callback that is set, since both handlers call through the pointer without a test;
// render checks it before calling. Each handler holds its own share of the callback, so it
// outlives the checklist that built the button.
fw::AnyElement close_button(const fw::FocusHandle& focus, const std::shared_ptr<CloseFn>& on_close,
                            const ui::palette::Palette& palette) {
    fw::Div button =
        fw::div()
            .id("close")
            .role(fw::Role::Button)
            .a11y_name(std::string(texts::ComponentTexts::current().close_guide))
            .track_focus(focus)
            .size(28)
            .flex_shrink_0()
            .flex()
            .items_center()
            .justify_center()
            .rounded(6)
            .text_color(palette.text_muted)
            .cursor_pointer()
            .hover([&palette](fw::StyleLayer s) {
                return std::move(s).text_color(palette.text).bg(palette.hover_overlay);
            })
            .tooltip([](Window&, App& a) {
                return tooltip::Tip::build(
                    {.label = std::string(texts::ComponentTexts::current().close_guide),
                     .shortcut = "escape"},
                    a);
            })
            .on_click([on_close](const fw::ClickEvent&, Window& w, App& a) { (*on_close)(w, a); })
            .on_key_down([on_close](const fw::KeyDownEvent& e, Window& w, App& a) {
                // A plain Enter or Space does what a click does. Propagation stops first, so that
                // the same key press does not go on to handlers further out; other keys pass
                // through untouched.
                if (elements::activates(e)) {
                    fw::stop_propagation(w);
                    (*on_close)(w, a);
                }
            })
            .child(fw::svg("icons/x.svg").size(16));
    return fw::into_any_element(elements::with_focus_ring(std::move(button), palette));
}

fw::AnyElement step_row(const ChecklistItem& item, std::size_t index, bool current,
                        const std::optional<std::string>& hint,
                        const ui::palette::Palette& palette) {
    fw::Div marker =
        fw::div().size(20).flex_shrink_0().flex().items_center().justify_center().rounded_full();
    marker = ui::text_style::apply(std::move(marker), {12, 16, 600});
    // The current step has an outlined marker, the others a filled one. This is separate from the
    // tick below, which depends on the item alone.
    if (current) {
        marker = std::move(marker).border(2).border_color(palette.text).text_color(palette.text);
    } else {
        marker = std::move(marker).bg(palette.fill).text_color(palette.text_muted);
    }
    if (item.is_done()) {
        marker = std::move(marker).child(fw::svg("icons/check.svg").size(12));
    } else {
        // The index counts from zero, so the row at index 0 shows 1.
        marker = std::move(marker).child(std::to_string(index + 1));
    }
    fw::Div text =
        fw::div().text_color(item.is_done() ? palette.text_muted : palette.text).child(item.text());
    // The zero minimum width lets the column shrink below its text's natural width, so a long step
    // can wrap inside the card instead of widening the row.
    fw::Div column = fw::div().flex_1().min_w(0).flex_col().gap(2).child(
        ui::text_style::apply(std::move(text), {13, 18, 400}));
    if (current && hint) {
        column = std::move(column).child(ui::text_style::apply(
            fw::div().text_color(palette.text_muted).child(*hint), {12, 16, 400}));
    }
    return fw::into_any_element(fw::div()
                                    .id(fw::ElementId("step", index))
                                    .flex()
                                    .flex_row()
                                    .items_start()
                                    .gap(10)
                                    .py(5)
                                    .child(std::move(marker))
                                    .child(std::move(column)));
}

}  // namespace

// Steps may be finished out of order: with done, open, done the result is 1, and once that step is
// marked the result is empty.
std::optional<std::size_t> current_step(const std::vector<ChecklistItem>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].is_done()) {
            return i;
        }
    }
    return std::nullopt;
}

// The item list is scanned once here and the result is passed to the rows, so at most one row is
// current.
fw::AnyElement Checklist::render(Window& window, App& app) && {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const std::string key = id_.text();
    const std::optional<std::size_t> current = current_step(items_);
    fw::Div title = fw::div().flex_1().min_w(0).text_color(palette.text).child(title_);
    fw::Div header = fw::div().flex().flex_row().items_center().gap(8).child(
        ui::text_style::apply(std::move(title), {13, 18, 600}));
    if (on_close_) {
        // The focus handle is looked up under a key derived from the card's id, so the button
        // finds the same handle when the card is rebuilt. Two cards in a window therefore need
        // different ids.
        header = std::move(header).child(
            close_button(elements::keyed_focus_handle(key + "-close", window), on_close_, palette));
    }
    fw::Div card = fw::div()
                       .id(id_)
                       .occlude()
                       .w(288)
                       .max_w(fw::relative(1))
                       .p(14)
                       .flex_col()
                       .gap(6)
                       .rounded(12)
                       .bg(palette.surface_raised)
                       .shadow(card_shadows(palette.dark))
                       .child(std::move(header));
    // An empty optional equals no index, so once every step is done no row is drawn as current and
    // the hint disappears.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        card = std::move(card).child(step_row(items_[i], i, current == i, hint_, palette));
    }
    // A list without items has no current step either, so it shows this button at once.
    if (!current && on_close_) {
        card = std::move(card).child(fw::div().flex().flex_row().justify_end().pt(6).child(
            button::button(key + "-done", std::string(texts::ComponentTexts::current().done))
                .variant(fw::pack::ButtonVariant::Primary)
                .size(fw::pack::ButtonSize::Small)
                .on_click([on_close = on_close_](Window& w, App& a) { (*on_close)(w, a); })));
    }
    return fw::into_any_element(std::move(card));
}

}  // namespace ui::components::checklist
