#pragma once
// The start screen's two text families: its own texts (HomeTexts) and the
// sound application's content (ProductTexts), one record per language, each
// field listed once in its .def table.

#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace shell::home {

struct HomeTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/shell/start/home_texts.def"
#undef I18N_TEXT
    static const HomeTexts& current();
    static const HomeTexts& of(i18n::Language language);
    // The texts with their field names, in table order.
    static std::vector<ui::texts::NamedText> named(i18n::Language language);
};

struct ProductTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/shell/start/product_texts.def"
#undef I18N_TEXT
    static const ProductTexts& current();
    static const ProductTexts& of(i18n::Language language);
    static std::vector<ui::texts::NamedText> named(i18n::Language language);
};

}  // namespace shell::home
