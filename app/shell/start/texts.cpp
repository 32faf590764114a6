/*
 * Defines the members of both text families by including text_family.inc once for each, with the
 * macros naming the struct, its .def table and its records. Each named() passes one language's
 * record through named_rows to list it.
 */
#include "app/shell/start/texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace shell::home {

#define TEXT_FAMILY HomeTexts
#define TEXT_FAMILY_ROWS "app/shell/start/home_texts.def"
#define TEXT_FAMILY_RECORDS HOME_RECORDS
#include "app/i18n/text_family.inc"

#define TEXT_FAMILY ProductTexts
#define TEXT_FAMILY_ROWS "app/shell/start/product_texts.def"
#define TEXT_FAMILY_RECORDS PRODUCT_RECORDS
#include "app/i18n/text_family.inc"

std::vector<ui::texts::NamedText> HomeTexts::named(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(of(language));
}

std::vector<ui::texts::NamedText> ProductTexts::named(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(of(language));
}

}  // namespace shell::home
