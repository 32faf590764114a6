#pragma once
// The main window's own texts, one record per language from one table
// (window_texts.def), chosen by the current language.

#include <span>
#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace shell::window {

struct WindowTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/shell/window/window_texts.def"
#undef I18N_TEXT
    static const WindowTexts& current();
    static const WindowTexts& of(i18n::Language language);
};

// The record's texts in table order, for the placeholder check.
std::vector<ui::texts::NamedText> window_texts(i18n::Language language);

}  // namespace shell::window
