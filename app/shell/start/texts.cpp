#include "app/shell/start/texts.hpp"

#include <array>
#include <utility>

namespace i18n {

namespace {

template <std::size_t L, std::size_t N>
constexpr std::string_view pick(const std::string_view (&texts)[N]) {
    static_assert(N == LANGUAGE_COUNT, "a start screen text gives all seven languages");
    return texts[L];
}

template <std::size_t L>
constexpr HomeTexts make_home() {
    HomeTexts texts{};
#define I18N_TEXT(field, ...) texts.field = pick<L>({__VA_ARGS__});
#include "app/shell/start/home_texts.def"
#undef I18N_TEXT
    return texts;
}

template <std::size_t L>
constexpr ProductTexts make_product() {
    ProductTexts texts{};
#define I18N_TEXT(field, ...) texts.field = pick<L>({__VA_ARGS__});
#include "app/shell/start/product_texts.def"
#undef I18N_TEXT
    return texts;
}

template <std::size_t... L>
constexpr auto home_records_of(std::index_sequence<L...>) {
    return std::array<HomeTexts, LANGUAGE_COUNT>{make_home<L>()...};
}
template <std::size_t... L>
constexpr auto product_records_of(std::index_sequence<L...>) {
    return std::array<ProductTexts, LANGUAGE_COUNT>{make_product<L>()...};
}

constexpr auto home_records = home_records_of(std::make_index_sequence<LANGUAGE_COUNT>{});
constexpr auto product_records = product_records_of(std::make_index_sequence<LANGUAGE_COUNT>{});

}  // namespace

const HomeTexts& HomeTexts::of(Language language) {
    return home_records[static_cast<std::size_t>(language)];
}
const HomeTexts& HomeTexts::current() {
    return of(language::current());
}
std::vector<NamedText> HomeTexts::named(Language language) {
    const HomeTexts& texts = of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/shell/start/home_texts.def"
#undef I18N_TEXT
    };
}

const ProductTexts& ProductTexts::of(Language language) {
    return product_records[static_cast<std::size_t>(language)];
}
const ProductTexts& ProductTexts::current() {
    return of(language::current());
}
std::vector<NamedText> ProductTexts::named(Language language) {
    const ProductTexts& texts = of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/shell/start/product_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace i18n
