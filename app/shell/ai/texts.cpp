#include "app/shell/ai/texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace shell::ai {
namespace {

template <std::size_t L>
struct Make {
    static constexpr AiTexts make() {
        AiTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/shell/ai/ai_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = i18n::text_rows::records<AiTexts, Make>();

}  // namespace

const AiTexts& AiTexts::of(i18n::Language language) {
    return RECORDS[static_cast<std::size_t>(language) % i18n::LANGUAGE_COUNT];
}

const AiTexts& AiTexts::current() {
    return of(i18n::language::current());
}

std::vector<ui::texts::NamedText> ai_texts(i18n::Language language) {
    const AiTexts& texts = AiTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/shell/ai/ai_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace shell::ai
