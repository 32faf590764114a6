#include "app/editor/view/panels/texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::view::panels {
namespace {

template <std::size_t L>
struct Make {
    static constexpr PanelTexts make() {
        PanelTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/editor/view/panels/panel_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = i18n::text_rows::records<PanelTexts, Make>();

}  // namespace

const PanelTexts& PanelTexts::of(i18n::Language language) {
    return RECORDS[static_cast<std::size_t>(language) % i18n::LANGUAGE_COUNT];
}

const PanelTexts& PanelTexts::current() {
    return of(i18n::language::current());
}

std::vector<ui::texts::NamedText> panel_texts(i18n::Language language) {
    const PanelTexts& texts = PanelTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/view/panels/panel_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace sound_app::editor::view::panels
