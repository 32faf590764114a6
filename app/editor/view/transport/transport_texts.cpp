#include "app/editor/view/transport/transport_texts.hpp"

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::view::transport {

namespace {

template <std::size_t L>
struct Make {
    static constexpr TransportTexts make() {
        TransportTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/editor/view/transport/transport_texts.def"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = i18n::text_rows::records<TransportTexts, Make>();

}  // namespace

const TransportTexts& TransportTexts::of(i18n::Language language) {
    return RECORDS[static_cast<std::size_t>(language)];
}

const TransportTexts& TransportTexts::current() {
    return of(i18n::language::current());
}

std::vector<ui::texts::NamedText> TransportTexts::named(i18n::Language language) {
    const TransportTexts& texts = of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/view/transport/transport_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace sound_app::editor::view::transport
