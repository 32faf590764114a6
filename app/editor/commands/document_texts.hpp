#pragma once
// The text family of the commands the sheets hand their values to: one
// record per language, each field listed once in
// document_command_texts.def.

#include <vector>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace sound_app::editor::commands {

struct DocumentCommandTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/commands/document_command_texts.def"
#undef I18N_TEXT
    static const DocumentCommandTexts& current();
    static const DocumentCommandTexts& of(i18n::Language language);
};

// The family's texts of one language, in table order, for the placeholder
// check.
std::vector<ui::texts::NamedText> document_command_texts(i18n::Language language);

}  // namespace sound_app::editor::commands
