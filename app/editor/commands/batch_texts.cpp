/*
 * Sets the macros that the shared text_family.inc reads, so they must come before it, then returns
 * one language's record as named rows.
 */
#include "app/editor/commands/batch_texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::commands {

#define TEXT_FAMILY BatchTexts
#define TEXT_FAMILY_ROWS "app/editor/commands/batch_texts.def"
#define TEXT_FAMILY_RECORDS RECORDS
#include "app/i18n/text_family.inc"

std::vector<ui::texts::NamedText> batch_texts(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(BatchTexts::of(language));
}

}  // namespace sound_app::editor::commands
