// The editor's text family: every language carries the placeholders of the
// English text, records reach the same language's shell texts, and the rows
// hold the editor core's own wording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/job_texts.hpp"
#include "app/editor/core/texts.hpp"
#include "app/editor/texts/app_texts.hpp"
#include "sound/codecs/export/export_format.hpp"

namespace sound_app::editor::app_texts {
namespace {

// For tests that change the language. It restores only that; a test that installs a lookup with
// set_translate has to remove it itself.
class TextsTest : public ::testing::Test {
protected:
    void TearDown() override { i18n::language::store(0); }
};

TEST(PlaceholderCheck, EveryEditorTextOfEveryLanguageMatchesEnglish) {
    // Comparing with an empty list, and not just testing for emptiness, makes a failure print the
    // faults.
    EXPECT_EQ(ui::texts::placeholder_faults(editor_families()), std::vector<std::string>{});
    EXPECT_EQ(editor_families().size(), 1u);
}

TEST(Families, EditorRecordsReachTheSameLanguage) {
    for (std::size_t l = 0; l < i18n::LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<i18n::Language>(l);
        // Addresses are compared, so the record has to point at the shell's own record and not at
        // an equal copy.
        EXPECT_EQ(AppTexts::of(language).shell, &ui::texts::ShellTexts::of(language));
    }
}

// Expects English to be current. Both namespaces have a check_texts, so the editor core's is
// called by its full name and the plain call is this family's.
TEST_F(TextsTest, EditorSentencesAreTheEditorCoresWording) {
    const session::document::CheckTexts editor = sound_app::editor::texts::check_texts();
    const session::document::CheckTexts ours = check_texts();
    EXPECT_EQ(ours.rack_full, editor.rack_full);
    EXPECT_EQ(ours.too_big, editor.too_big);
    EXPECT_EQ(AppTexts::current().opened, sound_app::editor::texts::OPENED);
}

TEST_F(TextsTest, TheEditorCoresTextsReadInTheCurrentLanguageOnceTheLookupIsInstalled) {
    namespace editor = sound_app::editor::texts;
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::German));
    // The language is already German here, which shows that the language alone changes nothing
    // until the lookup is installed.
    EXPECT_EQ(editor::tr(editor::SAVE), "Save");  // no lookup yet: English
    editor::set_translate(translate_app_text);
    EXPECT_EQ(editor::tr(editor::SAVE), "Speichern");
    EXPECT_EQ(editor::tr(editor::DONT_SAVE), "Nicht speichern");
    EXPECT_EQ(editor::tr(editor::SAVE_CHANGES), "Änderungen an „{name}“ speichern?");
    EXPECT_EQ(editor::tr(editor::EXPORTED), "Exportiert: {name}");
    EXPECT_EQ(editor::tr(editor::FIX_RECORDING), "Aufnahme reparieren");
    // A text without a row comes back unchanged through the lookup's fallback.
    EXPECT_EQ(editor::tr("not one of ours"), "not one of ours");
    i18n::language::store(0);
    // The lookup is still installed, so this goes through the table and gets the English row for
    // English.
    EXPECT_EQ(editor::tr(editor::SAVE), "Save");
    // The lookup outlives the test, and a leftover one would break the "no lookup yet" check above
    // if that ran later in the same process.
    editor::set_translate(nullptr);
}

TEST_F(TextsTest, ALoudnessTheCeilingHeldIsWordedInTheCurrentLanguage) {
    namespace editor = sound_app::editor::texts;
    editor::set_translate(translate_app_text);
    // The notice shows one decimal, so -15.24 reads -15.2 and -1.0 keeps its zero. The German and
    // Romanian sentences keep the decimal point too.
    const dsp::CeilingHold held{.lufs = -15.24, .ceiling_dbtp = -1.0};
    EXPECT_EQ(editor::ceiling_notice(held),
              "Reached -15.2 LUFS: the -1.0 dBTP ceiling allows no louder");
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::German));
    EXPECT_EQ(editor::ceiling_notice(held),
              "-15.2 LUFS erreicht: Die Grenze von -1.0 dBTP erlaubt nicht mehr");
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::Romanian));
    EXPECT_EQ(editor::ceiling_notice(held),
              "S-a atins -15.2 LUFS: plafonul de -1.0 dBTP nu permite mai tare");
    editor::set_translate(nullptr);
}

// Every text the editor core shows in a toast, a name or a step is a row of
// the editor's family, so the lookup answers it in every language.
TEST_F(TextsTest, EveryEditorTextHasARowInEveryLanguage) {
    namespace editor = sound_app::editor::texts;
    // Without the lookup, tr() would hand back the English and each check in the loop would fail.
    editor::set_translate(translate_app_text);
    i18n::language::store(static_cast<std::uint8_t>(i18n::Language::French));
    for (const std::string_view english :
         {editor::UNTITLED, editor::UNTITLED_SESSION, editor::CEILING_HELD,
          editor::EXPORTED_SHORT_OF_TARGET, editor::MIXED_SHORT_OF_TARGET, editor::COPIED,
          editor::NOTHING_COPIED, editor::NO_CLIP_TO_SPLIT, editor::MEDIA_MISSING}) {
        // A missing row shows up as the English coming back unchanged. For the same reason a text
        // whose French equals its English cannot be listed here, even if it has a row.
        EXPECT_NE(editor::tr(english), english) << english;
    }
    EXPECT_EQ(editor::tr(editor::UNTITLED), "Sans titre");
    editor::set_translate(nullptr);
}

TEST(Families, BitWordLabelsExportFormats) {
    // The 24 of the coding and the record's word for "bit" are joined by label(), so the word can
    // be translated without touching the codec.
    const auto format =
        codec::ExportFormat::for_extension("wav", codec::SampleCoding::IntegerPcm, 24, false);
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->label(AppTexts::of(i18n::Language::English).bit), "WAV 24 bit");
}

TEST(LoudnessLabels, NameThePresetsInOrder) {
    EXPECT_EQ(app_texts::label_of(0), "Streaming (Spotify, YouTube): -14 LUFS");
    EXPECT_EQ(app_texts::label_of(2), "Radio and TV (EBU): -23 LUFS");
    EXPECT_EQ(app_texts::label_of(4), "Audiobook: -19 LUFS");
    // The first number past the last preset gives none and no text.
    EXPECT_EQ(app_texts::label_of(5), std::nullopt);
}

}  // namespace
}  // namespace sound_app::editor::app_texts
