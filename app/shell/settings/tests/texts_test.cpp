// The settings texts carry the English placeholders in every language and
// address the reader as the program's other texts do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shell/settings/texts.hpp"

namespace shell::settings {
namespace {

TEST(SettingsTexts, EveryLanguageKeepsThePlaceholdersOfEnglish) {
    const std::vector<ui::texts::NamedText> english = SettingsTexts::named(i18n::Language::English);
    for (std::size_t language = 1; language < i18n::LANGUAGE_COUNT; ++language) {
        const std::vector<ui::texts::NamedText> other =
            SettingsTexts::named(static_cast<i18n::Language>(language));
        EXPECT_EQ(ui::texts::placeholder_faults("settings", english, other),
                  std::vector<std::string>{})
            << i18n::language_code(static_cast<i18n::Language>(language));
    }
}

// The words of a text, split at spaces, punctuation and hyphens (Romanian
// joins pronouns on with one), ASCII letters in lower case.
std::vector<std::string> words_of(std::string_view text) {
    constexpr std::string_view SEPARATORS = " ,.;:!?()[]{}\"-";
    std::vector<std::string> words;
    std::string word;
    const auto flush = [&] {
        if (!word.empty()) {
            words.push_back(std::exchange(word, {}));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (SEPARATORS.find(static_cast<char>(c)) != std::string_view::npos) {
            flush();
        } else if (text.substr(i).starts_with("\u201E") || text.substr(i).starts_with("\u201C")) {
            flush();
            i += 2;  // the rest of the quotation mark's three bytes
        } else {
            word += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
        }
    }
    flush();
    return words;
}

// German, French, Hungarian, Slovak and Romanian address the reader formally
// everywhere else in the program, Spanish familiarly: the settings too.
TEST(SettingsTexts, AddressTheReaderAsTheProgramsOtherTextsDo) {
    struct Address {
        i18n::Language language;
        std::vector<std::string_view> other_form;  // pronouns of the form not used
    };
    const Address addresses[] = {
        {i18n::Language::German,
         {"du", "dich", "dir", "dein", "deine", "deinen", "deinem", "deiner"}},
        {i18n::Language::French, {"tu", "toi", "ton", "ta", "tes", "te"}},
        {i18n::Language::Spanish, {"usted", "ustedes"}},
        {i18n::Language::Hungarian, {"te", "téged", "neked", "nélküled", "veled"}},
        {i18n::Language::Slovak, {"ty", "teba", "tebe", "tvoj", "tvoja", "tvoje"}},
        {i18n::Language::Romanian, {"tu", "te", "tine", "tău", "tale", "tăi"}},
    };
    for (const Address& address : addresses) {
        for (const ui::texts::NamedText& text : SettingsTexts::named(address.language)) {
            for (const std::string& word : words_of(text.text)) {
                EXPECT_EQ(std::ranges::count(address.other_form, word), 0)
                    << i18n::language_code(address.language) << " " << text.field << ": \""
                    << text.text << "\"";
            }
        }
    }
}

TEST(SettingsTexts, FollowTheCurrentLanguage) {
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::German));
    EXPECT_EQ(SettingsTexts::current().settings, "Einstellungen");
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::English));
    EXPECT_EQ(SettingsTexts::current().settings, "Settings");
}

}  // namespace
}  // namespace shell::settings
