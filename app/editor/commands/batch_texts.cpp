#include "app/editor/commands/batch_texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::commands {

namespace {

template <std::size_t L>
struct Make {
    static constexpr BatchTexts make() {
        BatchTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/editor/commands/batch_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = i18n::text_rows::records<BatchTexts, Make>();

}  // namespace

const BatchTexts& BatchTexts::of(i18n::Language language) {
    return RECORDS[static_cast<std::size_t>(language)];
}

const BatchTexts& BatchTexts::current() {
    return of(i18n::language::current());
}

std::vector<ui::texts::NamedText> batch_texts(i18n::Language language) {
    const BatchTexts& texts = BatchTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/commands/batch_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace sound_app::editor::commands
