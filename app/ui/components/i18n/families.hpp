#pragma once
// The text families: one record of texts per language, chosen by the
// current language. Each family's fields are listed once, in its .def
// table, which the records, the lookups and the placeholder check share.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"
#include "sound/document/check.hpp"

namespace i18n {

struct UiTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/ui/components/i18n/ui_texts.def"
#undef I18N_TEXT
    static const UiTexts& current();
    static const UiTexts& of(Language language);
};

struct ShellTexts {
    // The element library's texts of the same language.
    const UiTexts* ui;
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/ui/components/i18n/shell_texts.def"
#undef I18N_TEXT
    static const ShellTexts& current();
    static const ShellTexts& of(Language language);
};

struct AppTexts {
    // The shell's texts of the same language.
    const ShellTexts* shell;
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/ui/components/i18n/app_texts.def"
#undef I18N_TEXT
    static const AppTexts& current();
    static const AppTexts& of(Language language);
};

struct ComponentTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/ui/components/i18n/component_texts.def"
#undef I18N_TEXT
    static const ComponentTexts& current();
    static const ComponentTexts& of(Language language);
};

// One text of a family record, named by its field.
struct NamedText {
    std::string_view field;
    std::string_view text;
};

// A family's texts in one language, in table order; the keyed tables
// (effect texts) name each entry by its English wording.
struct Family {
    std::string_view name;
    std::vector<NamedText> (*texts)(Language language);
};
// Every family and keyed table.
std::span<const Family> families();

// One line for each text of `other` whose placeholders differ from those of
// the same text in `english`, and for a text missing from either.
std::vector<std::string> placeholder_faults(std::string_view family,
                                            std::span<const NamedText> english,
                                            std::span<const NamedText> other);
// The same over every language of every family.
std::vector<std::string> placeholder_faults();

// The effect catalogue's text `english` in the current language; a text the
// table does not hold is returned as it is. Start-up hands it to the audio
// core (`dsp::set_translate`). It reads only constant tables and the
// language's atomic byte, so any thread may call it and gets static text.
std::string_view translate_effect_text(std::string_view english);
// An editor text (an English row of the app texts) in the current language;
// the English itself for a text that has no row.
std::string_view translate_app_text(std::string_view english);
// The effect table's English wordings, in table order.
std::span<const std::string_view> effect_texts_english();

// The sentences a refused edit is answered with, in the current language,
// for the editor core's state check.
document::CheckTexts check_texts();

}  // namespace i18n

namespace locale {

// The current language's name of loudness target preset 0 to 4 (streaming,
// podcast, broadcast, broadcast US, audiobook); none for other numbers.
std::optional<std::string_view> label_of(std::uint8_t preset);

}  // namespace locale
