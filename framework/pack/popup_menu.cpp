/*
 * Builds popup menus with nested submenus and runs what the user picks. open_menu makes a fresh
 * MenuLevel in the caller's MenuPopup, and menu_layer draws it through menu_card, which calls
 * itself for an open submenu. Keys, hovering and clicks change the highlight and the submenu in
 * the shared level, and the next frame shows the result. Each level points to one MenuChain,
 * through which choose closes the root popup before it dispatches an action or runs a callback.
 * Row bounds measured while drawing are what a submenu is later anchored to.
 */
#include "framework/pack/popup_menu.hpp"

#include <algorithm>

#include "framework/pack/theme.hpp"

namespace fw::pack {
namespace {

// reveal adds up these heights instead of measuring, so they must agree with what menu_row and
// menu_card lay out.
constexpr float ROW_HEIGHT = 28;
constexpr float SEPARATOR_HEIGHT = 9;  // 1 px and 4 px above and below
constexpr float CARD_INSET = 5;        // border and padding of the card
constexpr float WINDOW_MARGIN = 8;     // kept free on either side of a menu as wide as the window

bool selectable(const MenuItem& item) {
    return item.kind != MenuItem::Kind::Separator && !item.disabled;
}

// The next selectable row from `from` in `step` direction, wrapping.
std::optional<std::size_t> next_row(const MenuLevel& menu, std::optional<std::size_t> from,
                                    int step) {
    const auto n = static_cast<long>(menu.items.size());
    if (n == 0) {
        return std::nullopt;
    }
    // Without a starting row the search begins just outside the list, so that the first step lands
    // on row 0 going down or on row n - 1 going up.
    long at = from ? static_cast<long>(*from) : (step > 0 ? -1 : n);
    // The last of the n tries is the starting row itself, so a lone selectable row is found again.
    // A menu with nothing to select gives no row.
    for (long tries = 0; tries < n; ++tries) {
        // The remainder of a negative number is negative in C++, hence the added n: from row 0 of
        // 5 going up, (-1 % 5 + 5) % 5 is 4.
        at = ((at + step) % n + n) % n;
        if (selectable(menu.items[static_cast<std::size_t>(at)])) {
            return static_cast<std::size_t>(at);
        }
    }
    return std::nullopt;
}

// Scrolls the card so that the row is wholly in view.
void reveal(MenuLevel& menu, std::size_t index) {
    float top = CARD_INSET;
    for (std::size_t i = 0; i < index; ++i) {
        top += menu.items[i].kind == MenuItem::Kind::Separator ? SEPARATOR_HEIGHT : ROW_HEIGHT;
    }
    const float view = menu.scroll.viewport_size().height;
    Point offset = menu.scroll.offset();
    // Row 13 with no separators before it has its top at 5 + 13 * 28 = 369 and its bottom at 397.
    // In a view of 360 with offset 0 that passes 355, so the offset becomes 42.
    if (top + ROW_HEIGHT - offset.y > view - CARD_INSET) {
        offset.y = top + ROW_HEIGHT - view + CARD_INSET;
    }
    // Tested second, so that the row's top wins when the view is too short for both edges. Row 0
    // brings the offset back to 0, which shows the card's padding too.
    if (top - offset.y < CARD_INSET) {
        offset.y = top - CARD_INSET;
    }
    menu.scroll.set_offset(menu.scroll.clamped(offset));
}

void open_submenu(Window& window, const MenuRef& menu, std::size_t index, bool take_focus) {
    // Hovering may have opened this submenu already without giving it the focus. A key then just
    // moves the focus in, and the level with its state is kept.
    if (menu->submenu_row == index && menu->submenu && menu->submenu->popup->open) {
        if (take_focus) {
            focus(window, menu->submenu->popup->focus);
        }
        return;
    }
    auto sub = std::make_shared<MenuLevel>();
    // With the chain shared, choosing in the submenu closes the whole menu and uses the same
    // action context.
    sub->chain = menu->chain;
    sub->popup = std::make_shared<PopupState>();
    sub->items = collapse_separators(menu->items[index].items);
    sub->name = menu->items[index].label;
    // The rows are those of the last frame. A row not yet measured gives an empty rectangle
    // instead of a read past the end.
    Bounds row = index < menu->rows.size() ? menu->rows[index] : Bounds{};
    // A key moves the focus into the submenu and highlights its first selectable row. Hovering
    // leaves the keyboard with the parent level and highlights nothing in the submenu.
    if (take_focus) {
        open_popup(window, sub->popup, row, Placement::RightStart);
        sub->highlighted = next_row(*sub, std::nullopt, 1);
    } else {
        sub->popup->open = true;
        sub->popup->anchor = row;
        sub->popup->placement = Placement::RightStart;
        // Set by hand because open_popup is not called here: if a key later moves the focus into
        // the submenu, closing it still gives the focus back to the parent level.
        sub->popup->restore = menu->popup->focus;
        window.refresh();
    }
    menu->submenu_row = index;
    menu->submenu = std::move(sub);
}

void close_submenu(Window& window, const MenuRef& menu) {
    if (menu->submenu) {
        // Done before the level is dropped, since this is what brings the focus back when it was
        // inside the submenu.
        close_popup(window, menu->submenu->popup);
        menu->submenu.reset();
        menu->submenu_row.reset();
    }
}

// by_key matters just for a submenu, where it decides whether the focus moves in. Separators and
// disabled rows do nothing.
void activate(Window& window, App& app, const MenuRef& menu, std::size_t index, bool by_key) {
    const MenuItem& item = menu->items[index];
    if (!selectable(item)) {
        return;
    }
    if (item.kind == MenuItem::Kind::Submenu) {
        open_submenu(window, menu, index, by_key);
    } else {
        choose(window, app, menu, index);
    }
}

// Keys typed into an open menu stay there: a letter or Space is no command
// of the view the menu opened over. Keys with Ctrl, Alt or Super go on to
// the bindings.
bool typed_into_menu(const Keystroke& keystroke) {
    return !keystroke.mods.control && !keystroke.mods.alt && !keystroke.mods.platform;
}

void on_menu_key(Window& window, App& app, const MenuRef& menu, const KeyDownEvent& e) {
    // Any modifier, Shift included, keeps a key from working the menu: Shift+Down is stopped here
    // but moves no highlight.
    if (e.keystroke.mods != Modifiers{}) {
        if (typed_into_menu(e.keystroke)) {
            stop_propagation(window);
        }
        return;
    }
    const std::string& key = e.keystroke.key;
    // The first level shares its popup with the chain's root, so comparing the pointers tells a
    // submenu from it.
    const bool nested = menu->popup != menu->chain->root;
    if (key == "down" || key == "up") {
        menu->highlighted = next_row(*menu, menu->highlighted, key == "down" ? 1 : -1);
        if (menu->highlighted) {
            reveal(*menu, *menu->highlighted);
        }
        // An open submenu belongs to the row the highlight has just left.
        close_submenu(window, menu);
    } else if ((key == "enter" || key == "space") && menu->highlighted) {
        activate(window, app, menu, *menu->highlighted, true);
    } else if (key == "right" && menu->highlighted &&
               menu->items[*menu->highlighted].kind == MenuItem::Kind::Submenu) {
        activate(window, app, menu, *menu->highlighted, true);
    } else if (key == "left" && nested) {
        // This closes the popup alone; the parent's pointer to the level is cleared by menu_card
        // at the next draw. On the first level Left falls through to the last branch and is
        // swallowed.
        close_popup(window, menu->popup);
    } else if (key == "escape") {
        close_popup(window, menu->popup);
    } else {
        // Unused keys, and Enter or Space with no highlighted row, end here without a redraw and
        // with their default left in place.
        stop_propagation(window);
        return;
    }
    window.refresh();
    // A submenu's card is a child of its parent's card, which has the same handler, so a key that
    // went on could be acted on twice.
    stop_propagation(window);
    prevent_default(window);
}

AnyElement menu_row(App& app, const MenuRef& menu, std::size_t index, bool icons) {
    const MenuItem& item = menu->items[index];
    if (item.kind == MenuItem::Kind::Separator) {
        // 1 px and two margins of 4 make the 9 of SEPARATOR_HEIGHT. The negative side margins
        // cancel the card's padding, so the line reaches both edges.
        return into_any_element(
            div().h(1).my(4).mx(-4).flex_shrink_0().bg(theme_color(app, "border")));
    }
    const bool highlighted = menu->highlighted == index;
    auto measure = canvas(
                       [menu, index](Bounds b, Window&, App&) {
                           // Grown on demand, because separators record no bounds: their entries
                           // keep the default, and the indices still match those of the items.
                           if (menu->rows.size() <= index) {
                               menu->rows.resize(index + 1);
                           }
                           menu->rows[index] = b;
                       },
                       {})
                       .absolute()
                       .inset_0();
    // The row must not shrink: in a menu taller than its maximum it keeps its 28, on which reveal
    // relies. The check slot is there even when empty, and the icon slot appears in all rows or
    // none, so that the labels line up.
    Div row =
        div()
            .id(ElementId("menu-item", index))
            .relative()
            .flex()
            .items_center()
            .gap(8)
            .h(ROW_HEIGHT)
            .px(8)
            .flex_shrink_0()
            .rounded(4)
            .role(Role::MenuItem)
            .a11y_name(item.label)
            .a11y_checked(item.checked)
            .a11y_selected(highlighted)
            .a11y_disabled(item.disabled)
            .when(highlighted,
                  [&](Div d) {
                      return std::move(d)
                          .bg(theme_color(app, "accent.background"))
                          .text_color(theme_color(app, "accent.foreground"));
                  })
            .child(div().w(16).flex_shrink_0().when(
                item.checked, [](Div d) { return std::move(d).child(icon(IconName::Check, 14)); }))
            .when(icons,
                  [&](Div d) {
                      return std::move(d).child(div().w(16).flex_shrink_0().when(
                          item.icon.has_value(),
                          [&](Div slot) { return std::move(slot).child(icon(*item.icon)); }));
                  })
            // Grows from the label's own width, so that the menu is as
            // wide as its widest label; cut short only past the window's.
            .child(div().flex_grow().flex_shrink().min_w(0).truncate().child(text(item.label)))
            .when(!item.shortcut.empty(),
                  [&](Div d) {
                      return std::move(d).child(
                          div()
                              .flex_shrink_0()
                              .pl(16)
                              .whitespace_nowrap()
                              .when(!highlighted,
                                    [&](Div keys) {
                                        return std::move(keys).text_color(
                                            theme_color(app, "muted.foreground"));
                                    })
                              .child(text(item.shortcut)));
                  })
            .when(item.kind == MenuItem::Kind::Submenu,
                  [](Div d) { return std::move(d).child(icon(IconName::ChevronRight, 14)); })
            .child(std::move(measure));
    // Returned before the handlers are attached, so the pointer can neither highlight nor choose a
    // disabled row.
    if (item.disabled) {
        return into_any_element(std::move(row).opacity(0.5f));
    }
    return into_any_element(
        std::move(row)
            .cursor_pointer()
            .on_hover([menu, index](bool in, Window& w, App&) {
                // Leaving a row keeps its highlight, so the arrow keys go on from there and an
                // open submenu stays while the pointer crosses to it.
                if (!in || menu->highlighted == index) {
                    return;
                }
                menu->highlighted = index;
                if (menu->items[index].kind == MenuItem::Kind::Submenu) {
                    open_submenu(w, menu, index, false);
                } else {
                    close_submenu(w, menu);
                }
                w.refresh();
            })
            .on_mouse_down(MouseButton::Left,
                           [](const MouseDownEvent&, Window& w, App&) { prevent_default(w); })
            .on_click([menu, index](const ClickEvent&, Window& w, App& a) {
                // Passing false leaves the focus where it is when the row is a submenu, as
                // hovering does.
                activate(w, a, menu, index, false);
            }));
}

}  // namespace

MenuItem MenuItem::for_callback(std::string label, Fn<void(Window&, App&)> f) {
    MenuItem item;
    item.kind = Kind::Callback;
    item.label = std::move(label);
    item.callback = std::make_shared<Fn<void(Window&, App&)>>(std::move(f));
    return item;
}

MenuItem MenuItem::submenu(std::string label, std::vector<MenuItem> items) {
    MenuItem item;
    item.kind = Kind::Submenu;
    item.label = std::move(label);
    item.items = std::move(items);
    return item;
}

// Separator, A, separator, separator, B, separator becomes A, separator, B. Items made of
// separators alone give an empty menu.
std::vector<MenuItem> collapse_separators(std::vector<MenuItem> items) {
    std::vector<MenuItem> shown;
    for (MenuItem& item : items) {
        bool separator = item.kind == MenuItem::Kind::Separator;
        if (separator && (shown.empty() || shown.back().kind == MenuItem::Kind::Separator)) {
            continue;
        }
        shown.push_back(std::move(item));
    }
    // One pop is enough, since the loop never leaves two separators in a row.
    if (!shown.empty() && shown.back().kind == MenuItem::Kind::Separator) {
        shown.pop_back();
    }
    return shown;
}

MenuRef new_menu(PopupRef popup, std::vector<MenuItem> items, std::optional<FocusHandle> context) {
    auto chain = std::make_shared<MenuChain>();
    // Copied here and moved below, so both hold the same pointer; on_menu_key and menu_card
    // recognise the first level by that.
    chain->root = popup;
    chain->context = std::move(context);
    auto menu = std::make_shared<MenuLevel>();
    menu->chain = std::move(chain);
    menu->popup = std::move(popup);
    menu->items = collapse_separators(std::move(items));
    return menu;
}

AnyElement menu_card(Window& window, App& app, const MenuRef& menu) {
    // A submenu closed by its own keys is forgotten by its parent here.
    if (menu->submenu && !menu->submenu->popup->open) {
        menu->submenu.reset();
        menu->submenu_row.reset();
    }
    bool icons = false;
    // One item with an icon is enough to reserve the icon slot in every row.
    for (const MenuItem& item : menu->items) {
        icons = icons || item.icon.has_value();
    }
    std::vector<AnyElement> rows;
    rows.reserve(menu->items.size());
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        rows.push_back(menu_row(app, menu, i, icons));
    }
    const MenuChain& chain = *menu->chain;
    // The upper width limit never falls below the minimum: a window 150 wide leaves 134, so the
    // limit is 180.
    Div card = popup_card(menu->popup, app)
                   .p(4)
                   .min_w(chain.min_width)
                   .max_w(std::max(window.viewport().width() - 2 * WINDOW_MARGIN, chain.min_width))
                   .max_h(chain.max_height)
                   .overflow_y_scroll()
                   .track_scroll(menu->scroll)
                   .role(Role::Menu)
                   .a11y_name(menu->name)
                   .on_key_down([menu](const KeyDownEvent& e, Window& w, App& a) {
                       on_menu_key(w, a, menu, e);
                   })
                   .child(div()
                              .id(menu->popup == chain.root ? "menu" : "submenu")
                              .flex_col()
                              .children(std::move(rows)));
    // Drawn without an outside-press layer of its own, because the root popup's layer already
    // closes the menu on such a press.
    if (menu->submenu && menu->submenu->popup->open) {
        card = std::move(card).children(popup_layer(window, menu->submenu->popup, Dismiss::Never,
                                                    menu_card(window, app, menu->submenu)));
    }
    return into_any_element(std::move(card));
}

