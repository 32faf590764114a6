#pragma once
// The effect sheet's texts in the seven languages, one record
// per language, each field listed once in effect_sheet_texts.def.

#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/i18n/text.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace sound_app::editor::sheets {

struct EffectSheetTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/sheets/effect_sheet_texts.def"
#undef I18N_TEXT
    static const EffectSheetTexts& current();
    static const EffectSheetTexts& of(i18n::Language language);
    // The texts in table order, named by field, for the placeholder check.
    static std::vector<ui::texts::NamedText> named(i18n::Language language);

    i18n::PluralForms more_settings() const {
        return {more_settings_one, more_settings_few, more_settings_other};
    }
};

}  // namespace sound_app::editor::sheets
