#pragma once
// The rows of the program's text families: each row of a family's .def
// table gives all seven languages, picked here by language index, and the
// family's records made once per language (text_family.inc expands a whole
// family from its .def).

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "app/i18n/language.hpp"

namespace i18n::text_rows {

// Text L of a row of all seven languages.
template <std::size_t L, std::size_t N>
constexpr std::string_view pick(const std::string_view (&texts)[N]) {
    static_assert(N == LANGUAGE_COUNT, "a text row gives all seven languages");
    return texts[L];
}

// The same for rows of plain literals: only the picked text is measured, so
// the long rows of the guides stay within the compiler's constant budget.
template <std::size_t L, std::size_t N>
constexpr std::string_view pick(const char* const (&texts)[N]) {
    static_assert(N == LANGUAGE_COUNT, "a text row gives all seven languages");
    return texts[L];
}

// One record per language, each begun empty and set by `fill.operator()<L>`.
template <typename Record, std::size_t L, typename Fill>
constexpr Record filled(const Fill& fill) {
    Record record{};
    fill.template operator()<L>(record);
    return record;
}
template <typename Record, typename Fill, std::size_t... L>
constexpr std::array<Record, LANGUAGE_COUNT> records_of(const Fill& fill,
                                                        std::index_sequence<L...>) {
    return {filled<Record, L>(fill)...};
}
template <typename Record, typename Fill>
constexpr std::array<Record, LANGUAGE_COUNT> records(const Fill& fill) {
    return records_of<Record>(fill, std::make_index_sequence<LANGUAGE_COUNT>{});
}

}  // namespace i18n::text_rows
