#pragma once
// AI Connect's texts: one record per language, each field listed once in
// ai_texts.def, which the records, the family list and the placeholder
// check share.

#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace shell::ai {

struct AiTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/shell/ai/ai_texts.def"
#undef I18N_TEXT
    static const AiTexts& current();
    static const AiTexts& of(i18n::Language language);
};

// The family's texts in one language, in table order.
std::vector<ui::texts::NamedText> ai_texts(i18n::Language language);

}  // namespace shell::ai
