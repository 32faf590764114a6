/*
 * Draws a one-line text field and turns keys, typed text, compositions and pointer events into
 * edits of the TextEdit held by a TextInputState entity. render builds the element, and its
 * listeners edit through the state's change. Each paint shapes the shown text, settles the scroll,
 * and stores the scroll and the character positions back in the entity. byte_at reads those
 * positions to turn a pointer's x into a byte offset, so the pointer works on what was last
 * painted. A single press sets selecting, which makes paints listen for the drag until the button
 * is released.
 */
#include "framework/pack/text_input.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/pack/theme.hpp"

namespace fw::pack {
namespace {

using EditCommand = void (*)(TextEdit&, Platform&);

// The editing keys of the input: one table for the listener and the tests'
// expectations. Keys not here that make text are typed.
struct EditKey {
    std::string_view keystroke;
    // Takes the platform as well, for the clipboard commands; the lambdas capture nothing, so they
    // convert to plain function pointers.
    EditCommand run;
};

// Shift-backspace does the same as backspace, so a Shift still held from typing a capital does not
// matter. Redo has two keys.
const EditKey EDIT_KEYS[] = {
    {"left", [](TextEdit& e, Platform&) { e.move(Move::Left); }},
    {"right", [](TextEdit& e, Platform&) { e.move(Move::Right); }},
    {"shift-left", [](TextEdit& e, Platform&) { e.move(Move::Left, Extend::Yes); }},
    {"shift-right", [](TextEdit& e, Platform&) { e.move(Move::Right, Extend::Yes); }},
    {"ctrl-left", [](TextEdit& e, Platform&) { e.move(Move::WordLeft); }},
    {"ctrl-right", [](TextEdit& e, Platform&) { e.move(Move::WordRight); }},
    {"ctrl-shift-left", [](TextEdit& e, Platform&) { e.move(Move::WordLeft, Extend::Yes); }},
    {"ctrl-shift-right", [](TextEdit& e, Platform&) { e.move(Move::WordRight, Extend::Yes); }},
    {"home", [](TextEdit& e, Platform&) { e.move(Move::Home); }},
    {"end", [](TextEdit& e, Platform&) { e.move(Move::End); }},
    {"shift-home", [](TextEdit& e, Platform&) { e.move(Move::Home, Extend::Yes); }},
    {"shift-end", [](TextEdit& e, Platform&) { e.move(Move::End, Extend::Yes); }},
    {"backspace", [](TextEdit& e, Platform&) { e.backspace(); }},
    {"shift-backspace", [](TextEdit& e, Platform&) { e.backspace(); }},
    {"ctrl-backspace", [](TextEdit& e, Platform&) { e.backspace(Move::WordLeft); }},
    {"delete", [](TextEdit& e, Platform&) { e.delete_forward(); }},
    {"ctrl-delete", [](TextEdit& e, Platform&) { e.delete_forward(Move::WordRight); }},
    {"ctrl-a", [](TextEdit& e, Platform&) { e.select_all(); }},
    {"ctrl-c",
     [](TextEdit& e, Platform& p) {
         // With nothing selected the clipboard keeps what it has, rather than being overwritten
         // with an empty text.
         if (!e.selection().empty()) {
             p.write_clipboard_text(e.selected_text());
         }
     }},
    {"ctrl-x",
     [](TextEdit& e, Platform& p) {
         if (!e.selection().empty()) {
             p.write_clipboard_text(e.cut());
         }
     }},
    {"ctrl-v",
     [](TextEdit& e, Platform& p) {
         // When the clipboard gives no text, the edit is left alone, selection included.
         if (std::optional<std::string> text = p.read_clipboard_text()) {
             e.paste(*text);
         }
     }},
    {"ctrl-z", [](TextEdit& e, Platform&) { e.undo(); }},
    {"ctrl-shift-z", [](TextEdit& e, Platform&) { e.redo(); }},
    {"ctrl-y", [](TextEdit& e, Platform&) { e.redo(); }},
};

const EditKey* edit_key_for(const Keystroke& typed) {
    // Parsed once, on the first call, in the order of EDIT_KEYS, so that an index found here is
    // also the index of the command.
    static const auto PARSED = [] {
        std::array<Keystroke, std::size(EDIT_KEYS)> out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // The result is used unchecked, so a keystroke added to the table must be one that
            // parse accepts.
            out[i] = *Keystroke::parse(EDIT_KEYS[i].keystroke);
        }
        return out;
    }();
    for (std::size_t i = 0; i < PARSED.size(); ++i) {
        // The text the key would make is left out of the comparison, so a key matches by its
        // modifiers and name alone.
        if (PARSED[i] == Keystroke{typed.mods, typed.key, std::nullopt}) {
            return &EDIT_KEYS[i];
        }
    }
    return nullptr;
}

// A key that types its text: it makes text, without Control, Alt or Super.
bool types_text(const Keystroke& k) {
    // Shift is not excluded, since capitals need it. Enter, Escape and Tab are excluded by name
    // even if they carry text, which leaves them to other handlers.
    return k.key_char && !k.key_char->empty() && !k.mods.control && !k.mods.alt &&
           !k.mods.platform && k.key != "enter" && k.key != "escape" && k.key != "tab";
}

// The scroll also keeps this much room at the right edge, so that a caret after the last character
// is not cut off.
constexpr float CARET_WIDTH = 1;

}  // namespace

