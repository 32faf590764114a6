#include "app/shell/settings/texts.hpp"

#include <array>
#include <utility>

namespace i18n {

namespace {

// Every row gives all seven languages.
template <class... T>
constexpr std::array<std::string_view, LANGUAGE_COUNT> seven(T... texts) {
    static_assert(sizeof...(T) == LANGUAGE_COUNT, "a settings text gives all seven languages");
    return {texts...};
}

template <std::size_t L>
constexpr SettingsTexts make_record() {
    SettingsTexts texts{};
#define I18N_TEXT(field, ...) texts.field = seven(__VA_ARGS__)[L];
#include "app/shell/settings/settings_texts.def"
#undef I18N_TEXT
    return texts;
}

template <std::size_t... L>
constexpr std::array<SettingsTexts, LANGUAGE_COUNT> make_records(std::index_sequence<L...>) {
    return {make_record<L>()...};
}

constexpr auto records = make_records(std::make_index_sequence<LANGUAGE_COUNT>{});

}  // namespace

const SettingsTexts& SettingsTexts::of(Language language) {
    return records.at(static_cast<std::size_t>(language));
}

const SettingsTexts& SettingsTexts::current() {
    return of(language::current());
}

std::vector<NamedText> SettingsTexts::named(Language language) {
    const SettingsTexts& texts = of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/shell/settings/settings_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace i18n
