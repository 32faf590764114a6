/*
 * Expands one field table twice: to build a constant record for each language, and to pair each
 * field's name with its text in table order. Lookups index the record array directly.
 */
#include "app/editor/commands/document_texts.hpp"

#include <array>
#include <utility>

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::commands {

namespace {

template <std::size_t L>
struct Make {
    static constexpr DocumentCommandTexts make() {
        DocumentCommandTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/editor/commands/document_command_texts.def"
#include "app/i18n/text_rows.hpp"
#undef I18N_TEXT
        return texts;
    }
};

// Built at compile time and indexed by the language's numeric value, so the records must stand in
// the same order as the enum's values.
constexpr auto RECORDS = i18n::text_rows::records<DocumentCommandTexts, Make>();

}  // namespace

const DocumentCommandTexts& DocumentCommandTexts::of(i18n::Language language) {
    return RECORDS[static_cast<std::size_t>(language)];
}

const DocumentCommandTexts& DocumentCommandTexts::current() {
    return of(i18n::language::current());
}

std::vector<ui::texts::NamedText> document_command_texts(i18n::Language language) {
    const DocumentCommandTexts& texts = DocumentCommandTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/commands/document_command_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace sound_app::editor::commands
