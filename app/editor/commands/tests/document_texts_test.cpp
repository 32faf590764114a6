/*
 * Compares each language's document command texts with the English for placeholder faults and
 * rejects empty texts.
 */
#include <gtest/gtest.h>

#include "app/editor/commands/document_texts.hpp"

namespace sound_app::editor::commands {
namespace {

TEST(DocumentCommandTexts, EveryLanguageKeepsThePlaceholdersOfTheEnglish) {
    const auto english = document_command_texts(i18n::Language::English);
    // Counting from 0 takes in the English too, which the check for empty texts needs.
    for (std::size_t l = 0; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto other = document_command_texts(static_cast<i18n::Language>(l));
        EXPECT_EQ(ui::texts::placeholder_faults("document commands", english, other),
                  std::vector<std::string>{})
            << l;
        for (const auto& text : other) {
            EXPECT_FALSE(text.text.empty()) << text.field << " in " << l;
        }
    }
}

}  // namespace
}  // namespace sound_app::editor::commands
