/*
 * Draws a window's content with its sheets and dialogs stacked above it, and opens and closes
 * them. A registry of weak handles, one for each window id, lets the free functions find the Root
 * of a window, which must be registered first. They change the Root's lists inside an update, move
 * the focus afterwards and ask for a redraw, in which render builds the layers anew. Each sheet or
 * dialog remembers the focus from before it opened and gives it back on closing. A closed sheet
 * goes at once, while a dialog is marked and fades until render removes it.
 */
#include "framework/pack/root.hpp"

#include <algorithm>

#include "framework/pack/icons.hpp"
#include "framework/pack/motion.hpp"
#include "framework/pack/theme.hpp"

namespace fw::pack {
namespace {

// The card of a sheet or dialog: modal, focus trapped, Escape handled.
Div modal_card(App& app, const FocusHandle& focus, float width, Fn<void(Window&, App&)> on_escape) {
    return div()
        .id("card")
        .relative()
        .flex_col()
        .w(width)
        .max_w(Length::fraction(1))
        .rounded(10)
        .border(1)
        .border_color(theme_color(app, "border"))
        .bg(theme_color(app, "background"))
        .text_color(theme_color(app, "foreground"))
        .text_size(13)
        .shadow({{hex("#00000033"), {0, 12}, 40, 0}, {hex("#0000001a"), {0, 2}, 6, 0}})
        .track_focus(focus)
        .trap_focus()
        // A press inside the card stays there: the scrim around it would
        // otherwise prevent the default, and a text input would never take
        // the focus from a click.
        .on_mouse_down(MouseButton::Left,
                       [](const MouseDownEvent&, Window& w, App&) { stop_propagation(w); })
        .on_key_down(
            [on_escape = std::move(on_escape)](const KeyDownEvent& e, Window& w, App& a) mutable {
                // Escape with a modifier is left to other handlers. The plain key stops here, so
                // that one press does not also close something further out.
                if (e.keystroke.key == "escape" && e.keystroke.mods == Modifiers{}) {
                    stop_propagation(w);
                    on_escape(w, a);
                }
            });
}

// The full-window layer under a card: dims what is beneath and takes every
// press, which does nothing (the focus stays in the card).
Div scrim(ElementId id, Hsla color) {
    // The card sits 56 below the top of the window. Preventing the default is what keeps a press
    // on the dimmed area from taking the focus out of the card.
    return div()
        .id(std::move(id))
        .absolute()
        .inset_0()
        .flex()
        .justify_center()
        .items_start()
        .pt(56)
        .px(16)
        .bg(color)
        .occlude()
        .on_mouse_down(MouseButton::Left, [](const MouseDownEvent&, Window& w, App&) {
            stop_propagation(w);
            prevent_default(w);
        });
}

}  // namespace

namespace detail {
void register_root(App& app, WindowId window, const Entity<Root>& root) {
    // The registry is made when the first window registers; setting it again would forget the
    // others.
    if (app.try_global<Roots>() == nullptr) {
        app.set_global(Roots{});
    }
    auto& roots = app.global<Roots>().by_window;
    // The roots of closed windows are released with them.
    std::erase_if(roots, [&](const auto& entry) { return !entry.second.upgrade(app); });
    // A weak handle, so the registry keeps no Root alive. Registering a window again replaces its
    // entry.
    roots[window] = root.downgrade();
}
}  // namespace detail

// Fails for a window that never registered and for one whose Root has been released. Callers get a
// live Root or the program stops, so they test nothing.
Entity<Root> Root::of(Window& window) {
    App& app = window.app();
    if (detail::Roots* roots = app.try_global<detail::Roots>()) {
        auto found = roots->by_window.find(window.id());
        if (found != roots->by_window.end()) {
            if (std::optional<Entity<Root>> root = found->second.upgrade(app)) {
                return *root;
            }
        }
    }
    FW_FATAL("the window has no pack::Root: open it with pack::open_window or pack::with_root");
}

bool Root::has_open_modal() const {
    // A sheet counts for as long as it is listed. A dialog stops counting when its fade begins, so
    // the content is back for screen readers before the dialog has vanished.
    return !sheets_.empty() || std::any_of(dialogs_.begin(), dialogs_.end(), [](const Dialog& d) {
        return !d.closing_since.has_value();
    });
}

AnyElement Root::sheet_layer(Window& window, App& app, std::size_t index) {
    Sheet& sheet = sheets_[index];
    // Of the 96, 56 are the scrim's top padding. A window 800 high allows 704; one 200 high would
    // allow 104, so the floor of 120 applies and taller content scrolls.
    const float max_height = std::max(window.viewport().height() - 96, 120.0f);
    // A sheet under another, or under a dialog, is covered.
    const bool covered = index + 1 < sheets_.size() ||
                         std::any_of(dialogs_.begin(), dialogs_.end(),
                                     [](const Dialog& d) { return !d.closing_since.has_value(); });
    // Numbering by position is stable because close_sheet removes from the back. Escape calls
    // close_sheet, which closes the topmost sheet whichever card the key came from.
    return into_any_element(scrim(ElementId("sheet", index), theme_color(app, "overlay"))
                                .a11y_hidden(covered)
                                .child(modal_card(app, sheet.focus, sheet.width,
                                                  [](Window& w, App& a) { close_sheet(w, a); })
                                           .role(Role::Dialog)
                                           .child(div()
                                                      .id("sheet-content")
                                                      .flex_col()
                                                      .p(20)
                                                      .max_h(max_height)
                                                      .overflow_y_scroll()
                                                      .child(sheet.content(window, app)))));
}

namespace {
// With reduced motion a closing dialog goes at once.
Duration fade_of(App& app) {
    // With zero, the age test in render holds at the first draw after closing, so dialog_layer
    // never sees that dialog fading.
    return reduced_motion(app) ? Duration::zero() : DIALOG_FADE;
}
}  // namespace

AnyElement Root::dialog_layer(Window& window, App& app, Dialog& dialog) {
    float opacity = 1;
    if (dialog.closing_since) {
        // The elapsed share of the fade: a quarter of the way through, t is 0.25 and the opacity
        // 0.75.
        float t = std::chrono::duration<float>(app.now() - *dialog.closing_since) /
                  std::chrono::duration<float>(DIALOG_FADE);
        opacity = std::clamp(1 - t, 0.0f, 1.0f);
        // Keeps frames coming while the fade runs; without it the dialog would stay half faded
        // until something else caused a draw.
        window.request_animation_frame();
    }
    // The handlers keep the number and not a reference, because the list can grow or lose entries
    // before they run.
    const std::uint64_t serial = dialog.serial;
    auto escape = [serial](Window& w, App& a) {
        Entity<Root> root = Root::of(w);
        Fn<void(Window&, App&)> on_close;
        root.update(a, [&](Root& r, Context<Root>&) {
            for (Dialog& d : r.dialogs_) {
                if (d.serial == serial && !d.closing_since) {
                    // Moved out here and called after the update has returned, so that a callback
                    // which changes the Root does not do so from within this update.
                    on_close = std::move(d.on_close);
                }
            }
        });
        if (on_close) {
            on_close(w, a);
        }
        // close_dialog does not run on_close itself, so code that calls it directly closes the
        // dialog without that callback.
        close_dialog(w, a);
    };
    Div card =
        modal_card(app, dialog.focus, dialog.width, escape)
            .role(Role::Dialog)
            .child(div().id("dialog-content").flex_col().p(20).child(dialog.build(window, app)));
    // The button runs the same closure as Escape, so both call on_close and then close the dialog.
    if (dialog.close_button == CloseButton::Shown) {
        card = std::move(card).child(
            div()
                .id("dialog-close")
                .absolute()
                .top(10)
                .right(10)
                .size(24)
                .flex()
                .items_center()
                .justify_center()
                .rounded(6)
                .cursor_pointer()
                .text_color(theme_color(app, "muted.foreground"))
                .hover([c = theme_color(app, "secondary.hover.background")](StyleLayer s) {
                    return std::move(s).bg(c);
                })
                .role(Role::Button)
                .a11y_name("Close")
                .on_click([escape](const ClickEvent&, Window& w, App& a) mutable { escape(w, a); })
                .child(icon(IconName::Close)));
    }
    // The id uses the serial because a dialog lower in the list may be removed first; an id by
    // position would then pass to another dialog.
    Div layer = div()
                    .id(ElementId("dialog", serial))
                    .absolute()
                    .inset_0()
                    .flex()
                    .justify_center()
                    .items_center()
                    .px(16)
                    .opacity(opacity)
                    .bg(theme_color(app, "overlay"));
    // A fading layer no longer covers what is beneath it, in step with has_open_modal, which has
    // stopped counting it.
    if (!dialog.closing_since) {
        layer = std::move(layer).occlude().on_mouse_down(
            MouseButton::Left, [](const MouseDownEvent&, Window& w, App&) { stop_propagation(w); });
    }
    return into_any_element(std::move(layer).child(std::move(card)));
}

AnyElement Root::render(Window& window, Context<Root>& cx) {
    App& app = cx.app();
    // Dialogs whose fade has ended are gone.
    const Duration fade = fade_of(app);
    // Done before anything is built, so an expired dialog is not drawn once more. Open dialogs
    // have no closing time and are kept.
    std::erase_if(dialogs_, [&](const Dialog& d) {
        return d.closing_since && app.now() - *d.closing_since >= fade;
    });
    Div root = div()
                   .id("pack-root")
                   .relative()
                   .size_full()
                   .flex()
                   .flex_col()
                   .bg(theme_color(app, "background"))
                   .text_color(theme_color(app, "foreground"))
                   // What a sheet or dialog covers is not there for a screen
                   // reader while it is open, as it is not for the pointer.
                   .child(div()
                              .a11y_hidden(has_open_modal())
                              .flex_1()
                              .min_h(0)
                              .flex()
                              .flex_col()
                              .child(content_(window, app)));
    // Later children lie over earlier ones: sheets in the order they were opened, then the
    // dialogs, which are above every sheet whatever was opened last.
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        root = std::move(root).child(sheet_layer(window, app, i));
    }
    for (Dialog& dialog : dialogs_) {
        root = std::move(root).child(dialog_layer(window, app, dialog));
    }
    return into_any_element(std::move(root));
}

