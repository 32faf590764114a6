#pragma once
// The editor's text family: the editor core's sentences and those of the
// commands, sheets and views over it, one record per language, each field
// listed once in its .def table. It sits above the editor core, whose
// English wordings its rows name, and the component library, whose shell
// texts its records point at.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/i18n/language.hpp"
#include "app/ui/components/i18n/families.hpp"
#include "sound/document/check.hpp"

namespace sound_app::editor::app_texts {

struct AppTexts {
    // The shell's texts of the same language.
    const ui::texts::ShellTexts* shell;
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/editor/texts/app_texts.def"
#undef I18N_TEXT
    static const AppTexts& current();
    static const AppTexts& of(i18n::Language language);
};

// The editor's families, for the placeholder check.
std::span<const ui::texts::Family> editor_families();

// An editor text (an English row of the app texts) in the current language;
// the English itself for a text that has no row.
std::string_view translate_app_text(std::string_view english);

// The sentences a refused edit is answered with, in the current language,
// for the editor core's state check.
session::document::CheckTexts check_texts();

}  // namespace sound_app::editor::app_texts

namespace sound_app::editor::app_texts {

// The current language's name of loudness target preset 0 to 4 (streaming,
// podcast, broadcast, broadcast US, audiobook); none for other numbers.
std::optional<std::string_view> label_of(std::uint8_t preset);

}  // namespace sound_app::editor::app_texts