void highlight_initial(MenuLevel& menu) {
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        // A checked row that is disabled is passed over, as Enter could do nothing with it.
        if (menu.items[i].checked && selectable(menu.items[i])) {
            menu.highlighted = i;
            return;
        }
    }
    menu.highlighted = next_row(menu, std::nullopt, 1);
}

void choose(Window& window, App& app, const MenuRef& menu, std::size_t index) {
    // Copied, as is the chain, because the callback may open a menu in the same MenuPopup and so
    // replace this level while it runs.
    MenuItem item = menu->items[index];
    const std::shared_ptr<MenuChain> chain = menu->chain;
    // Closing comes first so that the focus is back before the dispatch: without a context, the
    // action starts from the focus of that moment.
    close_popup(window, chain->root);
    if (item.kind == MenuItem::Kind::Action && item.action) {
        if (chain->context) {
            dispatch_action_from(window, *chain->context, *item.action);
        } else {
            dispatch_action(window, *item.action);
        }
    } else if (item.kind == MenuItem::Kind::Callback && item.callback && *item.callback) {
        (*item.callback)(window, app);
    }
}

MenuPopupRef menu_popup_state(Window& window, const ElementId& id) {
    return with_element_state<MenuPopupRef>(window, id, [](std::optional<MenuPopupRef>& state) {
        // Made on the first call for this id; later calls return the same pointer, so handlers and
        // later frames work on one state.
        if (!state) {
            state = std::make_shared<MenuPopup>();
        }
        return *state;
    });
}

void open_menu(Window& window, const MenuPopupRef& state, Bounds anchor,
               std::vector<MenuItem> items, std::optional<FocusHandle> context) {
    // Must come before open_popup, which moves the focus into the menu; actions would otherwise
    // start from the menu itself.
    if (!context) {
        context = focused(window);
    }
    // A new level for each opening, so no highlight, submenu or scroll position carries over. The
    // popup is reused, and with it its last measured size.
    state->menu = new_menu(state->popup, std::move(items), std::move(context));
    open_popup(window, state->popup, anchor, Placement::BelowStart);
}

std::vector<AnyElement> menu_layer(Window& window, App& app, const MenuPopupRef& state) {
    // The menu pointer is null until the first opening and stays set after closing, so the open
    // flag is what hides a closed menu.
    if (!state->popup->open || !state->menu) {
        return {};
    }
    return popup_layer(window, state->popup, Dismiss::OnOutsidePress,
                       menu_card(window, app, state->menu));
}

}  // namespace fw::pack
