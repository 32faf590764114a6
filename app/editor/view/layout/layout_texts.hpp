#pragma once
// The texts of the main layout and the status bar, one record per language.

#include <string_view>

#include "app/i18n/language.hpp"

namespace sound_app::editor::view::layout {

struct LayoutTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/view/layout/layout_texts.def"
#undef I18N_TEXT
    static const LayoutTexts& current();
    static const LayoutTexts& of(i18n::Language language);
};

}  // namespace sound_app::editor::view::layout
