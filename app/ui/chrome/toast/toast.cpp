/*
 * Holds one current toast in an application-wide global and draws it as a card that fades in.
 * Showing a toast stores it under a fresh number and, if it is plain, starts a timer that carries
 * that number. The timer, the close button and the action button all end in the same dismissal,
 * which empties the slot and refreshes the windows, so that their next render yields no layer.
 * Rendering asks the window areas for the transport's bounds and floats the card above them. A
 * small service object offers the same show call through the toasts interface.
 */
#include "app/ui/chrome/toast/toast.hpp"

#include <algorithm>
#include <utility>

#include "app/ui/chrome/card.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/kbd/tooltip.hpp"
#include "app/ui/components/overlay/window_areas.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/pack/motion.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::chrome::toast {

namespace {

constexpr float EDGE_GAP = 20;
constexpr float ABOVE_TRANSPORT = 12;
constexpr float MAX_WIDTH = 560;
constexpr float ENTRY_DROP = 12;
constexpr ui::text_style::Preset BODY{13, 18, 400};
constexpr ui::text_style::Preset ACTION{13, 18, 500};

using Handler = std::shared_ptr<fw::Fn<void(fw::Window&, fw::App&)>>;

// Enter or Space with no modifier presses a focused button and goes no
// further.
bool presses(const fw::KeyDownEvent& e) {
    return (e.keystroke.key == "enter" || e.keystroke.key == "space") &&
           elements::unmodified(e.keystroke);
}

// Closes the toast, then runs the action (which may show another).
void activate(const Handler& handler, fw::Window& window, fw::App& app) {
    // The order matters: run after the handler, the dismissal would clear a toast the handler had
    // just shown. Emptying the slot drops the toast's own reference to the handler, but the
    // button's closures hold another, so it is still there to call.
    ToastLayer::dismiss(app);
    // The close button passes a null handler and stops here.
    if (handler) {
        (*handler)(window, app);
    }
}

// What the action and close buttons have in common. A click and a key press both go through
// activate, so either way the toast is closed first.
fw::Div button_base(const fw::ElementId& id, const ui::palette::Palette& palette,
                    fw::Window& window, const Handler& handler) {
    fw::FocusHandle focus = elements::keyed_focus_handle(id, window);
    fw::Div d =
        fw::div()
            .id(id)
            .flex_shrink_0()
            .h(28)
            .flex()
            .items_center()
            .rounded(6)
            .cursor_pointer()
            .role(fw::Role::Button)
            .track_focus(focus)
            .hover([c = palette.toast_active](fw::StyleLayer s) { return std::move(s).bg(c); })
            .on_mouse_down(fw::MouseButton::Left, [](const fw::MouseDownEvent&, fw::Window& w,
                                                     fw::App&) { fw::prevent_default(w); })
            .on_click([handler](const fw::ClickEvent&, fw::Window& w, fw::App& a) {
                activate(handler, w, a);
            })
            .on_key_down([handler](const fw::KeyDownEvent& e, fw::Window& w, fw::App& a) {
                // Any other key passes on untouched to the handlers further out.
                if (presses(e)) {
                    fw::stop_propagation(w);
                    activate(handler, w, a);
                }
            });
    return elements::with_focus_ring(std::move(d), palette);
}

// Lays out, from the left, the alert icon of a sticky toast, the message, the optional action and
// the close button. Only the message may shrink: the icon and the buttons keep their size, and its
// minimum width of 0 lets a long text give way to them within the card's greatest width.
fw::AnyElement card(const Toast& toast, fw::Window& window, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    const bool sticky = toast.sticky == Sticky::Yes;
    fw::Div card = fw::div()
                       .id("toast-card")
                       // A screen reader announces it when it shows.
                       .role(fw::Role::Alert)
                       .a11y_name(toast.text ? *toast.text : std::string())
                       .occlude()
                       .max_w(MAX_WIDTH)
                       .min_w(0)
                       .flex()
                       .flex_row()
                       .items_center()
                       .gap(12)
                       .pt(8)
                       .pr(8)
                       .pb(8)
                       .pl(sticky ? 12 : 14)
                       .rounded(ui::chrome::CARD_RADIUS)
                       .bg(palette.toast_background)
                       .text_color(palette.toast_text)
                       .shadow(ui::chrome::card_shadows(palette));
    card = ui::text_style::apply(std::move(card), BODY);
    if (sticky) {
        card = std::move(card)
                   .border(1)
                   .border_color(palette.toast_action)
                   .child(fw::div()
                              .id("toast-alert")
                              .flex_shrink_0()
                              .text_color(palette.toast_action)
                              .child(fw::svg("icons/circle-alert.svg").size(16)));
    }
    card = std::move(card).child(fw::div()
                                     .id("toast-message")
                                     .flex_grow()
                                     .flex_shrink()
                                     .min_w(0)
                                     .py(4)
                                     .child(fw::text(toast.text ? *toast.text : std::string())));
    if (toast.action) {
        // An action must come with a label, which is dereferenced here; a missing message text is
        // drawn as an empty string instead.
        const std::string& label = *toast.action->label;
        fw::Div button = button_base("toast-action", palette, window, toast.action->handler)
                             .px(10)
                             .whitespace_nowrap()
                             .bg(palette.toast_hover)
                             .a11y_name(label)
                             .child(fw::text(label));
        card = std::move(card).child(ui::text_style::apply(std::move(button), ACTION));
    }
    // An owned string, because the tooltip closure runs after this function has returned and
    // carries its own copy.
    const std::string dismiss(texts::ComponentTexts::current().dismiss);
    card = std::move(card).child(button_base("toast-close", palette, window, nullptr)
                                     .w(28)
                                     .justify_center()
                                     .a11y_name(dismiss)
                                     .tooltip([dismiss](fw::Window&, fw::App& a) {
                                         return ui::components::tooltip::Tip::build(
                                             {.label = dismiss}, a);
                                     })
                                     .child(fw::svg("icons/x.svg").size(14)));
    const bool reduced = fw::pack::reduced_motion(app);
    return fw::into_any_element(fw::with_animation(
        "toast", ui::chrome::card_entry(app), std::move(card), [reduced](fw::Div d, float p) {
            d = std::move(d).opacity(p);
            // The top margin falls from 12 px to 0 as p goes from 0 to 1: at p = 0.25 it is 9 px.
            // With reduced motion the card only fades.
            return reduced ? std::move(d) : std::move(d).mt(ENTRY_DROP * (1 - p));
        }));
}

}  // namespace

