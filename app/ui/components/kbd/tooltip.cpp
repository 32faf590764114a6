#include "app/ui/components/kbd/tooltip.hpp"

#include <unicode/unistr.h>

#include <algorithm>
#include <vector>

#include "app/i18n/text.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "app/ui/components/kbd/kbd.hpp"
#include "app/ui/components/palette/palette.hpp"

namespace ui::fit {

float measure_label(std::string_view text, float size, std::uint16_t weight, float padding,
                    fw::Window& window) {
    return fw::pack::label_width(text, size, weight, window) + 2 * padding;
}

}  // namespace ui::fit

namespace ui::components::tooltip {

namespace {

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

fw::Entity<Tip> Tip::build(Tip tip, fw::App& app) {
    return app.new_entity<Tip>([&](fw::Context<Tip>&) { return std::move(tip); });
}

fw::AnyElement Tip::render(fw::Window& window, fw::Context<Tip>& cx) {
    return card().render(window, cx.app());
}

fw::pack::Tooltip Tip::card() const {
    return {
        .title = label,
        .text = description.value_or(""),
        .action = nullptr,
        .shortcut = shortcut,
        .note = (also_called ? also_called_line(*also_called, label) : std::nullopt).value_or(""),
        .style = tooltip_style};
}

fw::pack::TooltipStyle tooltip_style(fw::App& app) {
    const ui::palette::Palette& palette = ui::palette::current(app);
    return {.background = palette.surface_raised,
            .border = std::nullopt,
            .shadows = card_shadows(palette.dark),
            .padding_x = 11,
            .padding_y = 9,
            .radius = 8,
            .gap = 8,
            .width = fw::pack::TooltipWidth::Fitted,
            .max_width = 300,
            .keys_room = 60,
            .title_gap = 0,
            .keys = fw::pack::TooltipKeys::AtEnd,
            .title = {13, 18, 600, palette.text},
            .text = {12, 16, 400, palette.text_muted},
            .text_margin = 3,
            .note = {12, 16, 400, palette.text_subtle},
            .note_margin = 4,
            .render_keys = [](const std::string& binding, const fw::pack::TooltipStyle&,
                              fw::Window&, fw::App&) {
                return fw::into_any_element(kbd::Kbd{kbd::format_keystroke(binding), {}});
            }};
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
    return i18n::text::fill(texts::ComponentTexts::current().also_called, {{"name", kept}});
}

}  // namespace ui::components::tooltip
