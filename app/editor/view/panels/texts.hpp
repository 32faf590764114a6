#pragma once
// The side panels' texts: one record per language, each field listed once
// in panel_texts.def, which the records, the family list and the
// placeholder check share.

#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace i18n {

struct PanelTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/view/panels/panel_texts.def"
#undef I18N_TEXT
    static const PanelTexts& current();
    static const PanelTexts& of(Language language);
};

// The family's texts in one language, in table order, for the placeholder
// check.
std::vector<NamedText> panel_texts(Language language);

}  // namespace i18n
