/*
 * Sets the macros that `text_family.inc` takes as its parameters, so they must come before that
 * include, and lists one language's command texts by name.
 */
#include "app/editor/commands/texts.hpp"

#include <array>
#include <utility>

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::commands {

#define TEXT_FAMILY CommandTexts
#define TEXT_FAMILY_ROWS "app/editor/commands/command_texts.def"
#define TEXT_FAMILY_RECORDS RECORDS
#include "app/i18n/text_family.inc"

std::vector<ui::texts::NamedText> command_texts(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(CommandTexts::of(language));
}

}  // namespace sound_app::editor::commands
