#include "app/shell/ai/texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace i18n {
namespace {

template <std::size_t L>
struct Make {
    static constexpr AiTexts make() {
        AiTexts texts{};
#define I18N_TEXT(field, ...) texts.field = text_rows::pick<L>({__VA_ARGS__});
#include "app/shell/ai/ai_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = text_rows::records<AiTexts, Make>();

}  // namespace

const AiTexts& AiTexts::of(Language language) {
    return RECORDS[static_cast<std::size_t>(language) % LANGUAGE_COUNT];
}

const AiTexts& AiTexts::current() {
    return of(language::current());
}

std::vector<NamedText> ai_texts(Language language) {
    const AiTexts& texts = AiTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/shell/ai/ai_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace i18n
