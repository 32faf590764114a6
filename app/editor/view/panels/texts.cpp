/*
 * Sets the macros that the shared text_family.inc is included under, and turns one language's
 * PanelTexts record into a list of named texts.
 */
#include "app/editor/view/panels/texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::view::panels {

#define TEXT_FAMILY PanelTexts
#define TEXT_FAMILY_ROWS "app/editor/view/panels/panel_texts.def"
#define TEXT_FAMILY_RECORDS RECORDS
#include "app/i18n/text_family.inc"

std::vector<ui::texts::NamedText> panel_texts(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(PanelTexts::of(language));
}

}  // namespace sound_app::editor::view::panels
