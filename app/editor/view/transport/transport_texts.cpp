/*
 * Defines the transport bar's text table by setting the macros that text_family.inc reads, and
 * turns one language's record into named rows for checking.
 */
#include "app/editor/view/transport/transport_texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::view::transport {

#define TEXT_FAMILY TransportTexts
#define TEXT_FAMILY_ROWS "app/editor/view/transport/transport_texts.def"
#define TEXT_FAMILY_RECORDS RECORDS
#include "app/i18n/text_family.inc"

std::vector<ui::texts::NamedText> TransportTexts::named(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(of(language));
}

}  // namespace sound_app::editor::view::transport
