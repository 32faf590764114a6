#include "app/ui/components/kbd/tooltip.hpp"

#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/i18n/text.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/kbd/kbd.hpp"
#include "app/ui/components/palette/palette.hpp"
#include "framework/view/window_frame.hpp"

namespace ui::fit {

float measure_label(std::string_view text, float size, std::uint16_t weight, float padding,
                    fw::Window& window) {
    const fw::Font font{fw::text_style(window).family, weight};
    const float width = fw::text_system(window).shape_line(text, font, size).width;
    return std::ceil(width) + 1 + 2 * padding;
}

}  // namespace ui::fit

namespace ui::components::tooltip {

namespace {

constexpr float SHORTCUT_ROOM = 60;
constexpr float CARD_PADDING = 22;
constexpr float WIDEST_CARD = 300;

// As a reader compares names: trimmed, in any case.
icu::UnicodeString comparable(std::string_view name) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())));
    text.trim();
    text.foldCase();
    return text;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<fw::BoxShadow> card_shadows(bool dark) {
    return {
        {fw::black().opacity(dark ? 0.5f : 0.1f), {0, dark ? 6.0f : 4.0f}, dark ? 20.0f : 16.0f, 0},
        {dark ? fw::white().opacity(0.08f) : fw::black().opacity(0.06f), {0, 0}, 0, 1},
    };
}

}  // namespace

float Tip::width(fw::Window& window) const {
    float widest =
        ui::fit::measure_label(label, 13, 600, 0, window) + (shortcut ? SHORTCUT_ROOM : 0);
    if (description) {
        widest = std::max(widest, ui::fit::measure_label(*description, 12, 400, 0, window));
    }
    if (const std::optional<std::string> line =
            also_called ? also_called_line(*also_called, label) : std::nullopt) {
        widest = std::max(widest, ui::fit::measure_label(*line, 12, 400, 0, window));
    }
    return std::min(widest + CARD_PADDING, WIDEST_CARD);
}

fw::Entity<Tip> Tip::build(Tip tip, fw::App& app) {
    return app.new_entity<Tip>([&](fw::Context<Tip>&) { return std::move(tip); });
}

fw::AnyElement Tip::render(fw::Window& window, fw::Context<Tip>& cx) {
    const ui::palette::Palette& palette = ui::palette::current(cx.app());
    fw::Div first_row =
        fw::div().flex().flex_row().items_center().child(fw::div()
                                                             .id("tip-label")
                                                             .flex_1()
                                                             .text_size(13)
                                                             .line_height(18)
                                                             .font_weight(600)
                                                             .text_color(palette.text)
                                                             .child(label));
    if (shortcut) {
        first_row = std::move(first_row).child(kbd::Kbd{kbd::format_keystroke(*shortcut), {}});
    }
    fw::Div card = fw::div()
                       .id("tip")
                       .flex()
                       .flex_col()
                       .w(width(window))
                       .pt(9)
                       .pb(9)
                       .px(11)
                       .gap(8)
                       .rounded(8)
                       .bg(palette.surface_raised)
                       .shadow(card_shadows(palette.dark))
                       .child(std::move(first_row));
    if (description) {
        card = std::move(card).child(fw::div()
                                         .id("tip-description")
                                         .mt(3)
                                         .text_size(12)
                                         .line_height(16)
                                         .font_weight(400)
                                         .text_color(palette.text_muted)
                                         .child(*description));
    }
    if (const std::optional<std::string> line =
            also_called ? also_called_line(*also_called, label) : std::nullopt) {
        card = std::move(card).child(fw::div()
                                         .id("tip-also-called")
                                         .mt(4)
                                         .text_size(12)
                                         .line_height(16)
                                         .font_weight(400)
                                         .text_color(palette.text_subtle)
                                         .child(*line));
    }
    return fw::into_any_element(std::move(card));
}

fw::Entity<Tip> key_hint_element(const TipDescription& description, fw::App& app) {
    const auto owned = [](std::optional<std::string_view> text) {
        return text ? std::optional<std::string>(*text) : std::nullopt;
    };
    return Tip::build({.label = std::string(description.label),
                       .description = owned(description.description),
                       .shortcut = owned(description.shortcut),
                       .also_called = owned(description.also_called)},
                      app);
}

std::optional<std::string> also_called_line(std::string_view names, std::string_view title) {
    const icu::UnicodeString said = comparable(title);
    std::string kept;
    for (std::size_t start = 0; start <= names.size();) {
        const std::size_t comma = std::min(names.find(',', start), names.size());
        const std::string_view name = trimmed(names.substr(start, comma - start));
        if (!name.empty() && comparable(name) != said) {
            kept += kept.empty() ? "" : ", ";
            kept += name;
        }
        start = comma + 1;
    }
    if (kept.empty()) {
        return std::nullopt;
    }
    return text::fill(i18n::ComponentTexts::current().also_called, {{"name", kept}});
}

}  // namespace ui::components::tooltip
