#include "app/editor/view/layout/layout_texts.hpp"

#include <array>
#include <iterator>
#include <utility>

namespace sound_app::editor::view {

namespace {

template <std::size_t L>
constexpr LayoutTexts make() {
    LayoutTexts texts{};
#define I18N_TEXT(field, ...)                                                 \
    {                                                                         \
        constexpr std::string_view row[] = {__VA_ARGS__};                     \
        static_assert(std::size(row) == i18n::LANGUAGE_COUNT,                 \
                      "a text of the main layout gives all seven languages"); \
        texts.field = row[L];                                                 \
    }
#include "app/editor/view/layout/layout_texts.def"
#undef I18N_TEXT
    return texts;
}

template <std::size_t... L>
constexpr std::array<LayoutTexts, i18n::LANGUAGE_COUNT> records(std::index_sequence<L...>) {
    return {make<L>()...};
}
constexpr auto layout_records = records(std::make_index_sequence<i18n::LANGUAGE_COUNT>{});

}  // namespace

const LayoutTexts& LayoutTexts::of(i18n::Language language) {
    return layout_records[static_cast<std::size_t>(language) % i18n::LANGUAGE_COUNT];
}

const LayoutTexts& LayoutTexts::current() {
    return of(i18n::language::current());
}

}  // namespace sound_app::editor::view
