#pragma once
// Batch processing's text family: one record per language, each field
// listed once in batch_texts.def.

#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace sound_app::editor::commands {

struct BatchTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/commands/batch_texts.def"
#undef I18N_TEXT
    static const BatchTexts& current();
    static const BatchTexts& of(i18n::Language language);
};

// The family's texts of one language, in table order.
std::vector<ui::texts::NamedText> batch_texts(i18n::Language language);

}  // namespace sound_app::editor::commands
