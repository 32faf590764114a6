/*
 * Generates the AiTexts accessors through the shared include, configured by the macros above it,
 * and exposes one language's record as named rows.
 */
#include "app/shell/ai/texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace shell::ai {

#define TEXT_FAMILY AiTexts
#define TEXT_FAMILY_ROWS "app/shell/ai/ai_texts.def"
#define TEXT_FAMILY_RECORDS RECORDS
#include "app/i18n/text_family.inc"

std::vector<ui::texts::NamedText> ai_texts(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(AiTexts::of(language));
}

}  // namespace shell::ai
