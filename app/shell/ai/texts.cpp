#include "app/shell/ai/texts.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace i18n {
namespace {

// Text L of a row of seven languages.
template <std::size_t L, std::size_t N>
constexpr std::string_view pick(const std::string_view (&texts)[N]) {
    static_assert(N == LANGUAGE_COUNT, "a text row gives all seven languages");
    return texts[L];
}

template <std::size_t L>
constexpr AiTexts make() {
    AiTexts texts{};
#define I18N_TEXT(field, ...) texts.field = pick<L>({__VA_ARGS__});
#include "app/shell/ai/ai_texts.def"
#undef I18N_TEXT
    return texts;
}

template <std::size_t... L>
constexpr std::array<AiTexts, LANGUAGE_COUNT> make_records(std::index_sequence<L...>) {
    return {make<L>()...};
}

constexpr auto records = make_records(std::make_index_sequence<LANGUAGE_COUNT>{});

}  // namespace

const AiTexts& AiTexts::of(Language language) {
    return records[static_cast<std::size_t>(language) % LANGUAGE_COUNT];
}

const AiTexts& AiTexts::current() {
    return of(language::current());
}

std::vector<NamedText> ai_texts(Language language) {
    const AiTexts& texts = AiTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/shell/ai/ai_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace i18n
