/*
 * Draws a labelled slider and turns drags, keys, resets and typed entries into candidate values
 * for the caller's callback. Slider::render rebuilds the whole element from the value it is given;
 * the value is not stored here, so a change shows once the caller draws the slider with it. What
 * outlasts a frame is kept under keys made from the slider's id: the State entity with the drag
 * flag and the open entry, the track's bounds and the focus handles. A canvas in the track writes
 * the bounds, and the pointer listeners read them to convert a position to a value.
 */
#include "app/ui/components/slider/slider.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/ui/components/fit/fit_label.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::components::slider {
namespace {

using fw::App;
using fw::Div;
using fw::Window;

constexpr double EPSILON = std::numeric_limits<double>::epsilon();
constexpr float THUMB_SIZE = 16;
constexpr const char* MONO_FAMILY = "Cascadia Mono";

// The one path by which a drag, a key, a reset or a typed entry changes
// the value: the rule as drawn, then the caller's callback.
struct ApplyValue {
    SharedChange on_change;
    // Range, step and value as of the frame that built this object; listeners hold copies, so they
    // work with the drawn value until the next render replaces them.
    ValueRule rule;

    void operator()(double candidate, Window& window, App& app) const {
        // Two things can be missing: the shared pointer itself, or the function it points to.
        if (!on_change || !*on_change) {
            return;
        }
        // The rule has the last word on a candidate: callers may pass one that is off the step or
        // out of range, and when the rule returns nothing the callback is not called.
        if (const std::optional<double> applied = rule.apply(candidate)) {
            (*on_change)(*applied, window, app);
        }
    }
};

float fraction_of(double v, double min, double max) {
    // Written as a negation so that a NaN bound is caught along with an empty or reversed range;
    // all of them give 0 rather than a division by zero.
    if (!(max > min)) {
        return 0;
    }
    const double f = (v - min) / (max - min);
    // NaN is tested first because clamp would let it through, and it would then end up in the
    // layout. Otherwise 3 in the range 0 to 10 gives 0.3, and 12 gives 1.
    return std::isnan(f) ? 0.0f : static_cast<float>(std::clamp(f, 0.0, 1.0));
}

// What the open entry says, when it reads as a value.
std::optional<double> typed_value(const fw::Entity<State>& state, const ApplyValue& apply,
                                  const std::optional<std::string>& unit, const App& app) {
    // No open entry and a text that does not parse both give nullopt, so the callers treat them
    // alike and leave the value as it was.
    const std::optional<fw::Entity<fw::pack::TextInputState>> editing = state.read(app).editing;
    if (!editing) {
        return std::nullopt;
    }
    return parse_value(editing->read(app).text(), apply.rule.value, unit);
}

// Reads the entry and applies what it means.
void commit_entry(const fw::Entity<State>& state, const ApplyValue& apply,
                  const std::optional<std::string>& unit, Window& window, App& app) {
    if (const std::optional<double> typed = typed_value(state, apply, unit, app)) {
        apply(*typed, window, app);
    }
}

// An entry found unfocused while the slider is drawn (the focus went
// elsewhere) is applied once the frame is done: the change callback
// updates what is being drawn, the sheet around the slider among them.
void commit_entry_after_frame(const fw::Entity<State>& state, const ApplyValue& apply,
                              const std::optional<std::string>& unit, Window& window, App& app) {
    // The text is parsed now, not in the deferred call, because render clears the entry right
    // after this returns. The deferred call carries just the number, and a window handle in place
    // of the reference, which is good for the current call alone.
    if (const std::optional<double> typed = typed_value(state, apply, unit, app)) {
        app.defer([window = window.handle(), apply, value = *typed](App& a) {
            (void)window.update(a, [apply, value](Window& w, App& in) { apply(value, w, in); });
        });
    }
}

// Clears the entry without a redraw, as a frame that finds it unfocused does.
void close_entry(const fw::Entity<State>& state, App& app) {
    state.update(app, [](State& s, fw::Context<State>&) { s.editing.reset(); });
}

void open_entry(const fw::Entity<State>& state, const std::string& text, Window& window, App& app) {
    fw::Entity<fw::pack::TextInputState> input = fw::pack::TextInputState::create(app);
    input.update(app, [&](fw::pack::TextInputState& s, fw::Context<fw::pack::TextInputState>& cx) {
        s.set_text(text, cx);
    });
    // The focus must be on the new input before the next frame: render takes an open entry without
    // focus as abandoned, applies it and closes it. The notify below then brings the frame in
    // which the box replaces the number.
    fw::focus(window, input.read(app).focus_handle());
    state.update(app, [&](State& s, fw::Context<State>& cx) {
        s.editing = input;
        cx.notify();
    });
}

// A tab stop, shown while it has the focus too: Enter or Space resets, and
// the focus goes to the track, as the button goes with the change.
Div reset_button(const ui::palette::Palette& palette, const std::string& group, ApplyValue apply,
                 double default_value, fw::FocusHandle focus, fw::FocusHandle track_focus) {
    const std::string_view name = texts::ComponentTexts::current().reset;
    return fw::div()
        .id("reset")
        .track_focus(std::move(focus))
        .focus_visible([ring = elements::focus_ring(palette)](fw::StyleLayer s) {
            // The button normally has opacity 0, so keyboard focus has to bring it back to 1, or a
            // user tabbing to it would see nothing.
            return std::move(s).opacity(1).shadow(ring);
        })
        .on_key_down(
            [apply, default_value, track_focus](const fw::KeyDownEvent& e, Window& w, App& a) {
                if (!elements::activates(e)) {
                    return;
                }
                fw::stop_propagation(w);
                fw::prevent_default(w);
                // The focus moves before the value changes, because the button is left out of the
                // next frame once the value equals the default, and its focus handle would go with
                // it.
                fw::focus(w, track_focus);
                apply(default_value, w, a);
            })
        .size(22)
        .flex_shrink_0()
        .flex()
        .items_center()
        .justify_center()
        .rounded(4)
        .text_color(palette.text_subtle)
        // Shown while the pointer is over the slider; it keeps its place.
        .opacity(0)
        .group_hover(group, [](fw::StyleLayer s) { return std::move(s).opacity(1); })
        .cursor_pointer()
        .hover([&palette](fw::StyleLayer s) {
            return std::move(s).text_color(palette.text).bg(palette.hover_overlay);
        })
        .role(fw::Role::Button)
        .a11y_name(std::string(name))
        .tooltip([](Window&, App& app) {
            return tooltip::Tip::build(
                {.label = std::string(texts::ComponentTexts::current().reset)}, app);
        })
        .on_click([apply, default_value](const fw::ClickEvent&, Window& w, App& a) {
            apply(default_value, w, a);
        })
        .child(fw::svg("icons/rotate-ccw.svg").size(14));
}

Div value_label(const ui::palette::Palette& palette, const std::string& display,
                const fw::Entity<State>& state, const std::string& entry_text, bool takes_input) {
    const std::string_view hint = texts::ComponentTexts::current().number_entry_hint;
    Div label =
        fw::div()
            .id("value")
            .flex_shrink_0()
            .min_w(42)
            .h(22)
            .px(6)
            .flex()
            .items_center()
            .justify_end()
            .rounded(4)
            .font_family(MONO_FAMILY)
            .text_color(palette.text_muted)
            .whitespace_nowrap()
            // Text, not a button: it takes no focus, and the keys reach its
            // entry from the track (Enter), which tells the value itself.
            .role(fw::Role::StaticText)
            .a11y_name(std::string(hint) + ": " + display)
            .tooltip([](Window&, App& app) {
                return tooltip::Tip::build(
                    {.label = std::string(texts::ComponentTexts::current().number_entry_hint)},
                    app);
            })
            .child(display);
    label = ui::text_style::apply(std::move(label), {12, 16, 400});
    // Without input the label is returned before the pointer cursor, the hover colours and the
    // click listener are added. The click opens the entry with entry_text, which lacks the unit: a
    // display of "2.5 dB" opens as "2.5".
    if (!takes_input) {
        return label;
    }
    return std::move(label)
        .cursor_pointer()
        .hover([&palette](fw::StyleLayer s) {
            return std::move(s).text_color(palette.text).bg(palette.fill);
        })
        .on_click([state, entry_text](const fw::ClickEvent&, Window& w, App& a) {
            open_entry(state, entry_text, w, a);
        });
}

// Enter applies the entry and Escape drops it; either way the focus goes
// back to the slider's track, so the keys that follow (Escape closing a
// sheet, Tab) still reach the view around it.
Div entry_box(const ui::palette::Palette& palette, const fw::Entity<State>& state,
              fw::Entity<fw::pack::TextInputState> input, ApplyValue apply,
              std::optional<std::string> unit, fw::FocusHandle track_focus) {
    Div box = fw::div()
                  .w(64)
                  .h(24)
                  .flex_shrink_0()
                  .px(6)
                  .flex()
                  .items_center()
                  .overflow_hidden()
                  .rounded(4)
                  .border(1)
                  .border_color(palette.primary)
                  .bg(palette.surface_raised)
                  .capture_key_down([state, apply, unit, track_focus](const fw::KeyDownEvent& e,
                                                                      Window& w, App& a) {
                      // This runs in the capture phase, ahead of the text input inside the box, so
                      // Enter and Escape are taken here first. Other keys return below without
                      // being stopped and reach the input as typing.
                      const std::string& key = e.keystroke.key;
                      if (key == "enter") {
                          fw::stop_propagation(w);
                          // This has to come before the reset below: commit_entry reads the text
                          // through the state's editing field. A text that does not parse changes
                          // nothing, and the entry closes all the same.
                          commit_entry(state, apply, unit, w, a);
                      } else if (key == "escape") {
                          fw::stop_propagation(w);
                      } else {
                          return;
                      }
                      state.update(a, [](State& s, fw::Context<State>& cx) {
                          // Clearing the field is what makes Escape drop the text. If the entry
                          // were still set when the focus leaves it, the next render would find it
                          // unfocused and apply it.
                          s.editing.reset();
                          cx.notify();
                      });
                      fw::focus(w, track_focus);
                  })
                  .child(fw::pack::text_input("entry", std::move(input)).frameless());
    return ui::text_style::apply(std::move(box), {12, 16, 400});
}

// Absolute children of the track at a fraction of its width.
Div bar(float top, float height) {
    return fw::div().absolute().top(top).h(height);
}

}  // namespace