void open_sheet_element(Window& window, App& app, ElementBuilder content, float width) {
    FocusHandle focus = FocusHandle::create().tab_stop(false);
    // Must be read before the focus moves to the new sheet, or closing would give the focus to the
    // sheet's own handle.
    std::optional<FocusHandle> restore = fw::focused(window);
    Root::of(window).update(app, [&](Root& root, Context<Root>& cx) {
        root.sheets().push_back({std::move(content), width, focus, std::move(restore)});
        cx.notify();
    });
    fw::focus(window, focus);
    window.refresh();
}

void close_sheet(Window& window, App& app) {
    std::optional<Root::Sheet> closed;
    Root::of(window).update(app, [&](Root& root, Context<Root>& cx) {
        if (!root.sheets().empty()) {
            // Taken out of the list inside the update, so that the focus to restore is still at
            // hand once the entry is gone.
            closed = std::move(root.sheets().back());
            root.sheets().pop_back();
            cx.notify();
        }
    });
    // Nothing happens when no sheet is open: the focus stays and no frame is asked for.
    if (closed) {
        if (closed->restore) {
            fw::focus(window, *closed->restore);
        } else {
            fw::blur(window);
        }
        window.refresh();
    }
}

// Returns the serial, which stays the dialog's own while its place in the list may change.
std::uint64_t add_dialog(Window& window, App& app, ElementBuilder build, float width,
                         Fn<void(Window&, App&)> on_close, CloseButton close_button) {
    FocusHandle focus = FocusHandle::create().tab_stop(false);
    std::optional<FocusHandle> restore = fw::focused(window);
    std::uint64_t serial = 0;
    Root::of(window).update(app, [&](Root& root, Context<Root>& cx) {
        serial = root.next_serial();
        // The last value is the closing time; empty means open.
        root.dialogs().push_back({serial, std::move(build), width, std::move(on_close),
                                  close_button, focus, std::move(restore), std::nullopt});
        cx.notify();
    });
    fw::focus(window, focus);
    window.refresh();
    return serial;
}

void close_dialog(Window& window, App& app) {
    std::optional<FocusHandle> restore;
    bool closed = false;
    Root::of(window).update(app, [&](Root& root, Context<Root>& cx) {
        auto& dialogs = root.dialogs();
        // Searches from the top and skips dialogs already fading: with B fading above A, a second
        // call closes A.
        for (auto d = dialogs.rbegin(); d != dialogs.rend(); ++d) {
            if (!d->closing_since) {
                // Marked and not erased, so that render can go on drawing the fade and drop the
                // entry when its time is up.
                d->closing_since = app.now();
                restore = d->restore;
                closed = true;
                cx.notify();
                break;
            }
        }
    });
    if (closed) {
        // The focus goes back at once, not at the end of the fade, so typing reaches the earlier
        // place while the dialog is still visible.
        if (restore) {
            fw::focus(window, *restore);
        } else {
            fw::blur(window);
        }
        window.refresh();
    }
}

bool has_open_modal(Window& window, App& app) {
    return Root::of(window).read(app).has_open_modal();
}

}  // namespace fw::pack
