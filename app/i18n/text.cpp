/*
 * Fills placeholders, picks plural forms and lists the placeholders of a text. A counted phrase
 * takes its category from the current language and the count, and the chosen form then goes
 * through the same filling as other text. Only that path reads the stored language.
 */
#include "app/i18n/text.hpp"

#include <algorithm>

namespace i18n::text {

std::string fill(std::string_view text, std::initializer_list<Pair> pairs) {
    std::string filled(text);
    for (const auto& [key, value] : pairs) {
        // With both braces in the needle, the key "n" cannot match the start of "{name}".
        const std::string needle = "{" + std::string(key) + "}";
        // The search resumes after the inserted value; otherwise filling "{name}" with "{name}"
        // would never end.
        for (std::size_t at = filled.find(needle); at != std::string::npos;
             at = filled.find(needle, at + value.size())) {
            filled.replace(at, needle.size(), value);
        }
    }
    return filled;
}

}  // namespace i18n::text

namespace i18n {

PluralCategory plural_category(Language language, std::uint32_t count) {
    // Goes before the general test for 1 because French also uses One for 0.
    if (language == Language::French) {
        return count <= 1 ? PluralCategory::One : PluralCategory::Other;
    }
    if (count == 1) {
        return PluralCategory::One;
    }
    if (language == Language::Slovak) {
        return count >= 2 && count <= 4 ? PluralCategory::Few : PluralCategory::Other;
    }
    if (language == Language::Romanian) {
        // Only the last two digits matter: 101 leaves 1 and is Few, 120 leaves 20 and is Other. 0
        // is tested by itself, since 200 also leaves 0 but is Other.
        const std::uint32_t rest = count % 100;
        return count == 0 || (rest >= 1 && rest <= 19) ? PluralCategory::Few
                                                       : PluralCategory::Other;
    }
    return PluralCategory::Other;
}

std::string plural(const PluralForms& forms, std::uint32_t count) {
    const PluralCategory category = plural_category(language::current(), count);
    const std::string_view form = category == PluralCategory::One   ? forms.one
                                  : category == PluralCategory::Few ? forms.few
                                                                    : forms.other;
    return text::fill(form, {{"n", std::to_string(count)}});
}

std::vector<std::string_view> placeholders(std::string_view text) {
    std::vector<std::string_view> found;
    for (std::size_t open = text.find('{'); open != std::string_view::npos;
         open = text.find('{', open + 1)) {
        // Stops at either kind of brace: in "{a{n}" the first opening brace meets another and is
        // dropped, and the next round finds "{n}".
        const std::size_t close = text.find_first_of("{}", open + 1);
        if (close != std::string_view::npos && text[close] == '}' && close > open + 1) {
            found.push_back(text.substr(open, close - open + 1));
        }
    }
    // Sorted so that translations with a different word order compare equal. The views point into
    // the caller's text, which must outlive them.
    std::ranges::sort(found);
    return found;
}

}  // namespace i18n
