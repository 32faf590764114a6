#include "app/editor/view/tools/tool_texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::view::tools {

namespace {

template <std::size_t L>
struct Make {
    static constexpr ToolTexts make() {
        ToolTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/editor/view/tools/tool_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = i18n::text_rows::records<ToolTexts, Make>();

}  // namespace

const ToolTexts& ToolTexts::of(i18n::Language language) {
    return RECORDS[static_cast<std::size_t>(language)];
}

const ToolTexts& ToolTexts::current() {
    return of(i18n::language::current());
}

std::vector<ui::texts::NamedText> ToolTexts::named(i18n::Language language) {
    const ToolTexts& texts = of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/view/tools/tool_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace sound_app::editor::view::tools
