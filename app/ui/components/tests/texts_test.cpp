// The text tables: every language carries the placeholders of the English
// text, records reach the same language's shell and ui texts, and the
// tables hold what the lower modules show.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/job_texts.hpp"
#include "app/editor/core/texts.hpp"
#include "app/i18n/text.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "sound/codecs/export/export_format.hpp"
#include "sound/dsp/effects/effect_catalogue.hpp"

namespace i18n {
namespace {

class TextsTest : public ::testing::Test {
protected:
    void TearDown() override {
        language::store(0);
        dsp::set_translate(nullptr);
    }
};

TEST(PlaceholderCheck, EveryTableOfEveryLanguageMatchesEnglish) {
    EXPECT_EQ(placeholder_faults(), std::vector<std::string>{});
    EXPECT_EQ(families().size(), 5u);
}

TEST(PlaceholderCheck, FindsATranslationThatDropsOrRenamesAPlaceholder) {
    const NamedText english[] = {{"also", "Also called: {name}"}, {"step", "{n} of {total}"}};
    const NamedText renamed[] = {{"also", "Auch genannt: {nom}"}, {"step", "{total}: {n}"}};
    EXPECT_EQ(placeholder_faults("T", english, renamed),
              std::vector<std::string>{"T.also: \"Auch genannt: {nom}\""});
    const NamedText short_list[] = {{"also", "Auch genannt: {name}"}};
    EXPECT_EQ(placeholder_faults("T", english, short_list).size(), 1u);
}

TEST_F(TextsTest, ComponentTextsFollowTheCurrentLanguage) {
    language::store(static_cast<std::uint8_t>(Language::German));
    EXPECT_EQ(text::fill(ComponentTexts::current().also_called, {{"name", "Hall"}}),
              "Auch genannt: Hall");
    EXPECT_EQ(UiTexts::current().cancel, "Abbrechen");
    language::store(static_cast<std::uint8_t>(Language::Spanish));
    EXPECT_EQ(UiTexts::current().ok, "Aceptar");
    EXPECT_EQ(ComponentTexts::current().more, "Más");
}

TEST(Families, FirstFieldsReachTheSameLanguage) {
    for (std::size_t l = 0; l < LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<Language>(l);
        EXPECT_EQ(AppTexts::of(language).shell, &ShellTexts::of(language));
        EXPECT_EQ(ShellTexts::of(language).ui, &UiTexts::of(language));
    }
}

TEST_F(TextsTest, EditorSentencesAreTheEditorCoresWording) {
    const document::CheckTexts editor = sound_app::editor::texts::check_texts();
    const document::CheckTexts ours = check_texts();
    EXPECT_EQ(ours.rack_full, editor.rack_full);
    EXPECT_EQ(ours.too_big, editor.too_big);
    EXPECT_EQ(AppTexts::current().opened, sound_app::editor::texts::OPENED);
}

TEST_F(TextsTest, TheEditorCoresTextsReadInTheCurrentLanguageOnceTheLookupIsInstalled) {
    namespace editor = sound_app::editor::texts;
    language::store(static_cast<std::uint8_t>(Language::German));
    EXPECT_EQ(editor::tr(editor::SAVE), "Save");  // no lookup yet: English
    editor::set_translate(translate_app_text);
    EXPECT_EQ(editor::tr(editor::SAVE), "Speichern");
    EXPECT_EQ(editor::tr(editor::DONT_SAVE), "Nicht speichern");
    EXPECT_EQ(editor::tr(editor::SAVE_CHANGES), "Änderungen an „{name}“ speichern?");
    EXPECT_EQ(editor::tr(editor::EXPORTED), "Exportiert: {name}");
    EXPECT_EQ(editor::tr(editor::FIX_RECORDING), "Aufnahme reparieren");
    EXPECT_EQ(editor::tr("not one of ours"), "not one of ours");
    language::store(0);
    EXPECT_EQ(editor::tr(editor::SAVE), "Save");
    editor::set_translate(nullptr);
}

TEST_F(TextsTest, ALoudnessTheCeilingHeldIsWordedInTheCurrentLanguage) {
    namespace editor = sound_app::editor::texts;
    editor::set_translate(translate_app_text);
    const dsp::CeilingHold held{.lufs = -15.24, .ceiling_dbtp = -1.0};
    EXPECT_EQ(editor::ceiling_notice(held),
              "Reached -15.2 LUFS: the -1.0 dBTP ceiling allows no louder");
    language::store(static_cast<std::uint8_t>(Language::German));
    EXPECT_EQ(editor::ceiling_notice(held),
              "-15.2 LUFS erreicht: Die Grenze von -1.0 dBTP erlaubt nicht mehr");
    language::store(static_cast<std::uint8_t>(Language::Romanian));
    EXPECT_EQ(editor::ceiling_notice(held),
              "S-a atins -15.2 LUFS: plafonul de -1.0 dBTP nu permite mai tare");
    editor::set_translate(nullptr);
}

// Every text the editor core shows in a toast, a name or a step is a row of
// the editor's family, so the lookup answers it in every language.
TEST_F(TextsTest, EveryEditorTextHasARowInEveryLanguage) {
    namespace editor = sound_app::editor::texts;
    editor::set_translate(translate_app_text);
    language::store(static_cast<std::uint8_t>(Language::French));
    for (const std::string_view english :
         {editor::UNTITLED, editor::UNTITLED_SESSION, editor::CEILING_HELD,
          editor::EXPORTED_SHORT_OF_TARGET, editor::MIXED_SHORT_OF_TARGET, editor::COPIED,
          editor::NOTHING_COPIED, editor::NO_CLIP_TO_SPLIT, editor::MEDIA_MISSING}) {
        EXPECT_NE(editor::tr(english), english) << english;
    }
    EXPECT_EQ(editor::tr(editor::UNTITLED), "Sans titre");
    editor::set_translate(nullptr);
}

TEST(Families, BitWordLabelsExportFormats) {
    const auto format =
        codec::ExportFormat::for_extension("wav", codec::SampleCoding::IntegerPcm, 24, false);
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->label(AppTexts::of(Language::English).bit), "WAV 24 bit");
}

// Every text the effect catalogue asks to have translated, found by
// installing a hook that records the questions.
std::set<std::string>& asked() {
    static std::set<std::string> texts;
    return texts;
}

std::string_view record(std::string_view english) {
    asked().emplace(english);
    return translate_effect_text(english);
}

TEST_F(TextsTest, EffectTableHoldsExactlyTheCataloguesTexts) {
    dsp::set_translate(record);
    for (std::uint8_t n = 0; n < dsp::EffectKind::COUNT; ++n) {
        const dsp::EffectKind kind = *dsp::EffectKind::from_number(n);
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
    std::ranges::set_difference(asked(), held, std::back_inserter(missing));
    std::ranges::set_difference(held, asked(), std::back_inserter(unused));
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(unused, std::vector<std::string>{});
    EXPECT_EQ(held.size(), table.size());
}

// What the effect sheet, the menus and the rack show, read through the hook
// as start-up installs it.
TEST_F(TextsTest, TheCatalogueReadsInTheCurrentLanguage) {
    using dsp::EffectKind;
    struct Case {
        Language language;
        const char* reverb_title;
        const char* echo_summary;
        const char* pitch_semitones;
    };
    const Case cases[] = {
        {Language::English, "Room sound", "Delay 350 ms, Mix 35 %", "3 st"},
        {Language::German, "Raumklang", "Verzögerung 350 ms, Mischung 35 %", "3 HT"},
        {Language::French, "Son de pièce", "Retard 350 ms, Mélange 35 %", "3 dt"},
        {Language::Slovak, "Zvuk miestnosti", "Oneskorenie 350 ms, Mix 35 %", "3 pt"},
        {Language::Romanian, "Sunet de cameră", "Întârziere 350 ms, Mix 35 %", "3 st"},
    };
    dsp::set_translate(translate_effect_text);
    const EffectKind echo(EffectKind::Echo);
    const dsp::ParamSpec& semitones = EffectKind(EffectKind::Pitch).param_specs()[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(language_code(c.language)));
        language::store(static_cast<std::uint8_t>(c.language));
        EXPECT_EQ(EffectKind(EffectKind::Reverb).title()(), c.reverb_title);
        EXPECT_EQ(echo.summary(echo.default_params()), c.echo_summary);
        EXPECT_EQ(semitones.display(3), c.pitch_semitones);
    }
}

TEST_F(TextsTest, EffectLookupKeepsUnknownTexts) {
    EXPECT_EQ(translate_effect_text("Reverb"), "Reverb");
    EXPECT_EQ(translate_effect_text("No such effect"), "No such effect");
    EXPECT_EQ(translate_effect_text(""), "");
}

TEST(LoudnessLabels, NameThePresetsInOrder) {
    EXPECT_EQ(locale::label_of(0), "Streaming (Spotify, YouTube): -14 LUFS");
    EXPECT_EQ(locale::label_of(2), "Radio and TV (EBU): -23 LUFS");
    EXPECT_EQ(locale::label_of(4), "Audiobook: -19 LUFS");
    EXPECT_EQ(locale::label_of(5), std::nullopt);
}

}  // namespace
}  // namespace i18n
