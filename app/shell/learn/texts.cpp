#include "app/shell/learn/texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace shell::learn {
namespace {

template <std::size_t L>
struct Make {
    static constexpr LearnTexts make() {
        LearnTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/shell/learn/learn_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = i18n::text_rows::records<LearnTexts, Make>();

}  // namespace

const LearnTexts& LearnTexts::of(i18n::Language language) {
    return RECORDS[static_cast<std::size_t>(language) % i18n::LANGUAGE_COUNT];
}

const LearnTexts& LearnTexts::current() {
    return of(i18n::language::current());
}

std::vector<ui::texts::NamedText> learn_texts(i18n::Language language) {
    const LearnTexts& texts = LearnTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/shell/learn/learn_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace shell::learn
