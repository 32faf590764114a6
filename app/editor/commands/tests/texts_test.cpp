/*
 * Compares the command texts of each language with the English ones, once for their placeholders
 * and once for empty or untranslated entries. Both tests cast an index below LANGUAGE_COUNT to a
 * language, so the enum has to run from 0 without gaps.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/editor/commands/texts.hpp"

namespace sound_app::editor::commands {
namespace {

TEST(CommandTexts, EveryLanguageKeepsThePlaceholdersOfTheEnglish) {
    const auto english = command_texts(i18n::Language::English);
    for (std::size_t l = 0; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto other = command_texts(static_cast<i18n::Language>(l));
        EXPECT_EQ(ui::texts::placeholder_faults("commands", english, other),
                  std::vector<std::string>{})
            << l;
    }
}

TEST(CommandTexts, EveryLanguageHasItsOwnWords) {
    // Starts at 1 because index 0 is taken to be English, which would equal itself.
    for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto texts = command_texts(static_cast<i18n::Language>(l));
        const auto english = command_texts(i18n::Language::English);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_FALSE(texts[i].text.empty());
            EXPECT_NE(texts[i].text, english[i].text) << texts[i].field << " in " << l;
        }
    }
}

}  // namespace
}  // namespace sound_app::editor::commands
