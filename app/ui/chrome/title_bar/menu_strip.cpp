/*
 * Turns the application's menus into title bar buttons with popups: one button for all menus in
 * compact mode, otherwise one for each menu. `render` converts the menu model through
 * `popup_items`, and `menu_button` ties the result to pointer and keys. Each way of opening ends
 * in `toggle_menu`, which adds the shortcuts at that moment through `with_shortcuts`, since they
 * depend on the focus. The popup's state is looked up by the button's element id, so the ids must
 * stay the same from render to render.
 */
#include "app/ui/chrome/title_bar/menu_strip.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/kbd/kbd.hpp"
#include "framework/pack/controls.hpp"
#include "framework/pack/icons.hpp"
#include "framework/pack/theme.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::chrome {
namespace {

using fw::App;
using fw::Window;

// The entry gets its own clone of the action, so it does not depend on the menu model staying
// alive. `item.action` must be set. The shortcut is left empty here and filled in on opening.
fw::pack::MenuItem action_entry(const fw::MenuAction& item) {
    fw::pack::MenuItem entry;
    entry.kind = fw::pack::MenuItem::Kind::Action;
    entry.label = item.label;
    entry.action = std::shared_ptr<const fw::Action>(item.action->clone());
    entry.checked = item.checked;
    return entry;
}

enum class Opened : std::uint8_t { ByPointer, ByKey };

// Opens the popup of `state` below the trigger `id` with `items`, from the
// focus of the moment; a second press closes it. Opened by a key, its first
// row is highlighted, so that arrows and Enter go on from there.
void toggle_menu(Window& window, const fw::pack::MenuPopupRef& state, std::string name,
                 std::vector<fw::pack::MenuItem> items, float min_width, Opened how) {
    if (state->popup->open) {
        fw::pack::close_popup(window, state->popup);
        return;
    }
    // The bindings are those where the focus is, where the chosen action
    // starts too.
    fw::pack::open_menu(window, state, state->popup->anchor,
                        with_shortcuts(std::move(items), window));
    // Keeps the popup within the window's height less the margin. In a window lower than the
    // margin the difference is negative, and the limit becomes 0.
    state->menu->chain->max_height = std::max(window.viewport().height() - MENU_POPUP_MARGIN, 0.0f);
    state->menu->chain->min_width = min_width;
    state->menu->name = std::move(name);
    if (how == Opened::ByKey) {
        fw::pack::highlight_initial(*state->menu);
    }
}

enum class MenuKey : std::uint8_t { Opens, Ignored };

// A strip button that opens the popup `items` builds, kept under `id`: a
// click, or Enter, Space or Down while it has the focus; with `MenuKey::Opens`
// also F10 from anywhere in the window.
fw::AnyElement menu_button(Window& window, App& app, fw::ElementId id, std::string name,
                           fw::Div look,
                           std::shared_ptr<const std::vector<fw::pack::MenuItem>> items,
                           float min_width, MenuKey menu_key) {
    fw::pack::MenuPopupRef state = fw::pack::menu_popup_state(window, id);
    // The anchor comes from the button's place in an earlier layout; before the first one there
    // are no bounds and the anchor is left as it is. While the popup is open the anchor is not
    // touched.
    if (std::optional<fw::Bounds> laid = fw::last_bounds(window, id); laid && !state->popup->open) {
        state->popup->anchor = *laid;
    }
    const fw::Hsla hover = fw::pack::theme_color(app, "foreground").opacity(0.07f);
    // The handlers below each hold a copy of `open` and run after this call, so it captures by
    // value. The entries are shared through the pointer, not copied with each handler.
    // `toggle_menu` receives a fresh copy of the list, so the shortcuts it fills in never reach
    // the shared one.
    auto open = [state, name = std::move(name), items, min_width](Window& w, Opened how) {
        toggle_menu(w, state, name, *items, min_width, how);
    };
    fw::Div button =
        std::move(look)
            .id(id)
            .relative()
            .flex()
            .items_center()
            .justify_center()
            .flex_shrink_0()
            .rounded(6)
            .cursor_pointer()
            .role(fw::Role::Button)
            .track_focus(elements::keyed_focus_handle(id, window))
            .hover([hover](fw::StyleLayer s) { return std::move(s).bg(hover); })
            .when(state->popup->open, [hover](fw::Div d) { return std::move(d).bg(hover); })
            .on_mouse_down(fw::MouseButton::Left,
                           [open](const fw::MouseDownEvent&, Window& w, App&) {
                               fw::prevent_default(w);
                               open(w, Opened::ByPointer);
                           })
            .on_key_down([open](const fw::KeyDownEvent& e, Window& w, App&) {
                const std::string& key = e.keystroke.key;
                // With a modifier held, the key is neither handled nor stopped here, so
                // Ctrl+Enter, say, stays free for other handlers.
                if ((key == "enter" || key == "space" || key == "down") &&
                    elements::unmodified(e.keystroke)) {
                    fw::stop_propagation(w);
                    fw::prevent_default(w);
                    open(w, Opened::ByKey);
                }
            })
            .when(menu_key == MenuKey::Opens,
                  [&](fw::Div d) {
                      return std::move(d).on_menu_key(
                          [open](Window& w, App&) { open(w, Opened::ByKey); });
                  })
            .children(fw::pack::menu_layer(window, app, state));
    return fw::into_any_element(
        elements::with_focus_ring(std::move(button), ui::palette::current(app)));
}

}  // namespace

