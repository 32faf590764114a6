/*
 * Expands the rows of tool_texts.def through the shared family include into the records that
 * named() then lists with their field names.
 */
#include "app/editor/view/tools/tool_texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::view::tools {

#define TEXT_FAMILY ToolTexts
#define TEXT_FAMILY_ROWS "app/editor/view/tools/tool_texts.def"
#define TEXT_FAMILY_RECORDS RECORDS
#include "app/i18n/text_family.inc"

std::vector<ui::texts::NamedText> ToolTexts::named(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(of(language));
}

}  // namespace sound_app::editor::view::tools
