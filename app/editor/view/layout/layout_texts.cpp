#include "app/editor/view/layout/layout_texts.hpp"

#include <array>
#include <iterator>
#include <utility>

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::view::layout {

namespace {

template <std::size_t L>
struct Make {
    static constexpr LayoutTexts make() {
        LayoutTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/editor/view/layout/layout_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto LAYOUT_RECORDS = i18n::text_rows::records<LayoutTexts, Make>();

}  // namespace

const LayoutTexts& LayoutTexts::of(i18n::Language language) {
    return LAYOUT_RECORDS[static_cast<std::size_t>(language) % i18n::LANGUAGE_COUNT];
}

const LayoutTexts& LayoutTexts::current() {
    return of(i18n::language::current());
}

}  // namespace sound_app::editor::view::layout
