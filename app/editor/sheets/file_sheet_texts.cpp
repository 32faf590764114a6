/*
 * Fills a compile-time table of convert and info sheet texts, one record per language, and returns
 * references into it that stay valid for the whole run.
 */
#include "app/editor/sheets/file_sheet_texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::sheets {

namespace {

template <std::size_t L>
struct Make {
    static constexpr FileSheetTexts make() {
        FileSheetTexts texts{};
// A new entry in the .def becomes a struct member, an assignment here and a row in named() without
// further edits.
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/editor/sheets/file_sheet_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = i18n::text_rows::records<FileSheetTexts, Make>();

}  // namespace

const FileSheetTexts& FileSheetTexts::of(i18n::Language language) {
    // No search takes place: the language's enum value is the record's position, so both orders
    // must agree.
    return RECORDS[static_cast<std::size_t>(language)];
}

const FileSheetTexts& FileSheetTexts::current() {
    return of(i18n::language::current());
}

std::vector<ui::texts::NamedText> FileSheetTexts::named(i18n::Language language) {
    const FileSheetTexts& texts = of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/sheets/file_sheet_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace sound_app::editor::sheets
