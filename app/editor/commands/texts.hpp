#pragma once
// The editing commands' text family: one record per language, each field
// listed once in command_texts.def.

#include <span>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace sound_app::editor::commands {

struct CommandTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/commands/command_texts.def"
#undef I18N_TEXT
    static const CommandTexts& current();
    static const CommandTexts& of(i18n::Language language);
};

// The family's texts of one language, in table order, for the placeholder
// check.
std::vector<ui::texts::NamedText> command_texts(i18n::Language language);

}  // namespace sound_app::editor::commands
