#include "app/editor/sheets/sheet_texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::sheets {

namespace {

template <std::size_t L>
struct Make {
    static constexpr SheetTexts make() {
        SheetTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/editor/sheets/sheet_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = i18n::text_rows::records<SheetTexts, Make>();

}  // namespace

const SheetTexts& SheetTexts::of(i18n::Language language) {
    return RECORDS[static_cast<std::size_t>(language)];
}

const SheetTexts& SheetTexts::current() {
    return of(i18n::language::current());
}

std::vector<ui::texts::NamedText> SheetTexts::named(i18n::Language language) {
    const SheetTexts& texts = of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/sheets/sheet_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace sound_app::editor::sheets
