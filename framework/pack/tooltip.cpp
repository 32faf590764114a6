/*
 * Builds a tooltip card from its texts and a style that is asked for at each render, so the
 * colours follow the theme in force. Rendering first settles which keys to show, then lays out the
 * title row with them, sizes the card, and adds the text and the note below when they are not
 * empty. Widths for a fitted card come from shaping the lines with the same size and weight they
 * are drawn with.
 */
#include "framework/pack/tooltip.hpp"

#include <algorithm>
#include <cmath>

#include "framework/pack/theme.hpp"
#include "framework/view/window_frame.hpp"

namespace fw::pack {
namespace {

// Takes and returns an rvalue reference to the same Div, so the result must be used within the
// full expression that made the Div.
Div&& with_text(Div&& d, const TooltipText& t) {
    return std::move(d)
        .text_size(t.size)
        .line_height(t.line_height)
        .font_weight(t.weight)
        .text_color(t.color);
}

AnyElement pack_keys(const std::string& binding, const TooltipStyle& style, Window&, App&) {
    return into_any_element(with_text(div().id("keys"), style.text).child(fw::text(binding)));
}

// The keys the card shows: the shortcut given, else the binding of the
// action that wins where the focus is.
std::string keys_of(const Tooltip& tip, Window& window) {
    // A shortcut that is set but empty still wins over the action, which gives a card without
    // keys.
    if (tip.shortcut) {
        return *tip.shortcut;
    }
    std::string keys;
    if (tip.action) {
        for (const Keystroke& k : bindings_for_action(window, *tip.action)) {
            keys = k.text();  // the last binding is the one that wins
        }
    }
    return keys;
}

// Takes the widest line, adds the padding on both sides and caps the result. With a 100 px title,
// 30 px of keys room, a 120 px text and 8 px padding, it is max(130, 120) + 16 = 146.
float fitted_width(const Tooltip& tip, const TooltipStyle& s, bool has_keys, Window& window) {
    const auto measure = [&](const std::string& line, const TooltipText& t) {
        // An absent line must count as 0, because label_width gives at least 1 even for no text.
        return line.empty() ? 0.0f : label_width(line, t.size, t.weight, window);
    };
    const float widest = std::max({label_width(tip.title, s.title.size, s.title.weight, window) +
                                       (has_keys ? s.keys_room : 0.0f),
                                   measure(tip.text, s.text), measure(tip.note, s.note)});
    return std::min(widest + 2 * s.padding_x, s.max_width);
}

// A margin of 0 sets no top margin at all, leaving just the card's gap between the rows.
Div line(const char* id, const std::string& content, const TooltipText& t, float margin) {
    return with_text(div().id(id).when(margin > 0, [&](Div d) { return std::move(d).mt(margin); }),
                     t)
        .child(fw::text(content));
}

}  // namespace

// The width is Natural here, so keys_room is not read; it matters to Fitted cards.
TooltipStyle pack_tooltip_style(App& app) {
    const Hsla foreground = theme_color(app, "popover.foreground");
    const Hsla muted = theme_color(app, "muted.foreground");
    return {.background = theme_color(app, "popover.background"),
            .border = theme_color(app, "border"),
            .shadows = {{hex("#0000001f"), {0, 2}, 8, 0}},
            .padding_x = 8,
            .padding_y = 5,
            .radius = 6,
            .gap = 2,
            .width = TooltipWidth::Natural,
            .max_width = 280,
            .keys_room = 0,
            .title_gap = 8,
            .keys = TooltipKeys::AfterTitle,
            .title = {12, 16, 600, foreground},
            .text = {12, 16, 400, muted},
            .text_margin = 0,
            .note = {12, 16, 400, muted},
            .note_margin = 0,
            .render_keys = pack_keys};
}

float label_width(std::string_view text, float size, std::uint16_t weight, Window& window) {
    const Font font{fw::text_style(window).family, weight};
    // Rounding up and adding a pixel leaves slack for the line: a shaped width of 41.2 gives 43.
    return std::ceil(text_system(window).shape_line(text, font, size).width) + 1;
}

AnyElement Tooltip::render(Window& window, App& app) && {
    const TooltipStyle s = style(app);
    const std::string keys = keys_of(*this, window);
    // With the keys at the end, the title gets flex_1 below and grows to push them to the far side
    // of the row.
    const bool keys_at_end = s.keys == TooltipKeys::AtEnd;
    Div title_row =
        div()
            .flex()
            .when(keys_at_end, [](Div d) { return std::move(d).flex_row().items_center(); })
            .when(s.title_gap > 0, [&](Div d) { return std::move(d).gap(s.title_gap); })
            .child(with_text(div()
                                 .id("tip-label")
                                 .when(keys_at_end, [](Div d) { return std::move(d).flex_1(); }),
                             s.title)
                       .child(fw::text(title)));
    // The style's key renderer is called just when there are keys, so it never gets an empty
    // binding from here.
    if (!keys.empty()) {
        title_row = std::move(title_row).child(s.render_keys(keys, s, window, app));
    }
    Div card = div()
                   .id("tip")
                   .flex()
                   .flex_col()
                   .px(s.padding_x)
                   .py(s.padding_y)
                   .gap(s.gap)
                   .rounded(s.radius)
                   .bg(s.background)
                   .shadow(s.shadows)
                   .when(s.border.has_value(),
                         [&](Div d) { return std::move(d).border(1).border_color(*s.border); })
                   .child(std::move(title_row));
    // Fitted sets an exact width, already capped by fitted_width; Natural sets just the cap and
    // leaves the width to layout.
    card = s.width == TooltipWidth::Fitted
               ? std::move(card).w(fitted_width(*this, s, !keys.empty(), window))
               : std::move(card).max_w(s.max_width);
    if (!text.empty()) {
        card = std::move(card).child(line("tip-description", text, s.text, s.text_margin));
    }
    if (!note.empty()) {
        card = std::move(card).child(line("tip-note", note, s.note, s.note_margin));
    }
    return into_any_element(std::move(card));
}

}  // namespace fw::pack
