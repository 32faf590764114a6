/*
 * Builds the sheet texts by setting three macros for the included text_family.inc, and lists one
 * language's texts as named rows.
 */
#include "app/editor/sheets/sheet_texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::sheets {

#define TEXT_FAMILY SheetTexts
#define TEXT_FAMILY_ROWS "app/editor/sheets/sheet_texts.def"
#define TEXT_FAMILY_RECORDS RECORDS
#include "app/i18n/text_family.inc"

std::vector<ui::texts::NamedText> SheetTexts::named(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(of(language));
}

}  // namespace sound_app::editor::sheets
