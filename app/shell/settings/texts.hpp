#pragma once
// The settings window's texts in the seven interface languages: one record
// per language, its fields listed once in settings_texts.def.

#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace shell::settings {

struct SettingsTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/shell/settings/settings_texts.def"
#undef I18N_TEXT
    static const SettingsTexts& current();
    static const SettingsTexts& of(i18n::Language language);
    // The record's texts in table order, for the placeholder check.
    static std::vector<ui::texts::NamedText> named(i18n::Language language);
};

}  // namespace shell::settings
