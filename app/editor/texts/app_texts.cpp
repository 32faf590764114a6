#include "app/editor/texts/app_texts.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include "app/editor/core/edit_texts.hpp"
#include "app/editor/core/job_texts.hpp"
#include "app/editor/core/play/play_texts.hpp"
#include "app/editor/core/texts.hpp"
#include "app/i18n/text_rows.hpp"

namespace sound_app::editor::app_texts {

namespace {

// The names the table's rows give the editor core's English wordings.
namespace editor_texts = sound_app::editor::texts;
namespace play_texts = sound_app::editor::play::texts;

template <std::size_t L>
struct MakeApp {
    static constexpr AppTexts make() {
        AppTexts texts{};
        texts.shell = &ui::texts::SHELL_RECORDS[L];
#define I18N_TEXT(field, ...) texts.field = i18n::text_rows::pick<L>({__VA_ARGS__});
#include "app/editor/texts/app_texts.def"
#undef I18N_TEXT
        return texts;
    }
};
constexpr auto APP_RECORDS = i18n::text_rows::records<AppTexts, MakeApp>();

std::vector<ui::texts::NamedText> named(const AppTexts& texts) {
    return {
#define I18N_TEXT(field, ...) {#field, texts.field},
#include "app/editor/texts/app_texts.def"
#undef I18N_TEXT
    };
}

std::vector<ui::texts::NamedText> app_texts(i18n::Language language) {
    return named(AppTexts::of(language));
}

constexpr ui::texts::Family EDITOR_FAMILIES[] = {{"AppTexts", app_texts}};

}  // namespace

const AppTexts& AppTexts::of(i18n::Language language) {
    return APP_RECORDS[static_cast<std::size_t>(language)];
}
const AppTexts& AppTexts::current() {
    return of(i18n::language::current());
}

std::span<const ui::texts::Family> editor_families() {
    return EDITOR_FAMILIES;
}

std::string_view translate_app_text(std::string_view english) {
    const std::vector<ui::texts::NamedText> rows = named(AppTexts::of(i18n::Language::English));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].text == english) {
            return named(AppTexts::current())[i].text;
        }
    }
    return english;
}

session::document::CheckTexts check_texts() {
    const AppTexts& texts = AppTexts::current();
    return {.rack_full = std::string(texts.rack_full), .too_big = std::string(texts.too_big)};
}

}  // namespace sound_app::editor::app_texts

namespace sound_app::editor::app_texts {

std::optional<std::string_view> label_of(std::uint8_t preset) {
    const app_texts::AppTexts& texts = app_texts::AppTexts::current();
    const std::string_view labels[] = {texts.loudness_streaming, texts.loudness_podcast,
                                       texts.loudness_broadcast, texts.loudness_broadcast_us,
                                       texts.loudness_audiobook};
    if (preset >= std::size(labels)) {
        return std::nullopt;
    }
    return labels[preset];
}

}  // namespace sound_app::editor::app_texts
