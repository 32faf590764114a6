/*
 * Turns the program's palette into the start screen's colour roles and builds the shadows and icon
 * rows that its items share. Callers take a Look for the frame and pass its `dark` flag to the
 * shadow functions, which choose a recipe by it.
 */
#include "app/shell/start/look.hpp"

namespace shell::home {

namespace {

fw::Hsla white(float alpha) {
    return {0, 0, 1, alpha};
}
fw::Hsla black(float alpha) {
    return {0, 0, 0, alpha};
}

}  // namespace

// The colours are copied, but `palette` keeps the address of `p`, so the palette must outlive the
// Look and whatever draws a focus ring from it.
Look look_of(const ui::palette::Palette& p) {
    // The screen names its colours by role; each is the palette's colour at
    // the same place in its list.
    return {.primary = p.primary,
            .accent = p.primary_text,
            .sidebar = p.surface,
            .background = p.background,
            .surface = p.surface_raised,
            .subtle = p.fill,
            .hover = p.hover_overlay,
            .pressed = p.active_overlay,
            .border = p.border,
            .text = p.text,
            .text_muted = p.text_muted,
            .text_faint = p.text_subtle,
            .on_accent = p.on_danger,
            .dark = p.dark,
            .palette = &p};
}

Look current_look(fw::App& app) {
    return look_of(ui::palette::current(app));
}

std::vector<fw::BoxShadow> raised_shadow(bool dark) {
    if (dark) {
        // The entry without offset or blur is the hairline; it is white here because a black one
        // would hardly show on a dark surface.
        return {{white(0.06f), {0, 0}, 0, 1}};
    }
    return {{black(0.06f), {0, 1}, 2, 0}, {black(0.05f), {0, 0}, 0, 1}};
}

std::vector<fw::BoxShadow> lifted_shadow(bool dark) {
    if (dark) {
        return {{black(0.5f), {0, 6}, 20, 0}, {white(0.08f), {0, 0}, 0, 1}};
    }
    return {{black(0.1f), {0, 4}, 16, 0}, {black(0.06f), {0, 0}, 0, 1}};
}

fw::Div icon_row(fw::Role role, std::string name, float height, std::string_view icon,
                 fw::Hsla icon_colour) {
    // The icon's box may not shrink, so a long text beside it gives way and the icon keeps its 16
    // px.
    return fw::div()
        .role(role)
        .a11y_name(std::move(name))
        .h(height)
        .px(8)
        .flex()
        .flex_row()
        .items_center()
        .gap(10)
        .rounded(6)
        .child(fw::div()
                   .flex_shrink_0()
                   .flex()
                   .text_color(icon_colour)
                   .child(fw::svg(std::string(icon)).size(16)));
}

}  // namespace shell::home
