/*
 * Builds one record of export sheet texts per language at compile time and hands out references
 * into that table, so a lookup is an array index and copies no text.
 */
#include "app/editor/sheets/export_sheet_texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::sheets {

namespace {

template <std::size_t L>
struct Make {
    static constexpr ExportSheetTexts make() {
        ExportSheetTexts texts{};
// The table is expanded with this meaning here and with another in named(), hence the undef after
// each include.
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/editor/sheets/export_sheet_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = i18n::text_rows::records<ExportSheetTexts, Make>();

}  // namespace

const ExportSheetTexts& ExportSheetTexts::of(i18n::Language language) {
    // The enum's numeric value is the index, so the languages must keep the order the records are
    // built in.
    return RECORDS[static_cast<std::size_t>(language)];
}

const ExportSheetTexts& ExportSheetTexts::current() {
    return of(i18n::language::current());
}

std::vector<ui::texts::NamedText> ExportSheetTexts::named(i18n::Language language) {
    const ExportSheetTexts& texts = of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/sheets/export_sheet_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace sound_app::editor::sheets
