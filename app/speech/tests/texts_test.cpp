/*
 * Checks the texts shown for models: that the language tables match, how sizes are rounded and
 * written, and which title an id gets. The size and title functions take no language argument;
 * they follow one shared setting. A test that wants another language holds a LanguageScope, and
 * the rest count on the setting being 0, which gives English.
 */
#include "app/speech/texts.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

// Switches the shared language for the life of the object. The destructor stores 0, not the
// earlier value, so an inner scope that ends first also ends the outer one's language.
struct LanguageScope {
    explicit LanguageScope(i18n::Language language) {
        i18n::language::store(static_cast<std::uint8_t>(language));
    }
    ~LanguageScope() { i18n::language::store(0); }
};

std::set<std::string> placeholders(std::string_view text) {
    static const std::regex BRACES(R"(\{[a-z]+\})");
    // A set, so a translation may reorder or repeat a placeholder but not lose or invent one.
    std::set<std::string> found;
    // The regex iterators point into the string they walk, so the copy has to outlive the loop.
    const std::string copy(text);
    for (auto at = std::sregex_iterator(copy.begin(), copy.end(), BRACES);
         at != std::sregex_iterator(); ++at) {
        found.insert(at->str());
    }
    return found;
}

TEST(ModelTexts, EveryLanguageHasEveryTextWithTheSamePlaceholders) {
    const auto& english = ml::model_texts(i18n::Language::English);
    for (std::size_t language = 0; language < i18n::LANGUAGE_COUNT; ++language) {
        const auto& texts = ml::model_texts(static_cast<i18n::Language>(language));
        for (std::size_t number = 0; number < texts.size(); ++number) {
            EXPECT_FALSE(texts[number].empty()) << language << ":" << number;
            EXPECT_EQ(placeholders(texts[number]), placeholders(english[number]))
                << language << ":" << number;
        }
    }
}

TEST(ModelTexts, SizeText) {
    // Anything below 1.5 MB, even nothing at all, reads as 1 MB.
    EXPECT_EQ(ml::models::format_size(0), "1 MB");
    EXPECT_EQ(ml::models::format_size(1), "1 MB");
    EXPECT_EQ(ml::models::format_size(1'499'999), "1 MB");
    EXPECT_EQ(ml::models::format_size(1'500'000), "2 MB");
    // The unit is chosen from the bytes before rounding: one byte short of a gigabyte stays in MB
    // and rounds up to 1000.
    EXPECT_EQ(ml::models::format_size(999'999'999), "1000 MB");
    EXPECT_EQ(ml::models::format_size(1'000'000'000), "1.0 GB");
    EXPECT_EQ(ml::models::format_size(2'500'000'000), "2.5 GB");
    EXPECT_EQ(ml::models::format_size(1'050'000'000), "1.0 GB");  // a tie goes to even
    // 11.5 tenths is a tie too and goes to the even 12. Printing a double with one decimal would
    // give 1.1, as 1.15 is stored slightly low.
    EXPECT_EQ(ml::models::format_size(1'150'000'000), "1.2 GB");
    EXPECT_EQ(ml::models::format_size(1'050'000'001), "1.1 GB");
    EXPECT_EQ(ml::models::format_size(UINT64_MAX), "18446744073.7 GB");
    const LanguageScope hungarian(i18n::Language::Hungarian);
    EXPECT_EQ(ml::models::format_size(2'500'000'000), "2,5 GB");
    // Both scopes are alive here, and the later store decides.
    const LanguageScope german(i18n::Language::German);
    EXPECT_EQ(ml::models::format_size(1'000'000'000), "1,0 GB");
}

TEST(ModelTexts, TitlesById) {
    EXPECT_EQ(ml::models::model_title("speech-base").first, "Quick speech model");
    using Title = std::pair<std::string, std::string>;
    const Title assistant{
        "Document assistant",
        "Summarises documents and answers questions about them, in many languages."};
    EXPECT_EQ(ml::models::model_title("assistant"), assistant);
    EXPECT_EQ(ml::models::prompt_title("assistant"), "Download the document assistant?");
    EXPECT_EQ(ml::models::model_title("runtime-x").first, "Picture model runtime");
    EXPECT_EQ(ml::models::prompt_title("runtime-x"), "Download the picture model runtime?");
    EXPECT_EQ(ml::models::prompt_title("speech-best"), "Download the best speech model?");
}

TEST(ModelTexts, TranslationTitles) {
    EXPECT_EQ(ml::models::model_title("translate-hu-en").first, "Translation Hungarian → English");
    // A code without a known name, here sk, reads as English.
    EXPECT_EQ(ml::models::model_title("translate-sk-de").first, "Translation English → German");
    // A single code makes no pair, so the id gets the same title as runtime-x.
    EXPECT_EQ(ml::models::model_title("translate-hu").first, "Picture model runtime");
    EXPECT_EQ(ml::models::prompt_title("translate-de-fr"),
              "Download the German → French translation model?");
    // Only the first dash parts the codes: the target is pt-br, which is not known.
    EXPECT_EQ(ml::models::model_title("translate-de-pt-br").first, "Translation German → English");
    EXPECT_EQ(ml::models::language_name(""), "English");
    EXPECT_EQ(ml::models::language_name("HU"), "English");
    const LanguageScope german(i18n::Language::German);
    EXPECT_EQ(ml::models::model_title("translate-hu-en").first, "Übersetzung Ungarisch → Englisch");
    EXPECT_EQ(ml::models::model_title("speech-base").first, "Schnelles Sprachmodell");
}

}  // namespace
