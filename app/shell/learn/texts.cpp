/*
 * Generates the learn texts from the rows in learn_texts.def and returns one language's set as a
 * list of named texts.
 */
#include "app/shell/learn/texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace shell::learn {

#define TEXT_FAMILY LearnTexts
#define TEXT_FAMILY_ROWS "app/shell/learn/learn_texts.def"
#define TEXT_FAMILY_RECORDS RECORDS
#include "app/i18n/text_family.inc"

std::vector<ui::texts::NamedText> learn_texts(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(LearnTexts::of(language));
}

}  // namespace shell::learn