Entity<TextInputState> TextInputState::create(App& app) {
    return app.new_entity<TextInputState>(
        [](Context<TextInputState>&) { return TextInputState(FocusHandle::create()); });
}

void TextInputState::set_text(std::string_view text, Context<TextInputState>& cx) {
    // Edits directly rather than through change, so it has to ask for the redraw itself.
    edit_.set_text(text);
    // The caret is now at the end; if that is out of view, the next paint scrolls to it.
    scroll_x = 0;
    cx.notify();
}

// Picks the boundary nearest to x: with boundaries at 10, 18 and 26, an x of 15 gives the one at
// 18. On a tie the earlier entry wins, and before the first paint, with no boundaries, the result
// is 0. Comparing them all does not need x to grow with the byte offset, which it does not in
// right-to-left text.
std::size_t TextInputState::byte_at(float x) const {
    std::size_t best = 0;
    float best_distance = INFINITY;
    for (const ShapedLine::Boundary& b : drawn_.boundaries) {
        float distance = std::fabs(b.x - x);
        if (distance < best_distance) {
            best_distance = distance;
            best = b.byte;
        }
    }
    return best;
}

namespace {

// Paints the text, selection, composition and caret from one shaping, and
// remembers the boundaries for the pointer.
void paint_field(const Entity<TextInputState>& entity, const std::string& placeholder,
                 Bounds bounds, Window& window, App& app) {
    const TextStyle& style = text_style(window);
    const Font font{style.family, style.weight};
    const bool focused = entity.read(app).focus_handle().is_focused(window);
    const TextEdit& edit = entity.read(app).edit();
    // The composition is part of what is shaped, so the positions below must be asked for with
    // display offsets, not with offsets into the text.
    const std::string shown = edit.display_text();
    const ShapedLine& line = text_system(window).shape_line(shown, font, style.size);

    // Keep the caret in view.
    const float caret = line.x_at(edit.display_caret());
    float scroll = entity.read(app).scroll_x;
    // Past the right edge, scroll just far enough: a caret at 130 in a field 100 wide gives 130 -
    // 100 + 1 = 31, which draws it in the last pixel.
    if (caret - scroll > bounds.width() - CARET_WIDTH) {
        scroll = caret - bounds.width() + CARET_WIDTH;
    }
    scroll = std::clamp(std::min(scroll, caret), 0.0f,
                        std::max(line.width + CARET_WIDTH - bounds.width(), 0.0f));
    const float left = bounds.left() - scroll;
    const float height = line.ascent + line.descent;
    const float top = bounds.top() + (bounds.height() - height) / 2;

    Canvas& canvas = canvas_of(window);
    // Scrolled text reaches beyond the field, so all drawing up to pop_mask is cut to the bounds.
    canvas.push_mask(bounds);
    const Selection selection = edit.display_selection();
    // Painted before the glyphs, so that it lies behind them, and only while the field has focus.
    if (focused && !selection.empty()) {
        float a = left + line.x_at(selection.start());
        float b = left + line.x_at(selection.end());
        // In right-to-left text the later byte can lie further left, so the left edge is the
        // smaller x and the width is the distance.
        canvas.quad(Quad::filled({{std::min(a, b), top}, {std::fabs(b - a), height}},
                                 theme_color(app, "selection.background")));
    }
    // This is the shown text, so a composition hides the placeholder too. The placeholder starts
    // at the field's edge and ignores the scroll.
    if (shown.empty()) {
        if (!placeholder.empty()) {
            const ShapedLine& hint = text_system(window).shape_line(placeholder, font, style.size);
            canvas.glyphs({{bounds.left(), top + hint.ascent},
                           placeholder,
                           font,
                           style.size,
                           theme_color(app, "muted.foreground"),
                           hint.width});
        }
    } else {
        canvas.glyphs(
            {{left, top + line.ascent}, shown, font, style.size, style.color, line.width});
    }
    if (!edit.preedit().empty()) {
        // While composing, the display selection is empty at the composition's end, so its start
        // is found by subtracting the length: for "xyz" in "axyzd" that is 4 - 3 = 1. The line
        // goes one pixel below the baseline.
        float a = left + line.x_at(selection.start() - edit.preedit().size());
        float b = left + line.x_at(selection.start());
        canvas.quad(Quad::filled({{std::min(a, b), top + line.ascent + 1}, {std::fabs(b - a), 1}},
                                 style.color));
    }
    if (focused) {
        canvas.quad(
            Quad::filled({{left + caret, top}, {CARET_WIDTH, height}}, theme_color(app, "caret")));
    }
    canvas.pop_mask();

    TextInputState::Drawn drawn{{}, bounds.left(), bounds.right()};
    drawn.boundaries.reserve(line.boundaries.size());
    for (const ShapedLine::Boundary& b : line.boundaries) {
        // Adding left puts the positions in the same coordinates as the pointer events, with the
        // scroll already counted, so byte_at can compare them directly.
        drawn.boundaries.push_back({b.byte, left + b.x});
    }
    // Stored without a notify, as this only records the frame just painted.
    entity.update(app, [&](TextInputState& s, Context<TextInputState>&) {
        s.scroll_x = scroll;
        s.set_drawn(std::move(drawn));
    });

    // A drag that started in the field goes on wherever the pointer is.
    if (entity.read(app).selecting) {
        on_mouse_event<MouseMoveEvent>(
            window, [entity](const MouseMoveEvent& e, DispatchPhase phase, Window&, App& a) {
                // A move without the left button held must not extend the selection.
                if (phase != DispatchPhase::Bubble || e.pressed_button != MouseButton::Left) {
                    return;
                }
                entity.update(a, [&](TextInputState& s, Context<TextInputState>& cx) {
                    // Boundaries scrolled out of view are kept too, so a pointer outside the field
                    // can reach hidden text, and the next paint scrolls to the caret.
                    std::size_t at = s.byte_at(e.position.x);
                    s.change(cx, [&](TextEdit& t) { t.set_caret(at, Extend::Yes); });
                });
            });
        on_mouse_event<MouseUpEvent>(
            window, [entity](const MouseUpEvent& e, DispatchPhase phase, Window&, App& a) {
                if (phase == DispatchPhase::Bubble && e.button == MouseButton::Left) {
                    entity.update(a, [](TextInputState& s, Context<TextInputState>&) {
                        s.selecting = false;
                    });
                }
            });
    }
}

}  // namespace

