#pragma once
// The learn panel's texts: one record per language, each field listed once
// in learn_texts.def, which the records, the family list and the
// placeholder check share.

#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/i18n/text.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace i18n {

struct LearnTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/shell/learn/learn_texts.def"
#undef I18N_TEXT
    static const LearnTexts& current();
    static const LearnTexts& of(Language language);

    PluralForms minutes() const { return {min_read_one, min_read_few, min_read_other}; }
    PluralForms steps() const { return {step_one, step_few, step_other}; }
};

// The family's texts in one language, in table order, for the placeholder
// check.
std::vector<NamedText> learn_texts(Language language);

}  // namespace i18n
