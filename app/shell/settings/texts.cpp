/*
 * Builds the settings texts' family from its row table through a shared include, and lists one
 * language's texts as named rows.
 */
#include "app/shell/settings/texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace shell::settings {

#define TEXT_FAMILY SettingsTexts
#define TEXT_FAMILY_ROWS "app/shell/settings/settings_texts.def"
#define TEXT_FAMILY_RECORDS RECORDS
#include "app/i18n/text_family.inc"

std::vector<ui::texts::NamedText> SettingsTexts::named(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(of(language));
}

}  // namespace shell::settings