fw::Entity<State> State::for_element(const fw::ElementId& key, Window& window, App& app) {
    // The entity is created at the first call for a key and handed back by later ones, so a drag
    // or an open entry survives the rebuilding of the slider, provided the key stays the same from
    // frame to frame.
    return fw::with_element_state<fw::Entity<State>>(
        window, key, [&](std::optional<fw::Entity<State>>& state) {
            if (!state) {
                state = app.new_entity<State>([](fw::Context<State>&) { return State{}; });
            }
            return *state;
        });
}

void State::begin_drag(fw::Context<State>& cx) {
    dragging = true;
    // The redraw is needed for the drag to work, not just to look right: drag_listeners registers
    // its window listeners while a frame is painted with the flag set.
    cx.notify();
}

void State::end_drag(fw::Context<State>& cx) {
    dragging = false;
    // The frame this asks for is painted with the flag down and registers no drag listeners.
    cx.notify();
}

elements::BoundsCell TrackBounds::for_element(const fw::ElementId& key, Window& window) {
    return fw::with_element_state<elements::BoundsCell>(
        window, key, [](std::optional<elements::BoundsCell>& cell) {
            if (!cell) {
                // The cell starts out holding no bounds and gets them when the track's canvas
                // first runs. It is shared, so listeners that captured it earlier see later
                // measurements too, after a resize for example.
                cell = std::make_shared<std::optional<fw::Bounds>>();
            }
            return *cell;
        });
}

