#include "app/ui/components/i18n/families.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "app/i18n/text.hpp"
#include "app/i18n/text_rows.hpp"

namespace ui::texts {

#define TEXT_FAMILY UiTexts
#define TEXT_FAMILY_ROWS "app/ui/components/i18n/ui_texts.def"
#define TEXT_FAMILY_RECORDS UI_RECORDS
#include "app/i18n/text_family.inc"

#define TEXT_FAMILY ShellTexts
#define TEXT_FAMILY_ROWS "app/ui/components/i18n/shell_texts.def"
#define TEXT_FAMILY_RECORDS SHELL_RECORDS
#define TEXT_FAMILY_MORE texts.ui = &UI_RECORDS[L];
#include "app/i18n/text_family.inc"

#define TEXT_FAMILY ComponentTexts
#define TEXT_FAMILY_ROWS "app/ui/components/i18n/component_texts.def"
#define TEXT_FAMILY_RECORDS COMPONENT_RECORDS
#include "app/i18n/text_family.inc"

namespace {

// The effect table: one list of texts per language, in table order.
constexpr std::size_t EFFECT_COUNT = 0
#define I18N_EFFECT(...) +1
#include "app/ui/components/i18n/effect_texts.def"
#undef I18N_EFFECT
    ;
using EffectList = std::array<std::string_view, EFFECT_COUNT>;

constexpr auto EFFECT_RECORDS =
    i18n::text_rows::records<EffectList>([]<std::size_t L>(EffectList& effects) {
        effects = {
#define I18N_EFFECT(...) i18n::text_rows::pick<L>({__VA_ARGS__}),
#include "app/ui/components/i18n/effect_texts.def"
#undef I18N_EFFECT
        };
    });

// Table positions ordered by the English wording, for the lookup by it.
constexpr auto EFFECT_ORDER = [] {
    std::array<std::uint16_t, EFFECT_COUNT> order{};
    for (std::size_t i = 0; i < EFFECT_COUNT; ++i) {
        order[i] = static_cast<std::uint16_t>(i);
    }
    std::ranges::sort(order, {}, [](std::uint16_t i) { return EFFECT_RECORDS[0][i]; });
    return order;
}();
static_assert(std::ranges::adjacent_find(EFFECT_ORDER, {},
                                         [](std::uint16_t i) { return EFFECT_RECORDS[0][i]; }) ==
                  EFFECT_ORDER.end(),
              "an effect text appears twice");

std::size_t index_of(i18n::Language language) {
    return static_cast<std::size_t>(language);
}

std::vector<NamedText> effect_texts(i18n::Language language) {
    std::vector<NamedText> texts;
    for (std::size_t i = 0; i < EFFECT_COUNT; ++i) {
        texts.push_back({EFFECT_RECORDS[0][i], EFFECT_RECORDS[index_of(language)][i]});
    }
    return texts;
}

template <typename Record>
std::vector<NamedText> family_texts(i18n::Language language) {
    return named_rows<NamedText>(Record::of(language));
}

constexpr Family ALL_FAMILIES[] = {
    {"ShellTexts", family_texts<ShellTexts>},
    {"UiTexts", family_texts<UiTexts>},
    {"ComponentTexts", family_texts<ComponentTexts>},
    {"effect texts", effect_texts},
};

}  // namespace

std::span<const Family> families() {
    return ALL_FAMILIES;
}

std::vector<std::string> placeholder_faults(std::string_view family,
                                            std::span<const NamedText> english,
                                            std::span<const NamedText> other) {
    std::vector<std::string> faults;
    if (english.size() != other.size()) {
        faults.push_back(std::string(family) + ": " + std::to_string(other.size()) +
                         " texts where English has " + std::to_string(english.size()));
        return faults;
    }
    for (std::size_t i = 0; i < english.size(); ++i) {
        if (i18n::placeholders(english[i].text) != i18n::placeholders(other[i].text)) {
            faults.push_back(std::string(family) + "." + std::string(english[i].field) + ": \"" +
                             std::string(other[i].text) + "\"");
        }
    }
    return faults;
}

std::vector<std::string> placeholder_faults(std::span<const Family> families) {
    std::vector<std::string> faults;
    for (const Family& family : families) {
        const std::vector<NamedText> english = family.texts(i18n::Language::English);
        for (std::size_t l = 1; l < i18n::LANGUAGE_COUNT; ++l) {
            const auto language = static_cast<i18n::Language>(l);
            const std::string name =
                std::string(family.name) + " (" + std::string(i18n::language_code(language)) + ")";
            std::ranges::move(placeholder_faults(name, english, family.texts(language)),
                              std::back_inserter(faults));
        }
    }
    return faults;
}

std::string_view translate_effect_text(std::string_view english) {
    const auto found = std::ranges::lower_bound(
        EFFECT_ORDER, english, {}, [](std::uint16_t i) { return EFFECT_RECORDS[0][i]; });
    if (found == EFFECT_ORDER.end() || EFFECT_RECORDS[0][*found] != english) {
        return english;
    }
    return EFFECT_RECORDS[index_of(i18n::language::current())][*found];
}

std::span<const std::string_view> effect_texts_english() {
    return EFFECT_RECORDS[0];
}

}  // namespace ui::texts
