#pragma once
// The tool strips' texts in the seven languages, one record per
// language, each field listed once in tool_texts.def.

#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace sound_app::editor::view::tools {

struct ToolTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/view/tools/tool_texts.def"
#undef I18N_TEXT
    static const ToolTexts& current();
    static const ToolTexts& of(i18n::Language language);
    // The texts in table order, named by field, for the placeholder check.
    static std::vector<ui::texts::NamedText> named(i18n::Language language);
};

}  // namespace sound_app::editor::view::tools
