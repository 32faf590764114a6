#pragma once
// The rows of the editor views' own text families: each row of a family's
// .def table gives all seven languages, picked here by language index.

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "app/i18n/language.hpp"

namespace sound_app::editor::view::text_rows {

template <std::size_t L, std::size_t N>
constexpr std::string_view pick(const std::string_view (&texts)[N]) {
    static_assert(N == i18n::LANGUAGE_COUNT, "a view text row gives all seven languages");
    return texts[L];
}

// One record per language, made by `Make<L>::make()`.
template <typename Record, template <std::size_t> typename Make, std::size_t... L>
constexpr std::array<Record, i18n::LANGUAGE_COUNT> records(std::index_sequence<L...>) {
    return {Make<L>::make()...};
}

}  // namespace sound_app::editor::view::text_rows
