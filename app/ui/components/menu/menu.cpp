#include "app/ui/components/menu/menu.hpp"

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/fit/fit_label.hpp"
#include "app/ui/components/kbd/kbd.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::components::menu {
namespace {

using fw::App;
using fw::Window;

// What a menu keeps while it shows: its focus (taken when it first shows,
// so that the keys reach it) and the row the keys highlight.
struct MenuState {
    fw::FocusHandle focus = fw::FocusHandle::create().tab_stop(false);
    std::optional<std::size_t> highlighted;
    bool focused_once = false;
};
using SharedState = std::shared_ptr<MenuState>;

SharedState menu_state(Window& window) {
    return fw::with_element_state<SharedState>(window, "menu", [](std::optional<SharedState>& s) {
        if (!s) {
            s = std::make_shared<MenuState>();
        }
        return *s;
    });
}

void run(const MenuItem& item, Window& window, App& app) {
    if (item.is_enabled() && *item.action()) {
        (*item.action())(window, app);
    }
}

fw::AnyElement separator_row(const ui::palette::Palette& palette) {
    return fw::into_any_element(fw::div().h(1).my(4).flex_shrink_0().bg(palette.border));
}

fw::AnyElement entry_row(const MenuItem& item, bool highlighted,
                         const ui::palette::Palette& palette) {
    const fw::Hsla colour = item.is_danger() ? palette.danger : palette.text;
    fw::Div slot = fw::div().w(16).flex_shrink_0().flex().items_center().text_color(
        item.is_danger() ? palette.danger : palette.text_muted);
    if (item.icon_path()) {
        slot = std::move(slot).child(fw::svg(*item.icon_path()).size(16));
    }
    fw::Div row = fw::div()
                      .id(item.id())
                      .role(fw::Role::MenuItem)
                      .a11y_name(item.label())
                      .a11y_disabled(!item.is_enabled())
                      .a11y_selected(highlighted)
                      .h(32)
                      .px(8)
                      .flex_shrink_0()
                      .flex()
                      .items_center()
                      .gap(10)
                      .rounded(6)
                      .text_color(colour)
                      .child(std::move(slot))
                      // Grows and shrinks from its content's width, so that a
                      // menu holding it is as wide as its labels up to 360 px.
                      .child(fw::div().flex_grow(1).flex_shrink(1).min_w(0).flex().child(
                          ui::fit::fit_label("label", item.label())));
    row = ui::text_style::apply(std::move(row), {13, 18, 400});
    if (item.shortcut_keys()) {
        row = std::move(row).child(fw::div().flex_shrink_0().child(
            kbd::Kbd{kbd::format_keystroke(*item.shortcut_keys()), {}}));
    }
    if (!item.is_enabled()) {
        return fw::into_any_element(std::move(row).opacity(0.4f));
    }
    const fw::Hsla hover = palette.hover_overlay;
    const fw::Hsla active = palette.active_overlay;
    return fw::into_any_element(
        std::move(row)
            .when(highlighted, [hover](fw::Div d) { return std::move(d).bg(hover); })
            .cursor_pointer()
            .hover([hover](fw::StyleLayer s) { return std::move(s).bg(hover); })
            .active([active](fw::StyleLayer s) { return std::move(s).bg(active); })
            .on_mouse_down(fw::MouseButton::Left, [](const fw::MouseDownEvent&, Window& w,
                                                     App&) { fw::prevent_default(w); })
            .on_click([item](const fw::ClickEvent&, Window& w, App& a) { run(item, w, a); }));
}

}  // namespace

MenuItem MenuItem::entry(std::string id, std::string label,
                         fw::Fn<void(fw::Window&, fw::App&)> action) {
    MenuItem item;
    item.id_ = std::move(id);
    item.label_ = std::move(label);
    item.action_ = std::make_shared<fw::Fn<void(fw::Window&, fw::App&)>>(std::move(action));
    return item;
}

MenuItem MenuItem::with_action(Action action) const {
    MenuItem copy = *this;
    if (!is_separator()) {
        copy.action_ = std::move(action);
    }
    return copy;
}

std::optional<std::size_t> next_enabled(const std::vector<MenuItem>& items,
                                        std::optional<std::size_t> from, int step) {
    const auto n = static_cast<long>(items.size());
    long at = from ? static_cast<long>(*from) : (step > 0 ? -1 : n);
    for (long tries = 0; tries < n; ++tries) {
        at = ((at + step) % n + n) % n;
        if (items[static_cast<std::size_t>(at)].is_enabled()) {
            return static_cast<std::size_t>(at);
        }
    }
    return std::nullopt;
}

fw::AnyElement Menu::render(Window& window, App& app) && {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const SharedState state = menu_state(window);
    if (!state->focused_once) {
        state->focused_once = true;
        fw::focus(window, state->focus);
    }
    if (state->highlighted && *state->highlighted >= items_.size()) {
        state->highlighted.reset();
    }
    std::vector<fw::AnyElement> rows;
    rows.reserve(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        rows.push_back(items_[i].is_separator()
                           ? separator_row(palette)
                           : entry_row(items_[i], state->highlighted == i, palette));
    }
    auto items = std::make_shared<std::vector<MenuItem>>(std::move(items_));
    return fw::into_any_element(
        fw::div()
            .flex_col()
            .min_w(200)
            .max_w(360)
            .track_focus(state->focus)
            .on_key_down([state, items](const fw::KeyDownEvent& e, Window& w, App& a) {
                if (!elements::unmodified(e.keystroke)) {
                    return;
                }
                const std::string& key = e.keystroke.key;
                if (key == "down" || key == "up") {
                    state->highlighted =
                        next_enabled(*items, state->highlighted, key == "down" ? 1 : -1);
                } else if (key == "home") {
                    state->highlighted = next_enabled(*items, std::nullopt, 1);
                } else if (key == "end") {
                    state->highlighted = next_enabled(*items, std::nullopt, -1);
                } else if ((key == "enter" || key == "space") && state->highlighted) {
                    fw::stop_propagation(w);
                    run((*items)[*state->highlighted], w, a);
                    return;
                } else {
                    return;
                }
                fw::stop_propagation(w);
                w.refresh();
            })
            .children(std::move(rows)));
}

fw::AnyElement Trigger::render(Window&, App&) && {
    return std::move(element_);
}

}  // namespace ui::components::menu
