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
        Language language;
        std::vector<std::string_view> other_form;  // pronouns of the form not used
    };
    const Address addresses[] = {
        {Language::German, {"du", "dich", "dir", "dein", "deine", "deinen", "deinem", "deiner"}},
        {Language::French, {"tu", "toi", "ton", "ta", "tes", "te"}},
        {Language::Spanish, {"usted", "ustedes"}},
        {Language::Hungarian, {"te", "téged", "neked", "nélküled", "veled"}},
        {Language::Slovak, {"ty", "teba", "tebe", "tvoj", "tvoja", "tvoje"}},
        {Language::Romanian, {"tu", "te", "tine", "tău", "tale", "tăi"}},
    };
    for (const Address& address : addresses) {
        for (const NamedText& text : SettingsTexts::named(address.language)) {
            for (const std::string& word : words_of(text.text)) {
                EXPECT_EQ(std::ranges::count(address.other_form, word), 0)
                    << language_code(address.language) << " " << text.field << ": \"" << text.text
                    << "\"";
            }
        }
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
