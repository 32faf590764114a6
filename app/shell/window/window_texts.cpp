#include "app/shell/window/window_texts.hpp"

#include <array>
#include <utility>

#include "app/i18n/text_rows.hpp"

namespace shell::window {

namespace {

template <std::size_t L>
struct Make {
    static constexpr WindowTexts make() {
        WindowTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/shell/window/window_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = i18n::text_rows::records<WindowTexts, Make>();

}  // namespace

const WindowTexts& WindowTexts::of(i18n::Language language) {
    return RECORDS[static_cast<std::size_t>(language) % i18n::LANGUAGE_COUNT];
}

const WindowTexts& WindowTexts::current() {
    return of(i18n::language::current());
}

std::vector<ui::texts::NamedText> window_texts(i18n::Language language) {
    const WindowTexts& texts = WindowTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/shell/window/window_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace shell::window
