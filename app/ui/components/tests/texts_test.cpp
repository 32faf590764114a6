// The text tables: every language carries the placeholders of the English
// text, records reach the same language's ui texts, and the tables hold
// what the lower modules show.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "app/i18n/text.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

namespace ui::texts {
namespace {

// The current language and the translation hook are global to the process. Tests that set either
// use this fixture, which puts both back so that the next test does not inherit them.
class TextsTest : public ::testing::Test {
protected:
    void TearDown() override {
        i18n::language::store(0);
        dsp::set_translate(nullptr);
    }
};

TEST(PlaceholderCheck, EveryTableOfEveryLanguageMatchesEnglish) {
    EXPECT_EQ(placeholder_faults(families()), std::vector<std::string>{});
    // Guards the check above it: a table that dropped out of families() would have no faults to
    // report and pass unnoticed.
    EXPECT_EQ(families().size(), 4u);
}

TEST(PlaceholderCheck, FindsATranslationThatDropsOrRenamesAPlaceholder) {
    const NamedText english[] = {{"also", "Also called: {name}"}, {"step", "{n} of {total}"}};
    // The first row renames {name} to {nom} and is a fault. The second has both placeholders in
    // another order, which a translation may need, and passes.
    const NamedText renamed[] = {{"also", "Auch genannt: {nom}"}, {"step", "{total}: {n}"}};
    EXPECT_EQ(placeholder_faults("T", english, renamed),
              std::vector<std::string>{"T.also: \"Auch genannt: {nom}\""});
    // The one row here is right, but the list lacks "step", and the missing row counts as one
    // fault.
    const NamedText short_list[] = {{"also", "Auch genannt: {name}"}};
    EXPECT_EQ(placeholder_faults("T", english, short_list).size(), 1u);
}

TEST_F(TextsTest, ComponentTextsFollowTheCurrentLanguage) {
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::German));
    // current() is called again after each store, and fill puts the name in place of {name}.
    EXPECT_EQ(i18n::text::fill(ComponentTexts::current().also_called, {{"name", "Hall"}}),
              "Auch genannt: Hall");
    EXPECT_EQ(UiTexts::current().cancel, "Abbrechen");
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::Spanish));
    EXPECT_EQ(UiTexts::current().ok, "Aceptar");
    EXPECT_EQ(ComponentTexts::current().more, "Más");
}

TEST(Families, FirstFieldsReachTheSameLanguage) {
    for (std::size_t l = 0; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<i18n::Language>(l);
        // Compares addresses, so the shell's texts must point at that language's own table and not
        // at a copy with equal wording.
        EXPECT_EQ(ShellTexts::of(language).ui, &UiTexts::of(language));
    }
}

// Every text the effect catalogue asks to have translated, found by
// installing a hook that records the questions.
std::set<std::string>& asked() {
    // Kept outside the test so that record, a plain function, can reach it. As a set it holds a
    // text once however often the catalogue asks for it.
    static std::set<std::string> texts;
    return texts;
}

std::string_view record(std::string_view english) {
    // Stores a copy, since a string_view does not keep its characters alive.
    asked().emplace(english);
    // Answers with the real translation, so the catalogue works as it does with the usual hook.
    return translate_effect_text(english);
}

TEST_F(TextsTest, EffectTableHoldsExactlyTheCataloguesTexts) {
    dsp::set_translate(record);
    for (std::uint8_t n = 0; n < dsp::EffectKind::COUNT; ++n) {
        const dsp::EffectKind kind = *dsp::EffectKind::from_number(n);
        // title() returns a getter, and the second pair of brackets runs it. That call asks the
        // hook, which is why the calls below are made even though their results are dropped.
        EXPECT_FALSE(kind.title()().empty());
        kind.description()();
        kind.technical_name()();
        for (const dsp::ParamSpec& row : kind.param_specs()) {
            row.label();
            for (const dsp::TextGetter& choice : row.choices) {
                choice();
            }
            // Every value shown, with its unit's word where it has one.
            row.display(row.min);
            row.display(row.max);
        }
    }
    const std::span<const std::string_view> table = effect_texts_english();
    const std::set<std::string> held(table.begin(), table.end());
    std::vector<std::string> missing;
    std::vector<std::string> unused;
    // set_difference needs both ranges sorted, which std::set guarantees. What was asked but is
    // not held lacks a translation row; what is held but was never asked is a row nothing reads.
    std::ranges::set_difference(asked(), held, std::back_inserter(missing));
    std::ranges::set_difference(held, asked(), std::back_inserter(unused));
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(unused, std::vector<std::string>{});
    // The set drops duplicates, so a text listed twice in the table makes these sizes differ.
    EXPECT_EQ(held.size(), table.size());
}

// What the effect sheet, the menus and the rack show, read through the hook
// as start-up installs it.
TEST_F(TextsTest, TheCatalogueReadsInTheCurrentLanguage) {
    using dsp::EffectKind;
    struct Case {
        i18n::Language language;
        const char* reverb_title;
        const char* echo_summary;
        const char* pitch_semitones;
    };
    const Case cases[] = {
        {i18n::Language::English, "Room sound", "Delay 350 ms, Mix 35 %", "3 st"},
        {i18n::Language::German, "Raumklang", "Verzögerung 350 ms, Mischung 35 %", "3 HT"},
        {i18n::Language::French, "Son de pièce", "Retard 350 ms, Mélange 35 %", "3 dt"},
        {i18n::Language::Slovak, "Zvuk miestnosti", "Oneskorenie 350 ms, Mix 35 %", "3 pt"},
        {i18n::Language::Romanian, "Sunet de cameră", "Întârziere 350 ms, Mix 35 %", "3 st"},
    };
    dsp::set_translate(translate_effect_text);
    // The effect and the row are fetched once, before the language changes. Their texts must still
    // follow it, so the lookup has to happen at each call.
    const EffectKind echo(EffectKind::Echo);
    const dsp::ParamSpec& semitones = EffectKind(EffectKind::Pitch).param_specs()[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(i18n::language_code(c.language)));
        i18n::language::store(static_cast<std::uint8_t>(c.language));
        EXPECT_EQ(EffectKind(EffectKind::Reverb).title()(), c.reverb_title);
        EXPECT_EQ(echo.summary(echo.default_params()), c.echo_summary);
        EXPECT_EQ(semitones.display(3), c.pitch_semitones);
    }
}

// The English text is itself the key, so a text without a row comes back as it was given.
TEST_F(TextsTest, EffectLookupKeepsUnknownTexts) {
    EXPECT_EQ(translate_effect_text("Reverb"), "Reverb");
    EXPECT_EQ(translate_effect_text("No such effect"), "No such effect");
    EXPECT_EQ(translate_effect_text(""), "");
}

}  // namespace
}  // namespace ui::texts
