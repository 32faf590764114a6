#pragma once
// The learn panel's texts: one record per language, each field listed once
// in learn_texts.def, which the records, the family list and the
// placeholder check share.

#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/i18n/text.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace shell::learn {

struct LearnTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/shell/learn/learn_texts.def"
#undef I18N_TEXT
    static const LearnTexts& current();
    static const LearnTexts& of(i18n::Language language);

    i18n::PluralForms minutes() const { return {min_read_one, min_read_few, min_read_other}; }
    i18n::PluralForms steps() const { return {step_one, step_few, step_other}; }
};

// The family's texts in one language, in table order, for the placeholder
// check.
std::vector<ui::texts::NamedText> learn_texts(i18n::Language language);

}  // namespace shell::learn
