/*
 * Builds the editor's text records, one for each language, from a row table and answers lookups on
 * them. The macros set up the shared include, which generates the records; the functions below
 * read them through AppTexts::of and AppTexts::current. Lookups follow the language current at the
 * call, so a text fetched before a language change stays in the old one.
 */
#include "app/editor/texts/app_texts.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/job_texts.hpp"
#include "app/editor/core/play/play_texts.hpp"
#include "app/editor/core/texts.hpp"
#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::app_texts {

namespace {

// The names the table's rows give the editor core's English wordings.
namespace editor_texts = sound_app::editor::texts;
namespace play_texts = sound_app::editor::play::texts;

}  // namespace

// These have to be defined before the include that reads them. The last one runs per language,
// with L as its index, and ties each record to the shell texts of the same language.
#define TEXT_FAMILY AppTexts
#define TEXT_FAMILY_ROWS "app/editor/texts/app_texts.def"
#define TEXT_FAMILY_RECORDS APP_RECORDS
#define TEXT_FAMILY_MORE texts.shell = &ui::texts::SHELL_RECORDS[L];
#include "app/i18n/text_family.inc"

namespace {

std::vector<ui::texts::NamedText> app_texts(i18n::Language language) {
    return named_rows<ui::texts::NamedText>(AppTexts::of(language));
}

constexpr ui::texts::Family EDITOR_FAMILIES[] = {{"AppTexts", app_texts}};

}  // namespace

std::span<const ui::texts::Family> editor_families() {
    return EDITOR_FAMILIES;
}

std::string_view translate_app_text(std::string_view english) {
    // All languages share one row order, so the index found among the English rows picks the
    // translation: with German current, "Save" leads to "Speichern". If two rows share an English
    // text, the first one answers.
    const std::vector<ui::texts::NamedText> rows =
        named_rows<ui::texts::NamedText>(AppTexts::of(i18n::Language::English));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].text == english) {
            return named_rows<ui::texts::NamedText>(AppTexts::current())[i].text;
        }
    }
    return english;
}

session::document::CheckTexts check_texts() {
    const AppTexts& texts = AppTexts::current();
    return {.rack_full = std::string(texts.rack_full), .too_big = std::string(texts.too_big)};
}

}  // namespace sound_app::editor::app_texts

namespace sound_app::editor::app_texts {

std::optional<std::string_view> label_of(std::uint8_t preset) {
    const app_texts::AppTexts& texts = app_texts::AppTexts::current();
    // The position is the preset number, so reordering this list renames presets. Preset 4 is the
    // last, and 5 gives none.
    const std::string_view labels[] = {texts.loudness_streaming, texts.loudness_podcast,
                                       texts.loudness_broadcast, texts.loudness_broadcast_us,
                                       texts.loudness_audiobook};
    if (preset >= std::size(labels)) {
        return std::nullopt;
    }
    return labels[preset];
}

}  // namespace sound_app::editor::app_texts