AnyElement TextInput::render(Window& window, App& app) && {
    const TextInputState& state = state_.read(app);
    frame_of(window).note_rendered_view(state_.id());
    const bool focused = state.focus_handle().is_focused(window);
    // The listeners run after render has returned, so they capture this handle by value and not
    // the state reference above.
    Entity<TextInputState> entity = state_;
    auto field = canvas([](Bounds, Window&, App&) {},
                        [entity, placeholder = placeholder_](Bounds b, Window& w, App& a) {
                            paint_field(entity, placeholder, b, w, a);
                        })
                     .flex_1()
                     .h_full();
    return into_any_element(
        div()
            .id(id_)
            .flex()
            .items_center()
            .h(32)
            .flex_shrink_0()  // drawn at 32 px, as buttons are
            .when(width_.has_value(), [&](Div d) { return std::move(d).w(*width_); })
            .when(!width_.has_value(), [](Div d) { return std::move(d).w_full(); })
            .when(!frameless_,
                  [&](Div d) {
                      return std::move(d)
                          .px(8)
                          .border(1)
                          .rounded(6)
                          .bg(theme_color(app, "input.background"))
                          .border_color(theme_color(app, focused ? "ring" : "input.border"));
                  })
            .text_size(13)
            .text_color(theme_color(app, "foreground"))
            .cursor(Cursor::IBeam)
            .track_focus(state.focus_handle())
            .key_context("TextInput")
            .role(Role::TextInput)
            .a11y_name(a11y_name_.empty() ? placeholder_ : a11y_name_)
            .a11y_value_text(state.text())
            // A screen reader's edit replaces the whole text, as typing would:
            // listeners hear of the change.
            .on_access_set_text([entity](const std::string& text, Window&, App& a) {
                entity.update(a, [&](TextInputState& s, Context<TextInputState>& cx) {
                    // As set_text does the work, this also drops the undo history and any
                    // composition.
                    s.change(cx, [&](TextEdit& t) { t.set_text(text); });
                });
            })
            .on_key_down([entity](const KeyDownEvent& e, Window& w, App& a) {
                // The table comes before typing. A key found there is stopped and its default
                // prevented, so it does not type text as well.
                if (const EditKey* key = edit_key_for(e.keystroke)) {
                    entity.update(a, [&](TextInputState& s, Context<TextInputState>& cx) {
                        s.change(cx, [&](TextEdit& t) { key->run(t, a.platform()); });
                    });
                    stop_propagation(w);
                    prevent_default(w);
                } else if (types_text(e.keystroke)) {
                    // The default is left in place here: the text arrives through on_text_input,
                    // and inserting it here too would type it twice.
                    stop_propagation(w);  // the text still goes in, after the bindings
                }
            })
            .on_text_input([entity](const std::string& text, Window&, App& a) {
                entity.update(a, [&](TextInputState& s, Context<TextInputState>& cx) {
                    // A committed composition is handled here as well: insert clears the preedit
                    // and puts the text in place of the selection.
                    s.change(cx, [&](TextEdit& t) { t.insert(text); });
                });
            })
            .on_text_preedit([entity](const std::string& text, Window&, App& a) {
                entity.update(a, [&](TextInputState& s, Context<TextInputState>& cx) {
                    s.change(cx, [&](TextEdit& t) { t.set_preedit(text); });
                });
            })
            .on_mouse_down(
                MouseButton::Left,
                [entity](const MouseDownEvent& e, Window&, App& a) {
                    entity.update(a, [&](TextInputState& s, Context<TextInputState>& cx) {
                        std::size_t at = s.byte_at(e.position.x);
                        // Only a single press starts a drag. After a double click, the slightest
                        // move would otherwise set the head to the pointer and spoil the selected
                        // word.
                        s.selecting = e.click_count == 1;
                        s.change(cx, [&](TextEdit& t) {
                            // Further clicks in a row still select everything.
                            if (e.click_count >= 3) {
                                t.select_all();
                            } else if (e.click_count == 2) {
                                t.select_word_at(at);
                            } else {
                                // With Shift the anchor stays, so the press extends the selection
                                // from where it began; a drag afterwards goes on from the same
                                // anchor.
                                t.set_caret(at, e.modifiers.shift ? Extend::Yes : Extend::No);
                            }
                        });
                    });
                })
            .child(std::move(field)));
}

}  // namespace fw::pack
