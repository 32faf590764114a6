#include "app/shell/start/texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace shell::home {

namespace {

template <std::size_t L>
struct MakeHome {
    static constexpr HomeTexts make() {
        HomeTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/shell/start/home_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

template <std::size_t L>
struct MakeProduct {
    static constexpr ProductTexts make() {
        ProductTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/shell/start/product_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto HOME_RECORDS = i18n::text_rows::records<HomeTexts, MakeHome>();
constexpr auto PRODUCT_RECORDS = i18n::text_rows::records<ProductTexts, MakeProduct>();

}  // namespace

const HomeTexts& HomeTexts::of(i18n::Language language) {
    return HOME_RECORDS[static_cast<std::size_t>(language)];
}
const HomeTexts& HomeTexts::current() {
    return of(i18n::language::current());
}
std::vector<ui::texts::NamedText> HomeTexts::named(i18n::Language language) {
    const HomeTexts& texts = of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/shell/start/home_texts.def"
#undef I18N_TEXT
    };
}

const ProductTexts& ProductTexts::of(i18n::Language language) {
    return PRODUCT_RECORDS[static_cast<std::size_t>(language)];
}
const ProductTexts& ProductTexts::current() {
    return of(i18n::language::current());
}
std::vector<ui::texts::NamedText> ProductTexts::named(i18n::Language language) {
    const ProductTexts& texts = of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/shell/start/product_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace shell::home
