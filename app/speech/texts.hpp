#pragma once
// The texts about on-device models in the seven interface languages, the
// display titles of model ids and the short size text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "app/i18n/language.hpp"

namespace ml {

// Text n of the model texts (0 to 49) in each language.
using ModelTexts = std::array<std::string_view, 50>;
const ModelTexts& model_texts(i18n::Language language);
// In the current language.
std::string_view model_text(std::size_t number);

}  // namespace ml

namespace ml::models {

// `text` with every "{key}" replaced by `value`.
std::string fill(std::string_view text, std::string_view key, std::string_view value);

// (title, description) of a model id.
std::pair<std::string, std::string> model_title(std::string_view id);
// The question heading the download prompt of a model id.
std::string prompt_title(std::string_view id);
// `template_text` (text 39 or 41) filled for a translation id
// ("translate-{from}-{to}"), or empty for any other id.
std::string translation_title(std::string_view id, std::string_view template_text);
std::string language_name(std::string_view code);
// "{n} MB" below a thousand million bytes, else "{n} GB" with one decimal.
std::string format_size(std::uint64_t bytes);

}  // namespace ml::models
