#include "app/editor/commands/texts.hpp"

#include <array>
#include <utility>

namespace sound_app::editor::commands {

namespace {

template <std::size_t L, std::size_t N>
constexpr std::string_view pick(const std::string_view (&texts)[N]) {
    static_assert(N == i18n::LANGUAGE_COUNT, "a command text gives all seven languages");
    return texts[L];
}

template <std::size_t L>
constexpr CommandTexts make_record() {
    CommandTexts texts{};
#define I18N_TEXT(field, ...) texts.field = pick<L>({__VA_ARGS__});
#include "app/editor/commands/command_texts.def"
#undef I18N_TEXT
    return texts;
}

template <std::size_t... L>
constexpr std::array<CommandTexts, i18n::LANGUAGE_COUNT> records_of(std::index_sequence<L...>) {
    return {make_record<L>()...};
}

constexpr auto records = records_of(std::make_index_sequence<i18n::LANGUAGE_COUNT>{});

}  // namespace

const CommandTexts& CommandTexts::of(i18n::Language language) {
    return records[static_cast<std::size_t>(language)];
}

const CommandTexts& CommandTexts::current() {
    return of(i18n::language::current());
}

std::vector<i18n::NamedText> command_texts(i18n::Language language) {
    const CommandTexts& texts = CommandTexts::of(language);
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/commands/command_texts.def"
#undef I18N_TEXT
    };
}

}  // namespace sound_app::editor::commands
