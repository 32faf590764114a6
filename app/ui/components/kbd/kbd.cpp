#include "app/ui/components/kbd/kbd.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <utility>

#include "app/ui/components/palette/palette.hpp"

namespace ui::components::kbd {

namespace {

enum Modifier : unsigned { Ctrl = 1, Alt = 2, Shift = 4, Super = 8 };

// The bindings' three names of the platform key are one key, which Linux
// calls Super.
constexpr std::pair<std::string_view, Modifier> MODIFIER_NAMES[] = {
    {"ctrl", Ctrl}, {"secondary", Ctrl}, {"alt", Alt},       {"shift", Shift},
    {"cmd", Super}, {"super", Super},    {"platform", Super}};
constexpr std::pair<Modifier, std::string_view> MODIFIER_LABELS[] = {
    {Ctrl, "Ctrl"}, {Alt, "Alt"}, {Shift, "Shift"}, {Super, "Super"}};
constexpr std::pair<std::string_view, std::string_view> KEY_LABELS[] = {
    {"up", "↑"},        {"down", "↓"},
    {"left", "←"},      {"right", "→"},
    {"tab", "Tab"},     {"enter", "Enter"},
    {"space", "Space"}, {"escape", "Esc"},
    {"delete", "Del"},  {"backspace", "Backspace"},
};

std::string upper_cased(std::string_view key) {
    std::string upper;
    icu::UnicodeString::fromUTF8(
        icu::StringPiece(key.data(), static_cast<std::int32_t>(key.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(upper);
    return upper;
}

std::string key_label(std::string_view key) {
    const auto found =
        std::ranges::find(KEY_LABELS, key, &std::pair<std::string_view, std::string_view>::first);
    return found == std::end(KEY_LABELS) ? upper_cased(key) : std::string(found->second);
}

unsigned modifiers_of(std::string_view part) {
    unsigned set = 0;
    while (!part.empty()) {
        const std::size_t hyphen = part.find('-');
        const std::string_view piece = part.substr(0, hyphen);
        for (const auto& [name, modifier] : MODIFIER_NAMES) {
            if (piece == name) {
                set |= modifier;
            }
        }
        part = hyphen == std::string_view::npos ? std::string_view{} : part.substr(hyphen + 1);
    }
    return set;
}

}  // namespace

std::string format_keystroke(std::string_view binding) {
    std::string_view modifier_part;
    std::string_view key = binding;
    if (binding == "-") {
        key = "-";
    } else if (binding.ends_with("--")) {
        modifier_part = binding.substr(0, binding.size() - 2);
        key = "-";
    } else if (const std::size_t last = binding.rfind('-'); last != std::string_view::npos) {
        modifier_part = binding.substr(0, last);
        key = binding.substr(last + 1);
    }
    const unsigned set = modifiers_of(modifier_part);
    std::string label;
    for (const auto& [modifier, name] : MODIFIER_LABELS) {
        if ((set & modifier) != 0) {
            label.append(name).append("+");
        }
    }
    return label + key_label(key);
}

fw::AnyElement Kbd::render(fw::Window&, fw::App& app) && {
    const ui::palette::Palette& palette = ui::palette::current(app);
    return fw::into_any_element(fw::div()
                                    .flex()
                                    .flex_shrink_0()
                                    .items_center()
                                    .justify_center()
                                    .h(18)
                                    .px(5)
                                    .rounded(4)
                                    .bg(tint ? tint->opacity(0.2f) : palette.fill)
                                    .text_size(12)
                                    .line_height(18)
                                    .font_weight(500)
                                    .text_color(tint.value_or(palette.text_muted))
                                    .child(std::move(label)));
}

}  // namespace ui::components::kbd
