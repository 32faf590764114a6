#include "app/editor/commands/texts.hpp"

#include <array>
#include <utility>

#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::commands {

namespace {

template <std::size_t L>
struct Make {
    static constexpr CommandTexts make() {
        CommandTexts texts{};
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/editor/commands/command_texts.def"
#include "app/i18n/text_rows.hpp"
#undef I18N_TEXT
        return texts;
    }
};

constexpr auto RECORDS = i18n::text_rows::records<CommandTexts, Make>();

}  // namespace

const CommandTexts& CommandTexts::of(i18n::Language language) {
    return RECORDS[static_cast<std::size_t>(language)];
}

const CommandTexts& CommandTexts::current() {
    return of(i18n::language::current());
}

std::vector<ui::texts::NamedText> command_texts(i18n::Language language) {
    const CommandTexts& texts = CommandTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/commands/command_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace sound_app::editor::commands
