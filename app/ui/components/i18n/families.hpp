#pragma once
// The text families: one record of texts per language, chosen by the
// current language. Each family's fields are listed once, in its .def
// table, which the records, the lookups and the placeholder check share.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/i18n/language.hpp"

namespace ui::texts {

struct UiTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/ui/components/i18n/ui_texts.def"
#undef I18N_TEXT
    static const UiTexts& current();
    static const UiTexts& of(i18n::Language language);
};

struct ShellTexts {
    // The element library's texts of the same language.
    const UiTexts* ui;
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/ui/components/i18n/shell_texts.def"
#undef I18N_TEXT
    static const ShellTexts& current();
    static const ShellTexts& of(i18n::Language language);
};
// The shell's texts of every language, in language order, so that a family
// made elsewhere can point its records at those of the same language.
extern const std::array<ShellTexts, i18n::LANGUAGE_COUNT> SHELL_RECORDS;

struct ComponentTexts {
#define I18N_TEXT(field, ...) std::string_view field;
#include "app/ui/components/i18n/component_texts.def"
#undef I18N_TEXT
    static const ComponentTexts& current();
    static const ComponentTexts& of(i18n::Language language);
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
    std::vector<NamedText> (*texts)(i18n::Language language);
};
// Every family and keyed table of the component library.
std::span<const Family> families();

// One line for each text of `other` whose placeholders differ from those of
// the same text in `english`, and for a text missing from either.
std::vector<std::string> placeholder_faults(std::string_view family,
                                            std::span<const NamedText> english,
                                            std::span<const NamedText> other);
// The same over every language of each of `families`.
std::vector<std::string> placeholder_faults(std::span<const Family> families);

// The effect catalogue's text `english` in the current language; a text the
// table does not hold is returned as it is. Start-up hands it to the audio
// core (`dsp::set_translate`). It reads only constant tables and the
// language's atomic byte, so any thread may call it and gets static text.
std::string_view translate_effect_text(std::string_view english);
// The effect table's English wordings, in table order.
std::span<const std::string_view> effect_texts_english();

}  // namespace ui::texts
