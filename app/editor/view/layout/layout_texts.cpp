/*
 * Builds LayoutTexts from its row file: the three macros must be defined before the shared include
 * that expands them.
 */
#include "app/editor/view/layout/layout_texts.hpp"

#include <array>
#include <iterator>
#include <utility>

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::view::layout {

#define TEXT_FAMILY LayoutTexts
#define TEXT_FAMILY_ROWS "app/editor/view/layout/layout_texts.def"
#define TEXT_FAMILY_RECORDS LAYOUT_RECORDS
#include "app/i18n/text_family.inc"

}  // namespace sound_app::editor::view::layout
