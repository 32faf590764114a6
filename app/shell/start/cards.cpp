/*
 * Builds the start screen's preset tiles and task cards as clickable elements. Both kinds take
 * their colours from a `Look` read when they are built, lay out an icon with a title and a line of
 * detail, and hand the result with its action to `clickable`. The task cards share one `Look` and
 * one fill per call, while a preset tile reads its own.
 */
#include "app/shell/start/cards.hpp"

#include "app/shell/start/texts.hpp"
#include "app/ui/components/kbd/tooltip.hpp"

namespace shell::home {

// The glyph's size is independent of the square's: a task card passes 48 and 24, so the icon fills
// half the width.
fw::Div icon_tile(fw::Hsla fill, std::string_view icon, float size, float glyph, const Look& look) {
    return fw::div()
        .size(size)
        .flex_shrink_0()
        .flex()
        .items_center()
        .justify_center()
        .rounded(size < 40 ? 8 : 12)
        .bg(fill)
        .text_color(look.on_accent)
        .child(fw::svg(std::string(icon)).size(glyph));
}

// The icon square is laid out here and not by `icon_tile`, which paints its glyph in the colour
// for accents; this one is muted on a subtle fill. The hover and pressed colours are captured by
// value because `look` ends with this call.
fw::AnyElement preset_tile(const NewPreset& preset, fw::Window& window, fw::App& app) {
    const Look look = current_look(app);
    fw::Div tile =
        fw::div()
            .role(fw::Role::Button)
            .a11y_name(preset.title)
            .a11y_description(preset.detail)
            .min_w(0)
            .flex()
            .flex_row()
            .items_center()
            .gap(10)
            .py(10)
            .px(12)
            .rounded(12)
            .border(1)
            .border_color(look.border)
            .hover([c = look.hover](fw::StyleLayer s) { return std::move(s).bg(c); })
            .active([c = look.pressed](fw::StyleLayer s) { return std::move(s).bg(c); })
            .child(fw::div()
                       .size(32)
                       .flex_shrink_0()
                       .flex()
                       .items_center()
                       .justify_center()
                       .rounded(8)
                       .bg(look.subtle)
                       .text_color(look.text_muted)
                       .child(fw::svg(std::string(preset.icon)).size(16)))
            .child(fw::div()
                       .min_w(0)
                       .flex_col()
                       .child(ui::text_style::apply(
                           fw::div().text_color(look.text).child(preset.title), {13, 18, 600}))
                       .child(ui::text_style::apply(
                           fw::div().text_color(look.text_muted).child(preset.detail),
                           {12, 16, 400})));
    // The prefix keeps a preset's element id apart from a task card's, even where the two entries
    // have the same id.
    return fw::into_any_element(
        clickable(std::move(tile), "preset-" + preset.id, look, preset.action, window));
}

namespace {

fw::AnyElement task_card(TaskEntry entry, fw::Hsla fill, const Look& look, fw::Window& window) {
    // The tooltip adds the sentence about the guide to the summary, while the accessible
    // description below has the summary alone.
    ui::components::tooltip::Tip tip{
        .label = entry.title,
        .description = entry.summary + " " + std::string(home::HomeTexts::current().opens_guide)};
    // Computed once and copied into the hover callback, which runs when `look`, a reference to the
    // caller's local, is no longer there.
    const std::vector<fw::BoxShadow> lifted = lifted_shadow(look.dark);
    fw::Div card =
        fw::div()
            .role(fw::Role::Button)
            .a11y_name(entry.title)
            .a11y_description(entry.summary)
            .min_w(0)
            .flex_col()
            .pt(10)
            .px(10)
            .pb(14)
            .rounded(16)
            .bg(look.surface)
            .shadow(raised_shadow(look.dark))
            .hover([lifted](fw::StyleLayer s) { return std::move(s).shadow(lifted); })
            .tooltip([tip = std::move(tip)](fw::Window&, fw::App& a) {
                // The callback owns its tip and builds from it each time, so it does not depend on
                // `entry`.
                return ui::components::tooltip::Tip::build(tip, a);
            })
            .child(fw::div().px(4).pt(4).pb(12).child(icon_tile(fill, entry.icon, 48, 24, look)))
            .child(ui::text_style::apply(fw::div().px(4).text_color(look.text).child(entry.title),
                                         {14, 19, 600}))
            .child(ui::text_style::apply(
                fw::div().px(4).pt(2).text_color(look.text_muted).child(entry.summary),
                {12, 16, 400}));
    return fw::into_any_element(
        clickable(std::move(card), "task-" + entry.id, look, entry.action, window));
}

}  // namespace

std::vector<fw::AnyElement> task_cards(std::vector<TaskEntry> entries, std::size_t count,
                                       fw::Hsla fill, fw::Window& window, fw::App& app) {
    const Look look = current_look(app);
    std::vector<fw::AnyElement> cards;
    // Both limits are checked, so a `count` of 5 with 3 entries makes 3 cards and a `count` of 0
    // makes none. The entries are moved out one by one, which is fine as the vector is this
    // function's own.
    for (std::size_t i = 0; i < entries.size() && i < count; ++i) {
        cards.push_back(task_card(std::move(entries[i]), fill, look, window));
    }
    return cards;
}

}  // namespace shell::home
