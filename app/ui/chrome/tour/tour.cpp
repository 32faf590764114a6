/*
 * Leads the user through a list of steps, each a card placed beside a named element, with a scrim
 * that leaves the element uncovered. An element wrapped by anchor records its bounds per window
 * and name when it is drawn. Rendering a step takes the bounds the last frame recorded, clears
 * that window's records and builds the overlay from them; more frames are requested while the
 * bounds are missing or no longer match. Buttons and keys reach the tour through a weak handle and
 * call back, next or skip. Finishing returns the focus and emits how the tour ended.
 */
#include "app/ui/chrome/tour/tour.hpp"

#include <algorithm>

#include "app/i18n/text.hpp"
#include "app/ui/chrome/card.hpp"
#include "app/ui/components/button/button.hpp"
#include "app/ui/components/elements/focus.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/pack/motion.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::chrome::tour {

namespace {

constexpr float CARD_WIDTH = 300;
constexpr float CARD_HEIGHT = 190;  // assumed for placement only
// Between the anchor and the card, in px.
constexpr float GAP = 16;
// The least distance the card keeps from the viewport's edges, in px.
constexpr float EDGE = 8;
// How far the hole reaches past the anchor on each side, in px.
constexpr float HOLE = 4;
constexpr float ENTRY_DROP = 8;

using fw::pack::ButtonSize;
using fw::pack::ButtonVariant;

// One rectangle of the scrim. Sizes below 0 become 0, which happens when the anchor lies at or
// past an edge: with its top at y = 2 the upper band would be 2 - 4 = -2 px high.
fw::Div band(const fw::ElementId& id, float left, float top, float width, float height,
             fw::Hsla colour) {
    return fw::div()
        .id(id)
        .absolute()
        .left(left)
        .top(top)
        .w(std::max(0.0f, width))
        .h(std::max(0.0f, height))
        .bg(colour)
        .occlude();
}

fw::Div text_line(const fw::ElementId& id, std::string text, ui::text_style::Preset preset,
                  fw::Hsla colour) {
    return ui::text_style::apply(fw::div().id(id).text_color(colour), preset)
        .child(fw::text(std::move(text)));
}

}  // namespace

// The canvas fills the element, so the bounds it is handed are the element's own. Making the
// element relative is what ties the canvas to it rather than to some outer box.
fw::Div anchor(std::string name, fw::Div element) {
    return std::move(element).relative().child(
        fw::canvas(
            [name = std::move(name)](fw::Bounds bounds, fw::Window& window, fw::App& app) {
                TourAnchors::record(window.id(), name, bounds, app);
            },
            [](fw::Bounds, fw::Window&, fw::App&) {})
            .absolute()
            .inset_0());
}

// The window is part of the key, so the same name may be used in several windows. Within one
// window a later record under a name replaces the earlier one.
void TourAnchors::record(fw::WindowId window, std::string name, fw::Bounds bounds, fw::App& app) {
    (void)app.default_global<TourAnchors>();
    app.update_global<TourAnchors>([&](TourAnchors& anchors, fw::App&) {
        anchors.anchors_[{window, std::move(name)}] = bounds;
    });
}

