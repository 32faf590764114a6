/*
 * Checks how a language is chosen from system names, kept for the process, and used to fill and
 * pluralise text. Most tests loop over a table of cases and print the failing input, so a new rule
 * needs only a new row. Tests that store a language share one process-wide value and therefore use
 * the fixture that resets it; the others pass the language or the environment in directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/i18n/language.hpp"
#include "app/i18n/text.hpp"

namespace i18n {
namespace {

// Keeps the process's language as the test found it.
class LanguageTest : public ::testing::Test {
protected:
    // Index 0 is English. Without the reset, a test that stores Romanian would leave it for the
    // next one in the same process, and the store test expects to begin in English.
    void TearDown() override { language::store(0); }
};

TEST(SystemLanguage, ChoosesTheFirstNameWithAKnownLanguage) {
    struct Case {
        std::vector<std::string> names;
        Language want;
    };
    // Names are tried in order and unknown ones skipped: "pt-BR" is passed over and "de-AT" gives
    // German. Region, codeset and modifier do not count, nor does case. The language part must
    // match whole, so "deu" is not "de", and the empty part of "-de" matches nothing. English
    // counts as known, so "en-GB" wins over a later "fr-FR".
    const Case cases[] = {
        {{"pt-BR", "de-AT"}, Language::German},      {{"de_CH.UTF-8"}, Language::German},
        {{"deu", "fr"}, Language::French},           {{}, Language::English},
        {{"fr-CA", "en-US"}, Language::French},      {{"en-GB", "fr-FR"}, Language::English},
        {{"-de", "sk"}, Language::Slovak},           {{"DE"}, Language::German},
        {{"hu_HU.UTF-8@euro"}, Language::Hungarian}, {{"ro"}, Language::Romanian},
        {{"es.UTF-8"}, Language::Spanish},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(language_from_names(c.names), c.want) << ::testing::PrintToString(c.names);
    }
}

TEST(SystemLanguage, FallsBackToEnglishFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> environment;
        Language want;
    };
    // LC_ALL outranks LC_MESSAGES, which outranks LANG. LANGUAGE is a colon-separated list that
    // goes before them, but only when they name a real locale: alone it gives English. A list of
    // just ":" holds no name, so LANG decides.
    const Case cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, Language::German},
        {{{"LANG", "pt_BR"}}, Language::English},
        {{{"LANG", "C"}}, Language::English},
        {{}, Language::English},
        {{{"LC_MESSAGES", "de_DE.UTF-8"}}, Language::German},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, Language::French},
        {{{"LC_ALL", "sk_SK.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, Language::Slovak},
        {{{"LANGUAGE", "pt_BR:hu:de"}, {"LANG", "de_DE.UTF-8"}}, Language::Hungarian},
        // gettext ignores LANGUAGE under the C locale.
        {{{"LANGUAGE", "de"}, {"LANG", "C"}}, Language::English},
        {{{"LANGUAGE", "de"}, {"LC_ALL", "POSIX"}}, Language::English},
        {{{"LANGUAGE", "de"}}, Language::English},
        {{{"LANGUAGE", ":"}, {"LANG", "ro_RO"}}, Language::Romanian},
        {{{"LANG", "C.UTF-8"}}, Language::English},
    };
    for (const Case& c : cases) {
        // Stands in for the real environment, so the result does not depend on the machine running
        // the test. An unset variable reads as an empty string.
        const auto read = [&](const char* name) {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? std::string() : found->second;
        };
        EXPECT_EQ(language_from_names(preferred_language_names(read)), c.want)
            << ::testing::PrintToString(c.environment);
    }
}

TEST_F(LanguageTest, StoreClampsAndCurrentReadsTheStoredLanguage) {
    EXPECT_EQ(language::current(), Language::English);
    language::store(3);
    EXPECT_EQ(language::current(), Language::Spanish);
    // The seven languages have indices 0 to 6, so 9 and 255 both end at 6, Romanian.
    language::store(9);
    EXPECT_EQ(language::current(), Language::Romanian);
    language::store(255);
    EXPECT_EQ(language::current(), Language::Romanian);
}

TEST(Fill, ReplacesPairsInOrder) {
    EXPECT_EQ(text::fill("{n} of {total}", {{"n", "3"}, {"total", "7"}}), "3 of 7");
    EXPECT_EQ(text::fill("{n}{n}", {{"n", "5"}}), "55");
    EXPECT_EQ(text::fill("no key here", {{"n", "5"}}), "no key here");
    // The first pair turns "{a}" into "{b}", which the second then fills with "x"; in the opposite
    // order "{b}" would remain.
    EXPECT_EQ(text::fill("{a}", {{"a", "{b}"}, {"b", "x"}}), "x");
    // A value that contains its own placeholder is put in once and not searched again.
    EXPECT_EQ(text::fill("{name} {other}", {{"name", "{name}"}}), "{name} {other}");
    // The closing brace is part of the match, so the key "key" leaves "{key:secondary-o}" alone.
    EXPECT_EQ(text::fill("Open {key:secondary-o}", {{"key", "Ctrl+O"}}), "Open {key:secondary-o}");
}

TEST(Plural, ChoosesTheFormOfEachLanguage) {
    using enum PluralCategory;
    struct Case {
        Language language;
        std::uint32_t count;
        PluralCategory want;
    };
    // The counts sit on the edges of each rule. Romanian goes by the last two digits: 119 ends in
    // 19 and is Few, 120 ends in 20 and is Other. 200 is Other although 0 itself is Few.
    const Case cases[] = {
        {Language::French, 0, One},       {Language::French, 1, One},
        {Language::French, 2, Other},     {Language::Slovak, 1, One},
        {Language::Slovak, 2, Few},       {Language::Slovak, 4, Few},
        {Language::Slovak, 5, Other},     {Language::Romanian, 0, Few},
        {Language::Romanian, 1, One},     {Language::Romanian, 2, Few},
        {Language::Romanian, 19, Few},    {Language::Romanian, 20, Other},
        {Language::Romanian, 101, Few},   {Language::Romanian, 111, Few},
        {Language::Romanian, 119, Few},   {Language::Romanian, 120, Other},
        {Language::Romanian, 200, Other}, {Language::German, 0, Other},
        {Language::Hungarian, 2, Other},  {Language::English, 1, One},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plural_category(c.language, c.count), c.want)
            << language_code(c.language) << " " << c.count;
    }
}

TEST_F(LanguageTest, PluralFillsTheCountInTheCurrentLanguage) {
    const PluralForms steps{"{n} krok", "{n} kroky", "{n} krokov"};
    language::store(static_cast<std::uint8_t>(Language::Slovak));
    EXPECT_EQ(plural(steps, 3), "3 kroky");
    // The largest 32-bit count must print unsigned; passed through a signed int it would come out
    // as -1.
    EXPECT_EQ(plural(steps, 4294967295u), "4294967295 krokov");
}

TEST(Placeholders, AreTheBracedKeysSorted) {
    using V = std::vector<std::string_view>;
    // The repeated "{n}" is kept, so a translation that drops one of two uses differs from its
    // source.
    EXPECT_EQ(placeholders("{total} and {n}, {n}"), (V{"{n}", "{n}", "{total}"}));
    EXPECT_EQ(placeholders("Press {key:secondary-o}"), (V{"{key:secondary-o}"}));
    // Nothing counts here: the first pair has no key, the second brace meets another opening one,
    // and the last is never closed.
    EXPECT_EQ(placeholders("{} { {x"), V{});
}

}  // namespace
}  // namespace i18n
