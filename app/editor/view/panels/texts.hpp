#pragma once
// The side panels' texts: one record per language, each field listed once
// in panel_texts.def, which the records, the family list and the
// placeholder check share.

#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace sound_app::editor::view::panels {

struct PanelTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/view/panels/panel_texts.def"
#undef I18N_TEXT
    static const PanelTexts& current();
    static const PanelTexts& of(i18n::Language language);
};

// The family's texts in one language, in table order, for the placeholder
// check.
std::vector<ui::texts::NamedText> panel_texts(i18n::Language language);

}  // namespace sound_app::editor::view::panels