std::optional<fw::Bounds> TourAnchors::find(fw::WindowId window, const std::string& name) const {
    const auto found = anchors_.find({window, name});
    if (found == anchors_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void TourAnchors::clear_window(fw::WindowId window) {
    std::erase_if(anchors_, [&](const auto& entry) { return entry.first.first == window; });
}

// Tries the right of the anchor, then the left, then below, and takes above without a check. In a
// viewport 1000 px wide, an anchor at x = 100, 50 wide, has room at the right (466 <= 992) and the
// card goes to x = 166. For one at x = 700, 100 wide, the right would end at 1116, so the card
// goes to 700 - 16 - 300 = 384.
fw::Point place_card(fw::Bounds anchor, fw::Size viewport) {
    const auto [x, y] = anchor.origin;
    const auto [w, h] = anchor.size;
    const float width = viewport.width;
    const float height = viewport.height;
    fw::Point at;
    if (x + w + GAP + CARD_WIDTH <= width - EDGE) {
        at = {x + w + GAP, y};
    } else if (x - GAP - CARD_WIDTH >= EDGE) {
        at = {x - GAP - CARD_WIDTH, y};
    } else if (y + h + GAP + CARD_HEIGHT <= height) {
        at = {x + w / 2 - CARD_WIDTH / 2, y + h + GAP};
    } else {
        at = {x + w / 2 - CARD_WIDTH / 2, y - GAP - CARD_HEIGHT};
    }
    // Keeps the card in view even if it then covers part of the anchor. The inner max stops the
    // upper limit from falling below the lower one, which std::clamp does not allow: at a width of
    // 300 the limit would be -8, and becomes 8.
    at.x = std::clamp(at.x, EDGE, std::max(EDGE, width - CARD_WIDTH - EDGE));
    at.y = std::clamp(at.y, EDGE, std::max(EDGE, height - CARD_HEIGHT - EDGE));
    return at;
}

fw::Entity<Tour> Tour::create(fw::App& app) {
    return app.new_entity<Tour>([](fw::Context<Tour>&) { return Tour{}; });
}

// An empty list changes nothing, neither the steps nor the focus.
void Tour::start(std::vector<TourStep> new_steps, fw::Window& window, fw::Context<Tour>& cx) {
    if (new_steps.empty()) {
        return;
    }
    steps = std::move(new_steps);
    current = 0;
    missed_frames = 0;
    // Must be read before the next line moves the focus, or the tour would later give the focus
    // back to itself.
    restore_focus = fw::focused(window);
    // The overlay tracks this handle, so its key handler gets the keys while the handle has the
    // focus.
    fw::focus(window, focus_handle);
    cx.notify();
}

// Clearing the current step first and returning when there is none means each run emits its ending
// once, however many calls arrive. If nothing had the focus at the start, the focus is left where
// it is.
void Tour::finish(Ending ending, fw::Window& window, fw::Context<Tour>& cx) {
    if (!current) {
        return;
    }
    current.reset();
    if (restore_focus) {
        fw::focus(window, *restore_focus);
        restore_focus.reset();
    }
    cx.emit(TourFinished{ending});
    cx.notify();
}

void Tour::back(fw::Context<Tour>& cx) {
    // Does nothing on the first step, so the index cannot drop below 0.
    if (current && *current > 0) {
        --*current;
        missed_frames = 0;
        cx.notify();
    }
}

void Tour::next(fw::Window& window, fw::Context<Tour>& cx) {
    if (!current) {
        return;
    }
    // With three steps the index goes 0, 1, 2; the call at 2 finds 3 < 3 false and completes the
    // tour. Each move resets the missed frames, so every step gets the full wait for its anchor.
    if (*current + 1 < steps.size()) {
        ++*current;
        missed_frames = 0;
        cx.notify();
    } else {
        finish(Ending::Completed, window, cx);
    }
}

namespace {

// The anchor the step points at, as this window's last frame laid it out.
// The anchors are cleared for the frame being drawn to lay out again.
std::optional<fw::Bounds> take_anchor(const TourStep& step, fw::WindowId window_id, fw::App& app) {
    std::optional<fw::Bounds> found;
    (void)app.default_global<TourAnchors>();
    app.update_global<TourAnchors>([&](TourAnchors& anchors, fw::App&) {
        // Looked up before the records are cleared. Without the clearing, an element that is no
        // longer drawn would still be found at its last place, and the step would point at
        // nothing.
        found = anchors.find(window_id, *step.anchor);
        anchors.clear_window(window_id);
    });
    return found;
}

// A step whose anchor is not drawn waits a few frames for it, then moves on.
void wait_for_anchor(std::uint8_t& missed_frames, fw::Window& window, fw::Context<Tour>& cx) {
    // Were the limit 3, calls one to three would each request a frame and the fourth would move
    // on. On the last step moving on completes the tour.
    if (++missed_frames <= MAX_MISSED_FRAMES) {
        window.request_animation_frame();
        return;
    }
    missed_frames = 0;
    // Called from the tour's own render, so the step change is put off until later rather than
    // made in the middle of it. The window and the tour are held by handle and weak reference, as
    // either may be gone by then.
    cx.app().defer([weak = cx.weak_self(), handle = window.handle()](fw::App& a) {
        (void)handle.update(a, [&](fw::Window& w, fw::App& inner) {
            (void)weak.update(inner, [&](Tour& t, fw::Context<Tour>& tcx) { t.next(w, tcx); });
        });
    });
}

// Skip, Back (past the first step) and Next (Done on the last).
fw::Div step_buttons(const fw::WeakEntity<Tour>& weak, std::size_t current, std::size_t count) {
    const texts::ComponentTexts& texts = texts::ComponentTexts::current();
    const bool last = current + 1 == count;
    // Turns one of the captureless functions below into a click handler. The handler holds copies
    // of the weak reference and the function pointer, nothing local to this function, so it can
    // outlive the call.
    auto act = [weak](void (*action)(Tour&, fw::Window&, fw::Context<Tour>&)) {
        return [weak, action](fw::Window& win, fw::App& a) {
            (void)weak.update(a, [&](Tour& t, fw::Context<Tour>& tcx) { action(t, win, tcx); });
        };
    };
    constexpr auto do_back = [](Tour& t, fw::Window&, fw::Context<Tour>& tcx) { t.back(tcx); };
    constexpr auto do_next = [](Tour& t, fw::Window& win, fw::Context<Tour>& tcx) {
        t.next(win, tcx);
    };
    constexpr auto do_skip = [](Tour& t, fw::Window& win, fw::Context<Tour>& tcx) {
        t.skip(win, tcx);
    };

    fw::Div row = fw::div().id("tour-buttons").mt(14).flex().flex_row().items_center().gap(8);
    // The empty growing element after Skip takes up the free width and pushes the other buttons to
    // the right.
    row = std::move(row)
              .child(components::button::button("tour-skip", std::string(texts.skip_tour))
                         .size(ButtonSize::Small)
                         .variant(ButtonVariant::Ghost)
                         .on_click(act(do_skip)))
              .child(fw::div().flex_grow().flex_shrink().flex_basis(0));
    if (current > 0) {
        row = std::move(row).child(components::button::button("tour-back", std::string(texts.back))
                                       .size(ButtonSize::Small)
                                       .variant(ButtonVariant::Ghost)
                                       .on_click(act(do_back)));
    }
    // Only the label differs on the last step; next itself decides between advancing and
    // completing.
    return std::move(row).child(
        components::button::button("tour-next", std::string(last ? texts.done : texts.next))
            .size(ButtonSize::Small)
            .variant(ButtonVariant::Primary)
            .on_click(act(do_next)));
}

// The coach card at `at`: "Step n of all", the title, the body and the
// buttons, sliding in as it appears.
fw::AnyElement coach_card(const TourStep& step, fw::Point at, std::size_t current,
                          std::size_t count, fw::Div buttons, fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    // Steps are counted from 0 and shown from 1: index 0 of 5 fills in 1 and 5.
    const std::string counter = i18n::text::fill(
        texts::ComponentTexts::current().step_of,
        {{"current", std::to_string(current + 1)}, {"total", std::to_string(count)}});
    fw::Div card =
        fw::div()
            .id("coach")
            .absolute()
            .left(at.x)
            .top(at.y)
            .w(CARD_WIDTH)
            .p(16)
            .flex()
            .flex_col()
            .rounded(ui::chrome::CARD_RADIUS)
            .bg(palette.surface_raised)
            .shadow(ui::chrome::card_shadows(palette))
            .occlude()
            .child(text_line("tour-counter", counter, {12, 16, 600}, palette.text_subtle))
            .child(text_line("tour-title", *step.title, {15, 20, 600}, palette.text).mt(4))
            .child(text_line("tour-body", *step.body, {13, 18, 400}, palette.text_muted).mt(6))
            .child(std::move(buttons));
    const bool reduced = fw::pack::reduced_motion(app);
    return fw::into_any_element(fw::with_animation(
        "coach", ui::chrome::card_entry(app), std::move(card), [reduced](fw::Div d, float p) {
            d = std::move(d).opacity(p);
            // The margin adds to the card's top position, so the card starts 8 px low and rises
            // into place: at p = 0.5 it is 4 px down. With reduced motion it only fades.
            return reduced ? std::move(d) : std::move(d).mt(ENTRY_DROP * (1 - p));
        }));
}

// Asks for another frame while the anchor is not where this one drew the
// hole: it moved, or is gone.
fw::Div anchor_watcher(fw::WindowId window_id, std::string anchor_name, fw::Bounds anchor) {
    return fw::div()
        .id("tour-watcher")
        .absolute()
        .size(0)
        .child(fw::canvas(
            [window_id, anchor_name = std::move(anchor_name), anchor](fw::Bounds, fw::Window& win,
                                                                      fw::App& a) {
                const TourAnchors* anchors = a.try_global<TourAnchors>();
                const auto now = anchors ? anchors->find(window_id, anchor_name) : std::nullopt;
                if (!now || *now != anchor) {
                    win.request_animation_frame();
                }
            },
            [](fw::Bounds, fw::Window&, fw::App&) {}));
}

// Left goes back, Right and Enter go on, Escape skips the tour.
auto tour_keys(const fw::WeakEntity<Tour>& weak) {
    return [weak](const fw::KeyDownEvent& e, fw::Window& win, fw::App& a) {
        const std::string& key = e.keystroke.key;
        // Other keys return before propagation is stopped, so handlers further out still get them.
        if (key != "left" && key != "right" && key != "enter" && key != "escape") {
            return;
        }
        fw::stop_propagation(win);
        (void)weak.update(a, [&](Tour& t, fw::Context<Tour>& tcx) {
            if (key == "left") {
                t.back(tcx);
            } else if (key == "escape") {
                t.skip(win, tcx);
            } else {
                t.next(win, tcx);
            }
        });
    };
}

// The scrim around the anchor, with a hole and a ring around it.
fw::Div scrim_around(fw::Div overlay, fw::Bounds anchor, fw::Size viewport,
                     const ui::palette::Palette& palette) {
    // For an anchor at (100, 200), 50 by 30, in a 1000 by 700 viewport, the top band is 196 px
    // high and the bottom one starts at 234 and is 466 high. The left band is 96 px wide, the
    // right one starts at 154 and is 846 wide, and both are 38 high. The side bands span just the
    // hole's height, so no two bands overlap and the scrim has an even tone.
    const float W = viewport.width;
    const float H = viewport.height;
    const auto [x, y] = anchor.origin;
    const auto [w, h] = anchor.size;
    const fw::Hsla scrim = palette.scrim;
    return std::move(overlay)
        .child(band("tour-band-top", 0, 0, W, y - HOLE, scrim))
        .child(band("tour-band-bottom", 0, y + h + HOLE, W, H - y - h - HOLE, scrim))
        .child(band("tour-band-left", 0, y - HOLE, x - HOLE, h + 2 * HOLE, scrim))
        .child(
            band("tour-band-right", x + w + HOLE, y - HOLE, W - x - w - HOLE, h + 2 * HOLE, scrim))
        .child(fw::div()
                   .id("tour-ring")
                   .absolute()
                   .left(x - HOLE)
                   .top(y - HOLE)
                   .w(w + 2 * HOLE)
                   .h(h + 2 * HOLE)
                   .border(2)
                   .border_color(palette.primary)
                   .rounded(ui::chrome::CARD_RADIUS));
}

}  // namespace

fw::AnyElement Tour::render(fw::Window& window, fw::Context<Tour>& cx) {
    // No tour is running, or the index is out of the list's range: nothing is drawn.
    if (!current || *current >= steps.size()) {
        return fw::into_any_element(fw::empty());
    }
    fw::App& app = cx.app();
    const TourStep& step = steps[*current];
    const fw::WindowId window_id = window.id();
    const std::optional<fw::Bounds> found = take_anchor(step, window_id, app);
    // Nothing is drawn while waiting either, so the scrim never shows without a hole to look
    // through.
    if (!found) {
        wait_for_anchor(missed_frames, window, cx);
        return fw::into_any_element(fw::empty());
    }
    const fw::Bounds anchor = *found;
    const fw::Size viewport = window.viewport().size;
    const fw::WeakEntity<Tour> weak = cx.weak_self();
    fw::AnyElement card = coach_card(step, place_card(anchor, viewport), *current, steps.size(),
                                     step_buttons(weak, *current, steps.size()), app);
    fw::Div overlay = fw::div()
                          .id("tour")
                          .relative()
                          .w(viewport.width)
                          .h(viewport.height)
                          .track_focus(focus_handle)
                          .on_key_down(tour_keys(weak))
                          .child(anchor_watcher(window_id, *step.anchor, anchor));
    // The card is added after the bands and the ring so that it lies over them.
    overlay = scrim_around(std::move(overlay), anchor, viewport, ui::palette::current(app))
                  .child(std::move(card));
    // The anchors' bounds are in window coordinates, so the overlay is
    // placed at the window's origin, wherever the view stands.
    return fw::into_any_element(
        fw::deferred(fw::anchored().position({0, 0}).child(std::move(overlay))).priority(1));
}

}  // namespace ui::chrome::tour
