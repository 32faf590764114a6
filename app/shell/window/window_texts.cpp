#include "app/shell/window/window_texts.hpp"

#include <array>
#include <utility>

namespace shell::window {

namespace {

template <std::size_t L, std::size_t N>
constexpr std::string_view pick(const std::string_view (&texts)[N]) {
    static_assert(N == i18n::LANGUAGE_COUNT, "a window text gives all seven languages");
    return texts[L];
}

template <std::size_t L>
constexpr WindowTexts make() {
    WindowTexts texts{};
#define I18N_TEXT(field, ...) texts.field = pick<L>({__VA_ARGS__});
#include "app/shell/window/window_texts.def"
#undef I18N_TEXT
    return texts;
}

template <std::size_t... L>
constexpr std::array<WindowTexts, i18n::LANGUAGE_COUNT> records_of(std::index_sequence<L...>) {
    return {make<L>()...};
}

constexpr auto records = records_of(std::make_index_sequence<i18n::LANGUAGE_COUNT>{});

}  // namespace

const WindowTexts& WindowTexts::of(i18n::Language language) {
    return records[static_cast<std::size_t>(language) % i18n::LANGUAGE_COUNT];
}

const WindowTexts& WindowTexts::current() {
    return of(i18n::language::current());
}

std::vector<i18n::NamedText> window_texts(i18n::Language language) {
    const WindowTexts& texts = WindowTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/shell/window/window_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace shell::window