// Converts one level of the menu model and calls itself for submenus, keeping the order.
std::vector<fw::pack::MenuItem> popup_items(const std::vector<fw::MenuItem>& items) {
    std::vector<fw::pack::MenuItem> entries;
    for (const fw::MenuItem& item : items) {
        if (std::holds_alternative<fw::MenuSeparator>(item.kind)) {
            // A separator is dropped at the start and straight after another one: separator, Open,
            // separator, separator, Save becomes Open, separator, Save.
            if (!entries.empty() && entries.back().kind != fw::pack::MenuItem::Kind::Separator) {
                entries.push_back(fw::pack::MenuItem::separator());
            }
        } else if (const auto* submenu = std::get_if<fw::Menu>(&item.kind)) {
            entries.push_back(
                fw::pack::MenuItem::submenu(submenu->name, popup_items(submenu->items)));
        } else if (const auto* action = std::get_if<fw::MenuAction>(&item.kind)) {
            entries.push_back(action_entry(*action));
        }
    }
    return entries;
}

// Works on its own copy of the entries and returns it, going down into submenus at every depth.
std::vector<fw::pack::MenuItem> with_shortcuts(std::vector<fw::pack::MenuItem> items,
                                               fw::Window& window) {
    for (fw::pack::MenuItem& item : items) {
        if (item.kind == fw::pack::MenuItem::Kind::Submenu) {
            item.items = with_shortcuts(std::move(item.items), window);
        } else if (item.action) {
            // Of several bindings the first is shown. Without one the text is set to empty, which
            // also clears a shortcut the entry had before.
            const std::vector<fw::Keystroke> keys = fw::bindings_for_action(window, *item.action);
            item.shortcut = keys.empty()
                                ? std::string()
                                : ui::components::kbd::format_keystroke(keys.front().text());
        }
    }
    return items;
}

fw::AnyElement MenuStrip::render(Window& window, App& app) && {
    const std::vector<fw::Menu>& menus = app.menus();
    // Each menu becomes a submenu of the one popup, so its entries sit one level deeper than in
    // the full strip.
    if (mode == MenuMode::Compact) {
        std::vector<fw::pack::MenuItem> submenus;
        for (const fw::Menu& menu : menus) {
            submenus.push_back(fw::pack::MenuItem::submenu(menu.name, popup_items(menu.items)));
        }
        // An owning string, since the tooltip function copies it and runs later than this call.
        const std::string label(texts::UiTexts::current().menu);
        fw::Div look = fw::div()
                           .size(28)
                           .a11y_name(label)
                           .text_color(fw::pack::theme_color(app, "muted.foreground"))
                           .tooltip([label](Window& w, App& a) {
                               return fw::pack::Tooltip{label, "", nullptr}.render(w, a);
                           })
                           .child(fw::pack::icon(fw::pack::IconName::Menu, 16));
        return fw::into_any_element(fw::div().flex().items_center().child(menu_button(
            window, app, "app-menu", label, std::move(look),
            std::make_shared<const std::vector<fw::pack::MenuItem>>(std::move(submenus)),
            fw::pack::MenuChain{}.min_width, MenuKey::Opens)));
    }
    // With no menus the row stays empty, and no button answers the menu key.
    fw::Div row = fw::div().flex().items_center().gap(2);
    for (std::size_t i = 0; i < menus.size(); ++i) {
        fw::Div look = fw::div()
                           .h(28)
                           .px(10)
                           .text_size(13)
                           .line_height(18)
                           .whitespace_nowrap()
                           .text_color(fw::pack::theme_color(app, "foreground"))
                           .child(fw::text(menus[i].name));
        // The index keeps the ids apart, so each menu has its own popup state, tied to its
        // position and not to its name. The first button alone takes F10; the others open by
        // pointer or by key while focused.
        row = std::move(row).child(menu_button(
            window, app, fw::ElementId("app-menu", i), menus[i].name, std::move(look),
            std::make_shared<const std::vector<fw::pack::MenuItem>>(popup_items(menus[i].items)),
            FULL_MENU_MIN_WIDTH, i == 0 ? MenuKey::Opens : MenuKey::Ignored));
    }
    return fw::into_any_element(std::move(row));
}

}  // namespace ui::chrome
