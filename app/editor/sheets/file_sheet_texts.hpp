#pragma once
// The convert and info sheets' texts in the seven languages, one record
// per language, each field listed once in file_sheet_texts.def.

#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace sound_app::editor::sheets {

struct FileSheetTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/sheets/file_sheet_texts.def"
#undef I18N_TEXT
    static const FileSheetTexts& current();
    static const FileSheetTexts& of(i18n::Language language);
    // The texts in table order, named by field, for the placeholder check.
    static std::vector<ui::texts::NamedText> named(i18n::Language language);
};

}  // namespace sound_app::editor::sheets
