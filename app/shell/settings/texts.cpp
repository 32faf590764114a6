#include "app/shell/settings/texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace shell::settings {

namespace {

template <std::size_t L>
struct Make {
    static constexpr SettingsTexts make() {
        SettingsTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/shell/settings/settings_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = i18n::text_rows::records<SettingsTexts, Make>();

}  // namespace

const SettingsTexts& SettingsTexts::of(i18n::Language language) {
    return RECORDS.at(static_cast<std::size_t>(language));
}

const SettingsTexts& SettingsTexts::current() {
    return of(i18n::language::current());
}

std::vector<ui::texts::NamedText> SettingsTexts::named(i18n::Language language) {
    const SettingsTexts& texts = of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/shell/settings/settings_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace shell::settings
