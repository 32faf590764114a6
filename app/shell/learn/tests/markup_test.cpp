/*
 * Runs tables of input and expected result through the text side of the guides: parsing markup
 * into display text with spans, folding letters, scoring a query against a title and body, and
 * ranking the catalogue. The stages meet in the catalogue search, which must find words in the
 * display text and not in the raw markup. Tests that depend on the app's name share a fixture that
 * sets the app first; the others run without it.
 */
#include "app/shell/learn/markup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/app_info.hpp"
#include "app/shell/learn/catalogue.hpp"
#include "app/ui/components/kbd/kbd.hpp"

namespace shell::learn {
namespace {

// Sets the app before each test, because the expected texts read its name through services::app().
class Markup : public ::testing::Test {
protected:
    void SetUp() override { services::set_app(services::APP_INFO); }
};

// Builds the expected key label with the same formatter the app uses, so the rows hold wherever
// that formatter writes keys differently.
std::string cap(std::string_view keys) {
    return std::string(NARROW_SPACE) + ui::components::kbd::format_keystroke(keys) +
           std::string(NARROW_SPACE);
}

TEST_F(Markup, SpansAndLiterals) {
    const std::string app(services::app().name);
    struct Row {
        const char* text;
        std::string display;
        std::vector<Span> spans;
    };
    const std::string open_key = cap("secondary-o");
    const std::string paste_key = cap("secondary-shift-v");
    // Span ends are exclusive and offsets count bytes of the display text, not letters. In "Szűrő
    // Ütés" the two accented letters of the first word take two bytes each, so the reference
    // starts at 8, and its six bytes end at 14. A reference ends at the first "]", and braces
    // inside it stay literal. Unclosed or unknown markup is kept as written.
    const Row rows[] = {
        {"", "", {}},
        {"On the start screen, click [Open] or press {key:secondary-o} and pick a file.",
         "On the start screen, click Open or press " + open_key + " and pick a file.",
         {{27, 31, SpanKind::Reference}, {41, 41 + open_key.size(), SpanKind::Key}}},
        {"[Paste over] ({key:secondary-shift-v}) mixes.",
         "Paste over (" + paste_key + ") mixes.",
         {{0, 10, SpanKind::Reference}, {12, 12 + paste_key.size(), SpanKind::Key}}},
        {"{app} opens WAV.", app + " opens WAV.", {}},
        {"[] empty", " empty", {{0, 0, SpanKind::Reference}}},
        {"a [b and {key:c", "a [b and {key:c", {}},
        {"lone ] and } stay", "lone ] and } stay", {}},
        {"[{app} and {key:x}]", "{app} and {key:x}", {{0, 17, SpanKind::Reference}}},
        {"[a [b] c]", "a [b c]", {{0, 4, SpanKind::Reference}}},
        {"{ap}{app", "{ap}{app", {}},
        {"Szűrő [Ütés]", "Szűrő Ütés", {{8, 14, SpanKind::Reference}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The qualifier is needed: inside the test body, plain Markup names the fixture class.
        const learn::Markup markup = parse_markup(row.text);
        EXPECT_EQ(markup.text, row.display);
        EXPECT_EQ(markup.spans, row.spans);
    }
}

TEST_F(Markup, KeyCapCarriesBothNarrowSpaces) {
    const learn::Markup markup = parse_markup("x{key:space}y");
    // Stops the test here if the count is wrong, since spans[0] is read next.
    ASSERT_EQ(markup.spans.size(), 1u);
    const std::string shown =
        markup.text.substr(markup.spans[0].start, markup.spans[0].end - markup.spans[0].start);
    EXPECT_TRUE(shown.starts_with(NARROW_SPACE));
    EXPECT_TRUE(shown.ends_with(NARROW_SPACE));
    EXPECT_EQ(shown, cap("space"));
}

// Folding lowers the case and strips accents, but keeps letters such as æ and ß whole, so a folded
// text can still hold non-ASCII bytes.
TEST(Fold, CaseAndAccentsOfEveryLanguage) {
    struct Row {
        const char* text;
        const char* folded;
    };
    const Row rows[] = {
        {"ABC xyz", "abc xyz"},
        {"Rauschunterdrückung ÄÖÜ", "rauschunterdruckung aou"},              // German
        {"Éléments à côté, ÇA Œuvre", "elements a cote, ca œuvre"},          // French
        {"Canción AÑO Ícono", "cancion ano icono"},                          // Spanish
        {"Hangerő ŐRZŐ Űr", "hangero orzo ur"},                              // Hungarian
        {"Ďalší ĽAD Ťah Žiť ŇOŠ Ĺ Ř Ů", "dalsi lad tah zit nos l r u"},      // Slovak, Czech
        {"Înregistrare ȘI Țară Şi Ţ Ă Â", "inregistrare si tara si t a a"},  // Romanian
        {"ąćęłńśźż ĄĆĘŁŃŚŹŻ", "acelnszz acelnszz"},
        {"ãåøÿý", "aaoyy"},
        // Left as they are.
        {"æ ß ð þ ŕ", "æ ß ð þ ŕ"},
        // Full lower case: one letter may become two.
        {"İ", "i\u0307"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(fold(row.text), row.folded) << row.text;
    }
}

TEST(FindMatches, Scores) {
    struct Row {
        const char* query;
        const char* title;
        const char* body;
        std::optional<std::uint32_t> score;
    };
    // The rows fit a sum over the query's words: 3 for a title word's start, 2 for a place inside
    // a title word, 1 for the body. Another 2 is added when the title begins with the whole
    // trimmed query. So "  cut out " gives 3 + 3 + 2 = 8, while the doubled inner space in "cut
    // out" loses the bonus and gives 6. One word found nowhere, or a blank query, gives no score
    // at all.
    const Row rows[] = {
        {"cut", "Cut out a part", "", 5},
        {"ground", "Remove background noise", "", 2},
        {"back", "Remove background noise", "", 3},
        {"noise fan", "Remove background noise", "a steady fan", 4},
        {"noise piano", "Remove background noise", "a steady fan", std::nullopt},
        {"", "Anything", "", std::nullopt},
        {" \t ", "Anything", "", std::nullopt},
        {"  cut out ", "Cut out a part", "", 8},
        {"cut  out", "Cut out a part", "", 6},
        {"ZAJ", "Háttérzaj eltávolítása", "", 2},
        {"hatter", "Háttérzaj eltávolítása", "", 5},
        {"eltavolitasa", "Háttérzaj eltávolítása", "", 3},
        {"inregistra", "Înregistrați-vă vocea", "", 5},
        {"înregistrați", "Inregistrati-va vocea", "", 5},
        {"-va", "Inregistrati-va vocea", "", 2},
        {"lufs", "Set the right loudness", "Target -16 LUFS", 1},
        {"partly", "Cut out a part", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.query) + " / " + row.title);
        EXPECT_EQ(find_matches(row.query, row.title, row.body), row.score);
    }
}

// Inherits the app set-up, which the search for the app's name below relies on.
class GuideSearch : public Markup {};

TEST_F(GuideSearch, FindsWordsAcrossMarkupAndKeepsOrderOnEqualScores) {
    const std::vector<Guide> guides = catalogue();
    // Sample names are written in brackets: the search reads the display
    // text, so their words are found; equal scores keep the list's order.
    std::vector<std::string> ids;
    for (const GuideMatch& match : search_guides(guides, "DIALOGUE with hum")) {
        ids.push_back(*match.guide->id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"play", "fix", "markers"}));
    const std::vector<GuideMatch> fix = search_guides(guides, "fix it");
    ASSERT_FALSE(fix.empty());
    EXPECT_EQ(*fix.front().guide->id, "fix");
    // The app's name replaces "{app}", keys become their labels.
    EXPECT_FALSE(search_guides(guides, std::string(services::app().name)).empty());
    // The raw markup must not be searchable, or a query could hit characters the reader never
    // sees.
    EXPECT_TRUE(search_guides(guides, "{app}").empty());
    EXPECT_TRUE(search_guides(guides, "key:").empty());
    // Equal scores stay in list order.
    const std::vector<GuideMatch> dialogue = search_guides(guides, "dialogue");
    // Guarantees that the loop below compares at least one pair.
    ASSERT_GE(dialogue.size(), 2u);
    for (std::size_t i = 1; i < dialogue.size(); ++i) {
        // On equal scores the first half is false, so the pair passes only if the earlier match
        // has the lower catalogue index.
        EXPECT_TRUE(dialogue[i - 1].score > dialogue[i].score ||
                    dialogue[i - 1].index < dialogue[i].index);
    }
    // The title's match ranks first.
    const std::vector<GuideMatch> noise = search_guides(guides, "noise");
    ASSERT_FALSE(noise.empty());
    EXPECT_EQ(*noise.front().guide->id, "noise");
    // The index counts from zero in the catalogue, not in the results: first place here, yet index
    // 5.
    EXPECT_EQ(noise.front().index, 5u);
}

TEST(HasQuery, WhiteSpaceOnlyIsNone) {
    EXPECT_FALSE(has_query(""));
    // No-break space and em space count as blank too, not just ASCII white space.
    EXPECT_FALSE(has_query(" \t\u00A0\u2003 "));
    EXPECT_TRUE(has_query("  a "));
}

}  // namespace
}  // namespace shell::learn
