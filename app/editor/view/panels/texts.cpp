#include "app/editor/view/panels/texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace i18n {
namespace {

template <std::size_t L>
struct Make {
    static constexpr PanelTexts make() {
        PanelTexts texts{};
#define I18N_TEXT(field, ...) texts.field = text_rows::pick<L>({__VA_ARGS__});
#include "app/editor/view/panels/panel_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = text_rows::records<PanelTexts, Make>();

}  // namespace

const PanelTexts& PanelTexts::of(Language language) {
    return RECORDS[static_cast<std::size_t>(language) % LANGUAGE_COUNT];
}

const PanelTexts& PanelTexts::current() {
    return of(language::current());
}

std::vector<NamedText> panel_texts(Language language) {
    const PanelTexts& texts = PanelTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/view/panels/panel_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace i18n
