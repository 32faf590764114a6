#pragma once
// The batch sheet's text family: one record per language, each field
// listed once in batch_sheet_texts.def.

#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace sound_app::editor::sheets::batch {

struct BatchSheetTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/sheets/batch/batch_sheet_texts.def"
#undef I18N_TEXT
    static const BatchSheetTexts& current();
    static const BatchSheetTexts& of(i18n::Language language);
};

// The family's texts of one language, in table order.
std::vector<ui::texts::NamedText> batch_sheet_texts(i18n::Language language);

}  // namespace sound_app::editor::sheets::batch