double value_at(double x, const fw::Bounds& track, double min, double max) {
    // The floor of 1 avoids a division by zero for a track with no width.
    const float width = std::max(track.size.width, 1.0f);
    // With the track's left edge at 100, a width of 200 and a range of 0 to 10, x = 150 gives 0.25
    // and so 2.5. A pointer beyond either end gives that end. The result is not rounded to the
    // step.
    const float fraction = std::clamp((static_cast<float>(x) - track.left()) / width, 0.0f, 1.0f);
    return min + (max - min) * static_cast<double>(fraction);
}

TrackGeometry TrackGeometry::of(double value, double min, double max, double default_value) {
    TrackGeometry g;
    g.value_fraction = fraction_of(value, min, max);
    g.default_fraction = fraction_of(default_value, min, max);
    // Strict on both sides: a default at either end gets no tick, and the fill then runs from the
    // start of the track.
    g.default_tick = min < default_value && default_value < max;
    if (g.default_tick) {
        // The fill spans default and value in whichever order they lie. In the range -10 to 10
        // with default 0, a value of 5 gives start 0.5 and length 0.25, and a value of -5 gives
        // start 0.25 and length 0.25.
        g.fill_start = std::min(g.default_fraction, g.value_fraction);
        g.fill_length = std::max(g.default_fraction, g.value_fraction) - g.fill_start;
    } else {
        g.fill_length = g.value_fraction;
    }
    return g;
}

