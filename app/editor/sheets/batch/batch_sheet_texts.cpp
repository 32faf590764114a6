#include "app/editor/sheets/batch/batch_sheet_texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::sheets::batch {

namespace {

template <std::size_t L>
struct Make {
    static constexpr BatchSheetTexts make() {
        BatchSheetTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/editor/sheets/batch/batch_sheet_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = i18n::text_rows::records<BatchSheetTexts, Make>();

}  // namespace

const BatchSheetTexts& BatchSheetTexts::of(i18n::Language language) {
    return RECORDS[static_cast<std::size_t>(language)];
}

const BatchSheetTexts& BatchSheetTexts::current() {
    return of(i18n::language::current());
}

std::vector<ui::texts::NamedText> batch_sheet_texts(i18n::Language language) {
    const BatchSheetTexts& texts = BatchSheetTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/sheets/batch/batch_sheet_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace sound_app::editor::sheets::batch
