#pragma once
// Filling named placeholders ("{n}", "{name}") and choosing plural forms.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/i18n/language.hpp"

namespace i18n::text {

using Pair = std::pair<std::string_view, std::string_view>;

// The text with every "{key}" of each pair replaced by its value, pair after
// pair in the order given, so a later pair also fills a placeholder that an
// earlier value brought in. Placeholders of other keys stay as they are.
std::string fill(std::string_view text, std::initializer_list<Pair> pairs);

}  // namespace i18n::text

namespace i18n {

// The "one", "few" and "other" forms of a counted phrase, each holding
// "{n}"; languages without a few form repeat the other form there.
struct PluralForms {
    std::string_view one;
    std::string_view few;
    std::string_view other;
};

enum class PluralCategory : std::uint8_t { One, Few, Other };

PluralCategory plural_category(Language language, std::uint32_t count);
// The form for `count` in the current language with "{n}" filled.
std::string plural(const PluralForms& forms, std::uint32_t count);

// The placeholders of a text ("{n}", "{key:secondary-o}"), sorted, each as
// often as it occurs: two texts must carry the same ones.
std::vector<std::string_view> placeholders(std::string_view text);

}  // namespace i18n