// In a viewport 800 px high, a transport starting at y = 700 gives 800 - 700 + 12 = 112. One
// starting at 795 would give 17, so the 20 px minimum holds. A top edge at 400 or higher up,
// exactly half included, counts as out of the way.
float bottom_offset(std::optional<fw::Bounds> transport, float viewport_height) {
    if (!transport || transport->origin.y <= viewport_height / 2) {
        return EDGE_GAP;
    }
    return std::max(EDGE_GAP, viewport_height - transport->origin.y + ABOVE_TRANSPORT);
}

void show(Toast toast, fw::App& app) {
    // Read now, since the toast is moved into the layer below.
    const bool sticky = toast.sticky == Sticky::Yes;
    (void)app.default_global<ToastLayer>();
    // The first toast gets number 1. The counter goes up with each show and dismissing leaves it
    // alone, so it is the number of the toast shown last, even when the slot is empty.
    const std::uint64_t id = app.update_global<ToastLayer>([&](ToastLayer& layer, fw::App&) {
        ++layer.next_id;
        layer.current.reset();  // the replaced toast's strings and handler go now
        layer.current = std::move(toast);
        return layer.next_id;
    });
    app.refresh_windows();
    if (!sticky) {
        // The task is detached and is not cancelled when the toast is closed or replaced; it
        // relies on its number to tell whether it still has anything to do.
        app.spawn([id](fw::AsyncApp cx) { return dismiss_after(id, std::move(cx)); }).detach();
    }
}

// Both parameters are taken by value so that they live in the coroutine's frame across the wait.
fw::Task<> dismiss_after(std::uint64_t id, fw::AsyncApp cx) {
    co_await cx.timer(PLAIN_TOAST_LIFETIME);
    (void)cx.update([id](fw::App& app) {
        const ToastLayer* layer = app.try_global<ToastLayer>();
        // If toast 2 replaces toast 1 after 5 seconds, the first timer fires at 8, finds number 2
        // and leaves it; the second closes it at 13. If toast 1 was closed early and none
        // followed, the number still matches, but dismiss finds the slot empty.
        if (layer != nullptr && layer->next_id == id) {
            ToastLayer::dismiss(app);
        }
    });
}

void ToastLayer::dismiss(fw::App& app) {
    ToastLayer* layer = app.try_global<ToastLayer>();
    // Nothing to close means no redraw either.
    if (layer == nullptr || !layer->current) {
        return;
    }
    app.update_global<ToastLayer>([](ToastLayer& l, fw::App&) { l.current.reset(); });
    app.refresh_windows();
}

std::optional<fw::AnyElement> ToastLayer::render(fw::Window& window, fw::App& app) {
    const ToastLayer* layer = app.try_global<ToastLayer>();
    if (layer == nullptr || !layer->current) {
        return std::nullopt;
    }
    const std::optional<fw::Bounds> transport =
        ui::overlay::WindowAreas::global_mut(app).take(window.id());
    const float offset = bottom_offset(transport, window.viewport().size.height);
    // The row spans the window only to centre the card; occlusion is set on the card, not on the
    // row.
    return fw::into_any_element(fw::div()
                                    .id("toast-layer")
                                    .absolute()
                                    .left(0)
                                    .right(0)
                                    .bottom(offset)
                                    .px(16)
                                    .flex()
                                    .flex_row()
                                    .justify_center()
                                    .child(card(*layer->current, window, app)));
}

namespace {

// Keeps a reference to the app, which must therefore outlive the service.
class LayerService final : public toasts::Toasts {
public:
    explicit LayerService(fw::App& app) : app_(app) {}
    // The qualified name is needed: a plain show would find this member instead of the free
    // function.
    void show(Toast toast) override { toast::show(std::move(toast), app_); }

private:
    fw::App& app_;
};

}  // namespace

std::unique_ptr<toasts::Toasts> layer_service(fw::App& app) {
    return std::make_unique<LayerService>(app);
}

}  // namespace ui::chrome::toast
