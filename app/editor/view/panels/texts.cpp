#include "app/editor/view/panels/texts.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace i18n {
namespace {

// Text L of a row: seven languages, or English alone standing in for all.
template <std::size_t L, std::size_t N>
constexpr std::string_view pick(const std::string_view (&texts)[N]) {
    static_assert(N == 1 || N == LANGUAGE_COUNT, "a text row gives one or seven languages");
    return texts[N == 1 ? 0 : L];
}

template <std::size_t L>
constexpr PanelTexts make() {
    PanelTexts texts{};
#define I18N_TEXT(field, ...) texts.field = pick<L>({__VA_ARGS__});
#include "app/editor/view/panels/panel_texts.def"
#undef I18N_TEXT
    return texts;
}

template <std::size_t... L>
constexpr std::array<PanelTexts, LANGUAGE_COUNT> make_records(std::index_sequence<L...>) {
    return {make<L>()...};
}

constexpr auto records = make_records(std::make_index_sequence<LANGUAGE_COUNT>{});

}  // namespace

const PanelTexts& PanelTexts::of(Language language) {
    return records[static_cast<std::size_t>(language) % LANGUAGE_COUNT];
}

const PanelTexts& PanelTexts::current() {
    return of(language::current());
}

std::vector<NamedText> panel_texts(Language language) {
    const PanelTexts& texts = PanelTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/view/panels/panel_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace i18n
