// The settings texts carry the English placeholders in every language.
#include <gtest/gtest.h>

#include "app/shell/settings/texts.hpp"

namespace i18n {
namespace {

TEST(SettingsTexts, EveryLanguageKeepsThePlaceholdersOfEnglish) {
    const std::vector<NamedText> english = SettingsTexts::named(Language::English);
    for (std::size_t language = 1; language < LANGUAGE_COUNT; ++language) {
        const std::vector<NamedText> other = SettingsTexts::named(static_cast<Language>(language));
        EXPECT_EQ(placeholder_faults("settings", english, other), std::vector<std::string>{})
            << language_code(static_cast<Language>(language));
    }
}

TEST(SettingsTexts, FollowTheCurrentLanguage) {
    language::store(static_cast<std::uint8_t>(Language::German));
    EXPECT_EQ(SettingsTexts::current().settings, "Einstellungen");
    language::store(static_cast<std::uint8_t>(Language::English));
    EXPECT_EQ(SettingsTexts::current().settings, "Settings");
}

}  // namespace
}  // namespace i18n
