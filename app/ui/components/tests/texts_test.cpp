// The text tables: every language carries the placeholders of the English
// text, records reach the same language's shell and ui texts, and the
// tables hold what the lower modules show.
#include <gtest/gtest.h>

#include <set>
#include <string>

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
            if (row.control == dsp::ParamControl::Switch) {
                row.display(0);
                row.display(1);
            }
        }
    }
    const std::span<const std::string_view> table = effect_texts_english();
    const std::set<std::string> held(table.begin(), table.end());
    EXPECT_EQ(held, asked());
    EXPECT_EQ(held.size(), table.size());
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
