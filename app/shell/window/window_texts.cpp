/*
 * Sets the TEXT_FAMILY macros that text_family.inc reads, so they must stand above its include,
 * and lists one language's record as named rows.
 */
#include "app/shell/window/window_texts.hpp"

#include <array>
#include <utility>

#include "app/i18n/text_rows.hpp"

namespace shell::window {

#define TEXT_FAMILY WindowTexts
#define TEXT_FAMILY_ROWS "app/shell/window/window_texts.def"
#define TEXT_FAMILY_RECORDS RECORDS
#include "app/i18n/text_family.inc"

std::vector<ui::texts::NamedText> window_texts(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(WindowTexts::of(language));
}

}  // namespace shell::window
