#include "app/ui/components/button/button.hpp"

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::components::button {
namespace {

using fw::App;
using fw::Hsla;
using fw::Window;

struct Metrics {
    float height;
    float padding;
    ui::text_style::Preset text;
};

Metrics metrics_of(ButtonSize size) {
    switch (size) {
        case ButtonSize::Small:
            return {28, 10, {12, 16, 500}};
        case ButtonSize::Medium:
            return {32, 12, {13, 18, 500}};
        case ButtonSize::Large:
            return {40, 16, {13, 18, 500}};
    }
    return metrics_of(ButtonSize::Medium);
}

struct Colours {
    Hsla background;
    Hsla text;
    Hsla hover;
    Hsla pressed;
};

// An overlay laid over an opaque base, keeping the base's alpha.
Hsla over(Hsla overlay, Hsla base) {
    if (overlay.a >= 1) {
        return overlay;
    }
    if (overlay.a <= 0) {
        return base;
    }
    const fw::Rgba o = overlay.to_rgba();
    const fw::Rgba b = base.to_rgba();
    const float a = overlay.a;
    return Hsla::from_rgba(
        {b.r * (1 - a) + o.r * a, b.g * (1 - a) + o.g * a, b.b * (1 - a) + o.b * a, b.a});
}

Colours colours_of(ButtonVariant variant, const ui::palette::Palette& p) {
    switch (variant) {
        case ButtonVariant::Primary:
            return {p.primary, p.on_primary, p.primary_hover, p.primary_active};
        case ButtonVariant::Secondary:
            return {p.surface_raised, p.text, over(p.hover_overlay, p.surface_raised),
                    over(p.active_overlay, p.surface_raised)};
        case ButtonVariant::Ghost:
            return {fw::transparent_black(), p.text, p.hover_overlay, p.active_overlay};
        case ButtonVariant::Danger:
            return {p.danger, p.on_danger, p.danger.opacity(0.9f), p.danger.opacity(0.8f)};
    }
    return colours_of(ButtonVariant::Secondary, p);
}

std::vector<fw::BoxShadow> secondary_shadows(bool dark) {
    if (dark) {
        return {{fw::white().opacity(0.06f), {0, 0}, 0, 1}};
    }
    return {{fw::black().opacity(0.06f), {0, 1}, 2, 0}, {fw::black().opacity(0.05f), {0, 0}, 0, 1}};
}

}  // namespace

std::optional<tooltip::Tip> tooltip_of(const std::string& label,
                                       const std::optional<std::string>& shortcut,
                                       std::optional<tooltip::Tip> tip) {
    if (!tip) {
        if (!shortcut) {
            return std::nullopt;
        }
        return tooltip::Tip{.label = label, .shortcut = shortcut};
    }
    if (!tip->shortcut) {
        tip->shortcut = shortcut;
    }
    return tip;
}

fw::AnyElement Button::render(Window& window, App& app) && {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const fw::FocusHandle focus = elements::keyed_focus_handle(id_, window);
    const Colours colours = colours_of(variant_, palette);
    const Metrics m = metrics_of(size_);

    fw::Div box = fw::div()
                      .id(id_)
                      .role(fw::Role::Button)
                      .a11y_name(label_)
                      .a11y_disabled(disabled_)
                      .track_focus(focus)
                      .px(m.padding)
                      .flex()
                      .flex_row()
                      .flex_shrink_0()
                      .items_center()
                      .justify_center()
                      .gap(6)
                      .rounded(6)
                      .bg(colours.background)
                      .text_color(colours.text)
                      .whitespace_nowrap();
    box = ui::text_style::apply(std::move(box), m.text);
    if (full_width_) {
        box = std::move(box).w_full().min_w(0).flex_shrink(1);
    }
    box = wrapping_ ? std::move(box).w_full().min_w(0).min_h(m.height).py(6).whitespace_normal()
                    : std::move(box).h(m.height);
    if (variant_ == ButtonVariant::Secondary) {
        box = std::move(box).shadow(secondary_shadows(palette.dark));
    }
    box = elements::with_focus_ring(std::move(box), palette);
    if (icon_) {
        box =
            std::move(box).child(fw::div().flex_shrink_0().flex().child(fw::svg(*icon_).size(16)));
    }
    if (full_width_) {
        box = std::move(box).child(fw::div().min_w(0).truncate().child(label_));
    } else if (wrapping_) {
        box = std::move(box).child(fw::div().min_w(0).text_center().child(label_));
    } else {
        box = std::move(box).child(label_);
    }
    if (std::optional<tooltip::Tip> tip = tooltip_of(label_, shortcut_, std::move(tip_))) {
        box = std::move(box).tooltip(
            [tip = std::move(*tip)](Window&, App& a) { return tooltip::Tip::build(tip, a); });
    }
    if (disabled_) {
        return fw::into_any_element(std::move(box).opacity(0.4f));
    }
    const Hsla hover = colours.hover;
    const Hsla pressed = colours.pressed;
    box = std::move(box)
              .cursor_pointer()
              .hover([hover](fw::StyleLayer s) { return std::move(s).bg(hover); })
              .active([pressed](fw::StyleLayer s) { return std::move(s).bg(pressed); });
    if (!on_click_) {
        return fw::into_any_element(std::move(box));
    }
    const std::shared_ptr<ActivateFn> click = on_click_;
    return fw::into_any_element(
        std::move(box)
            .on_mouse_down(fw::MouseButton::Left, [](const fw::MouseDownEvent&, Window& w,
                                                     App&) { fw::prevent_default(w); })
            .on_click([click](const fw::ClickEvent&, Window& w, App& a) { (*click)(w, a); })
            .on_key_down([click](const fw::KeyDownEvent& e, Window& w, App& a) {
                const std::string& key = e.keystroke.key;
                if ((key == "enter" || key == "space") && elements::unmodified(e.keystroke)) {
                    fw::stop_propagation(w);
                    (*click)(w, a);
                }
            }));
}

}  // namespace ui::components::button
