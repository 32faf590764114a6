#pragma once
// The transport bar's texts in the seven languages, one record per
// language, each field listed once in transport_texts.def.

#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"

namespace sound_app::editor::view::transport {

struct TransportTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/view/transport/transport_texts.def"
#undef I18N_TEXT
    static const TransportTexts& current();
    static const TransportTexts& of(i18n::Language language);
    // The texts in table order, named by field, for the placeholder check.
    static std::vector<ui::texts::NamedText> named(i18n::Language language);
};

}  // namespace sound_app::editor::view::transport
