#pragma once
// The interface language: which one is current, and how it is chosen from
// the user's preferred languages.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace i18n {

enum class Language : std::uint8_t {
    English,
    German,
    French,
    Spanish,
    Hungarian,
    Slovak,
    Romanian
};
inline constexpr std::size_t LANGUAGE_COUNT = 7;

// "en", "de", "fr", "es", "hu", "sk", "ro".
std::string_view language_code(Language language);
// Each language's own name: "English", "Deutsch", "Français", "Español",
// "Magyar", "Slovenčina", "Română", the same in every interface language.
std::string_view native_name(Language language);

namespace language {
// The current language: the stored byte modulo 7, English until start-up
// stores one. Read without locking; written on the UI thread only.
Language current();
// Stores min(value, 6).
void store(std::uint8_t value);
}  // namespace language

// The first of the names (such as "de-DE", "hu_HU.UTF-8@euro") whose
// language part is one of the seven codes; English when none is.
Language language_from_names(std::span<const std::string> names);

// Reads one environment variable; none or empty when unset.
using EnvironmentReader = std::function<std::string(const char* name)>;

// The user's preferred interface languages as the C library's message
// catalogues see them: the colon-separated list in LANGUAGE, then the
// message locale (LC_ALL, else LC_MESSAGES, else LANG). None under the C
// locale ("C", "POSIX" or none set), where gettext ignores LANGUAGE too.
std::vector<std::string> preferred_language_names(const EnvironmentReader& read);

// The language matching the process environment's preferred languages.
Language system_language();

}  // namespace i18n