namespace {

// One line: a name too long for its room is cut with "…" rather than run
// into the value. The full name is the tooltip's title when the slider has
// one, else the cut label's own tooltip.
fw::AnyElement label_element(const ui::palette::Palette& palette, const std::string& label,
                             const std::optional<tooltip::Tip>& tip) {
    constexpr ui::text_style::Preset TEXT{13, 18, 400};
    // Both forms take the free room and have a minimum width of 0, so in a narrow slider the name
    // gives way while the value, which does not shrink, stays readable.
    if (!tip) {
        return fw::into_any_element(ui::text_style::apply(ui::fit::fit_label("label", label), TEXT)
                                        .flex_1()
                                        .min_w(0)
                                        .text_color(palette.text));
    }
    return fw::into_any_element(
        ui::text_style::apply(fw::div()
                                  .id("label")
                                  .flex_1()
                                  .min_w(0)
                                  .overflow_hidden()
                                  .whitespace_nowrap()
                                  .truncate()
                                  .text_color(palette.text)
                                  .child(label),
                              TEXT)
            .tooltip([tip = *tip](Window&, App& a) { return tooltip::Tip::build(tip, a); }));
}

// What the track's listeners act on: the value rule (range, step and
// drawn value) is `apply.rule`.
struct TrackInput {
    ApplyValue apply;
    fw::Entity<State> state;
    elements::BoundsCell track;
    fw::FocusHandle focus;
    double default_value = 0;
    // The drawn value as an entry opens with it.
    std::string written;
};

// While a drag goes on, pointer moves anywhere in the window set the value
// and the release ends it.
auto drag_listeners(bool dragging, const TrackInput& in) {
    // The canvas paints nothing itself; its callback serves to register listeners on the window,
    // which is why a drag continues when the pointer leaves the track.
    return fw::canvas(
               {},
               [dragging, track = in.track, apply = in.apply, state = in.state](fw::Bounds,
                                                                                Window& w, App&) {
                   // This flag was read when the frame was built, so a press takes effect here
                   // from the following frame on.
                   if (!dragging) {
                       return;
                   }
                   const double min = apply.rule.min;
                   const double max = apply.rule.max;
                   fw::on_mouse_event<fw::MouseMoveEvent>(
                       w, [track, apply, min, max](const fw::MouseMoveEvent& e,
                                                   fw::DispatchPhase phase, Window& win, App& a) {
                           // Acting in the capture phase puts the drag ahead of the elements under
                           // the pointer. The test for the held left button means that moves after
                           // a release the window did not see leave the value alone.
                           if (phase == fw::DispatchPhase::Capture &&
                               e.pressed_button == fw::MouseButton::Left && *track) {
                               apply(value_at(e.position.x, **track, min, max), win, a);
                           }
                       });
                   fw::on_mouse_event<fw::MouseUpEvent>(
                       w, [state](const fw::MouseUpEvent& e, fw::DispatchPhase phase, Window&,
                                  App& a) {
                           // Releasing another button does not end the drag. The release sets no
                           // value of its own, so the one from the last press or move stands.
                           if (phase == fw::DispatchPhase::Capture &&
                               e.button == fw::MouseButton::Left) {
                               state.update(
                                   a, [](State& s, fw::Context<State>& cx) { s.end_drag(cx); });
                           }
                       });
               })
        .absolute()
        .inset_0();
}

// A press sets the value under the pointer and starts a drag; a double
// press resets it.
auto press_on_track(const TrackInput& in) {
    return [state = in.state, apply = in.apply, default_value = in.default_value, track = in.track,
            focus = in.focus](const fw::MouseDownEvent& e, Window& w, App& a) {
        fw::prevent_default(w);
        fw::focus(w, focus);
        // The first press of the pair has already set a value and started a drag, which its
        // release ended. Returning here starts no second drag, so small movements during the
        // double press do not undo the reset.
        if (e.click_count >= 2) {
            apply(default_value, w, a);
            return;
        }
        // Before the track has been measured there is no position to convert; the press then
        // leaves the value alone but still starts the drag.
        if (*track) {
            apply(value_at(e.position.x, **track, apply.rule.min, apply.rule.max), w, a);
        }
        state.update(a, [](State& s, fw::Context<State>& cx) { s.begin_drag(cx); });
    };
}

// The arrows step (ten steps with Shift), Home and End go to the ends,
// Enter types an exact value.
auto step_keys(const TrackInput& in) {
    return [apply = in.apply, state = in.state, written = in.written](const fw::KeyDownEvent& e,
                                                                      Window& w, App& a) {
        const std::string& key = e.keystroke.key;
        const ValueRule& rule = apply.rule;
        // With a step of 0.5, an arrow moves the value by 0.5 and Shift with an arrow by 5. Home
        // and End ignore this amount.
        const double s = e.keystroke.mods.shift ? 10 * rule.step : rule.step;
        double candidate = 0;
        // Enter types an exact value, as a click on the number does.
        if (key == "enter" && elements::unmodified(e.keystroke)) {
            fw::stop_propagation(w);
            fw::prevent_default(w);
            open_entry(state, written, w, a);
            return;
        }
        if (key == "left" || key == "down") {
            // The step counts from the drawn value and may pass the end of the range, as 9.5 + 1
            // does with a maximum of 10; it is left to the rule to deal with that.
            candidate = rule.value - s;
        } else if (key == "right" || key == "up") {
            candidate = rule.value + s;
        } else if (key == "home") {
            candidate = rule.min;
        } else if (key == "end") {
            candidate = rule.max;
        } else {
            // Returning before stop_propagation lets Tab, Escape and other unused keys reach the
            // views around the slider.
            return;
        }
        fw::stop_propagation(w);
        apply(candidate, w, a);
    };
}

// The rail, the default tick, the fill from the default (or the start) to
// the value, and the thumb.
Div track_parts(Div track_box, const TrackGeometry& g, const ui::palette::Palette& palette) {
    // The parts share a middle line at 9 px in the 18 px track: the rail and the fill at 7 + 4 /
    // 2, the tick at 4 + 10 / 2 and the thumb at 1 + 16 / 2. A change to one height needs a
    // matching top.
    Div rail = bar(7, 4).left(0).right(0).rounded(4).bg(palette.fill);
    Div fill = bar(7, 4)
                   .left(fw::relative(g.fill_start))
                   .w(fw::relative(g.fill_length))
                   .rounded(4)
                   .bg(palette.text_muted);
    // The negative margin of half its size puts the thumb's centre, not its left edge, on the
    // value. At either end it therefore reaches 8 px past the track.
    Div thumb = bar(1, THUMB_SIZE)
                    .left(fw::relative(g.value_fraction))
                    .ml(-THUMB_SIZE / 2)
                    .w(THUMB_SIZE)
                    .rounded_full()
                    .bg(palette.thumb)
                    .shadow({{palette.thumb_shadow, {0, 0}, 0, 1}, {palette.shadow, {0, 1}, 3, 0}});
    track_box = elements::with_focus_ring(std::move(track_box).child(std::move(rail)), palette);
    // Children added later are drawn over earlier ones, so the order is rail, tick, fill, thumb:
    // the fill may cover part of the tick, and the thumb lies on top.
    if (g.default_tick) {
        track_box = std::move(track_box).child(
            bar(4, 10).left(fw::relative(g.default_fraction)).w(1).bg(palette.border_strong));
    }
    return std::move(track_box).child(std::move(fill)).child(std::move(thumb));
}

}  // namespace

