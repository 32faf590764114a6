// The editor's text family: every language carries the placeholders of the
// English text, records reach the same language's shell texts, and the rows
// hold the editor core's own wording.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/core/job_texts.hpp"
#include "app/editor/core/texts.hpp"
#include "app/editor/texts/app_texts.hpp"
#include "sound/codecs/export/export_format.hpp"

namespace i18n {
namespace {

class TextsTest : public ::testing::Test {
protected:
    void TearDown() override { language::store(0); }
};

TEST(PlaceholderCheck, EveryEditorTextOfEveryLanguageMatchesEnglish) {
    EXPECT_EQ(placeholder_faults(editor_families()), std::vector<std::string>{});
    EXPECT_EQ(editor_families().size(), 1u);
}

TEST(Families, EditorRecordsReachTheSameLanguage) {
    for (std::size_t l = 0; l < LANGUAGE_COUNT; ++l) {
        const auto language = static_cast<Language>(l);
        EXPECT_EQ(AppTexts::of(language).shell, &ShellTexts::of(language));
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

TEST(Families, BitWordLabelsExportFormats) {
    const auto format =
        codec::ExportFormat::for_extension("wav", codec::SampleCoding::IntegerPcm, 24, false);
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->label(AppTexts::of(Language::English).bit), "WAV 24 bit");
}

TEST(LoudnessLabels, NameThePresetsInOrder) {
    EXPECT_EQ(locale::label_of(0), "Streaming (Spotify, YouTube): -14 LUFS");
    EXPECT_EQ(locale::label_of(2), "Radio and TV (EBU): -23 LUFS");
    EXPECT_EQ(locale::label_of(4), "Audiobook: -19 LUFS");
    EXPECT_EQ(locale::label_of(5), std::nullopt);
}

}  // namespace
}  // namespace i18n
