#include "app/shell/learn/texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace i18n {
namespace {

template <std::size_t L>
struct Make {
    static constexpr LearnTexts make() {
        LearnTexts texts{};
#define I18N_TEXT(field, ...) texts.field = text_rows::pick<L>({__VA_ARGS__});
#include "app/shell/learn/learn_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = text_rows::records<LearnTexts, Make>();

}  // namespace

const LearnTexts& LearnTexts::of(Language language) {
    return RECORDS[static_cast<std::size_t>(language) % LANGUAGE_COUNT];
}

const LearnTexts& LearnTexts::current() {
    return of(language::current());
}

std::vector<NamedText> learn_texts(Language language) {
    const LearnTexts& texts = LearnTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/shell/learn/learn_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace i18n