fw::AnyElement Slider::render(Window& window, App& app) && {
    const std::string key = id_.text();
    const fw::FocusHandle focus = elements::keyed_focus_handle(id_, window);
    const fw::Entity<State> state = State::for_element(key + "-state", window, app);
    const elements::BoundsCell track = TrackBounds::for_element(key + "-track", window);
    const ui::palette::Palette& palette = ui::palette::current(app);

    const TrackGeometry g = TrackGeometry::of(value_, min_, max_, default_value_);
    const std::string written = format_value(value_, decimals_);
    const std::string display = unit_ ? written + " " + *unit_ : written;
    // The tolerance is about 2.2e-16: 0.1 + 0.2 against a default of 0.3 differs by less and hides
    // the button. From 2 upwards neighbouring doubles lie farther apart than that, so there the
    // button is hidden only when the two are equal.
    const bool reset_shown = std::abs(value_ - default_value_) > EPSILON;
    const ApplyValue apply{on_change_, {min_, max_, step_, value_}};
    const bool takes_input = apply.rule.takes_input();

    std::optional<fw::Entity<fw::pack::TextInputState>> editing = state.read(app).editing;
    // An entry that lost the focus counts as finished, not as cancelled. The order matters: its
    // text is read first, then the state is cleared, and the local copy is reset so that this same
    // frame already draws the number again.
    if (editing && !editing->read(app).focus_handle().is_focused(window)) {
        commit_entry_after_frame(state, apply, unit_, window, app);
        close_entry(state, app);
        editing.reset();
    }

    const std::string group = "slider-" + key;
    Div header = fw::div().flex().items_center().gap(6).child(label_element(palette, label_, tip_));
    // When the rule takes no input, the reset button, the click on the number, the track's press
    // and key listeners and the set-value action are all left out; the slider still shows and
    // announces its value.
    if (reset_shown && takes_input) {
        header = std::move(header).child(reset_button(
            palette, group, apply, default_value_,
            elements::keyed_focus_handle(fw::ElementId(key + "-reset"), window), focus));
    }
    if (editing) {
        header = std::move(header).child(entry_box(palette, state, *editing, apply, unit_, focus));
    } else {
        header =
            std::move(header).child(value_label(palette, display, state, written, takes_input));
    }

    const TrackInput in{.apply = apply,
                        .state = state,
                        .track = track,
                        .focus = focus,
                        .default_value = default_value_,
                        .written = written};
    // The canvas child covers the whole box and records its bounds in the shared cell. Pointer
    // positions are converted with those bounds, so it has to keep filling the track exactly.
    Div track_box = fw::div()
                        .id("track")
                        .relative()
                        .w_full()
                        .h(18)
                        .rounded(4)
                        .cursor_pointer()
                        .track_focus(focus)
                        .role(fw::Role::Slider)
                        .a11y_name(label_)
                        .a11y_value_text(display)
                        .a11y_value(value_, min_, max_, step_)
                        .child(fw::canvas([track](fw::Bounds b, Window&, App&) { *track = b; }, {})
                                   .absolute()
                                   .inset_0());
    track_box = track_parts(std::move(track_box), g, palette);
    if (takes_input) {
        track_box = std::move(track_box)
                        // A screen reader sets the value as a typed entry would.
                        .on_access_set_value([apply](double candidate, Window& w, App& a) {
                            apply(candidate, w, a);
                        })
                        .on_mouse_down(fw::MouseButton::Left, press_on_track(in))
                        .on_key_down(step_keys(in));
    }
    // Added even when no input is taken, so that a drag under way when the slider stops taking
    // input still sees its release and clears the flag.
    track_box = std::move(track_box).child(drag_listeners(state.read(app).dragging, in));

    // The group name must match the one given to reset_button, since hovering over this outer
    // element is what reveals the button.
    return fw::into_any_element(fw::div()
                                    .id(id_)
                                    .group(group)
                                    .flex_col()
                                    .w_full()
                                    .gap(2)
                                    .child(std::move(header))
                                    .child(std::move(track_box)));
}

}  // namespace ui::components::slider
