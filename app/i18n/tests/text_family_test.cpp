/*
 * Builds two text families from one table of rows and checks that each language gets its own
 * column. The table is included with a different meaning each time: first to declare a field per
 * row, then through text_family.inc to make one record per language. The second family also links
 * each record to the first family's record of the same language, so the first must be expanded
 * before it.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/i18n/text_rows.hpp"

namespace i18n {
namespace {

// Each row of the table becomes one string_view member here; the texts in the row are ignored
// until the records are made.
struct SampleTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/i18n/tests/sample_texts.def"
#undef I18N_TEXT
    static const SampleTexts& current();
    static const SampleTexts& of(Language language);
};

// A family that also points at the sample record of its language, as the
// shell's texts point at the element library's.
struct LinkedTexts {
    // Not a row of the table, so it has to be set by hand through TEXT_FAMILY_MORE.
    const SampleTexts* sample;
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/i18n/tests/sample_texts.def"
#undef I18N_TEXT
    static const LinkedTexts& current();
    static const LinkedTexts& of(Language language);
};

#define TEXT_FAMILY SampleTexts
#define TEXT_FAMILY_ROWS "app/i18n/tests/sample_texts.def"
#define TEXT_FAMILY_RECORDS SAMPLE_RECORDS
#include "app/i18n/text_family.inc"

#define TEXT_FAMILY LinkedTexts
#define TEXT_FAMILY_ROWS "app/i18n/tests/sample_texts.def"
#define TEXT_FAMILY_RECORDS LINKED_RECORDS
// L is the language index of the record being made, so record 6 points at SAMPLE_RECORDS[6].
#define TEXT_FAMILY_MORE texts.sample = &SAMPLE_RECORDS[L];
#include "app/i18n/text_family.inc"

// Made by the compiler, not at start-up.
static_assert(SAMPLE_RECORDS[2].greeting == "Bonjour");
static_assert(LINKED_RECORDS[6].sample == &SAMPLE_RECORDS[6]);

struct NamedRow {
    std::string_view field;
    std::string_view text;
};

class TextFamilyTest : public ::testing::Test {
protected:
    void TearDown() override { language::store(0); }
};

TEST_F(TextFamilyTest, EachLanguageReadsItsOwnColumn) {
    // Both lists follow the numeric order of Language, since the loop index serves as list
    // position, stored value and enum value.
    const std::string_view greetings[] = {"Hello", "Hallo", "Bonjour", "Hola",
                                          "Szia",  "Ahoj",  "Salut"};
    const std::string_view farewells[] = {"Bye {name}",   "Tschüss {name}", "Salut {name}",
                                          "Adiós {name}", "Szia {name}",    "Ahoj {name}",
                                          "Pa {name}"};
    for (std::uint8_t i = 0; i < LANGUAGE_COUNT; ++i) {
        language::store(i);
        const auto language = static_cast<Language>(i);
        EXPECT_EQ(SampleTexts::of(language).greeting, greetings[i]);
        EXPECT_EQ(SampleTexts::of(language).farewell, farewells[i]);
        // Compares addresses, not texts: current() must give the very record that of() gives.
        EXPECT_EQ(&SampleTexts::current(), &SampleTexts::of(language));
        EXPECT_EQ(LinkedTexts::current().farewell, farewells[i]);
    }
}

TEST_F(TextFamilyTest, HandSetFieldsPointAtTheSameLanguage) {
    for (std::uint8_t i = 0; i < LANGUAGE_COUNT; ++i) {
        const auto language = static_cast<Language>(i);
        EXPECT_EQ(LinkedTexts::of(language).sample, &SampleTexts::of(language));
    }
}

TEST_F(TextFamilyTest, NamedRowsFollowTheTableOrder) {
    const std::vector<NamedRow> rows = named_rows<NamedRow>(SampleTexts::of(Language::German));
    // Stops the test on a wrong size, as the lines below would otherwise index past the end.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].field, "greeting");
    EXPECT_EQ(rows[0].text, "Hallo");
    EXPECT_EQ(rows[1].field, "farewell");
    EXPECT_EQ(rows[1].text, "Tschüss {name}");
}

}  // namespace
}  // namespace i18n
