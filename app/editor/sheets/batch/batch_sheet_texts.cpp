/*
 * Defines the batch sheet's texts for each language from the rows of its .def file, and lists one
 * language's texts by name.
 */
#include "app/editor/sheets/batch/batch_sheet_texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::sheets::batch {

// These names are read by text_family.inc and must be defined before it.
#define TEXT_FAMILY BatchSheetTexts
#define TEXT_FAMILY_ROWS "app/editor/sheets/batch/batch_sheet_texts.def"
#define TEXT_FAMILY_RECORDS RECORDS
#include "app/i18n/text_family.inc"

std::vector<ui::texts::NamedText> batch_sheet_texts(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(BatchSheetTexts::of(language));
}

}  // namespace sound_app::editor::sheets::batch
