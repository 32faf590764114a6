/*
 * Turns locale names into one of the seven interface languages and keeps the current one in an
 * atomic byte. Detection runs from the environment variables to an ordered list of names, and the
 * first name with a known code wins. `system_language` only returns its result, so `current`
 * changes only once a value goes through `language::store`.
 */
#include "app/i18n/language.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>

namespace i18n {

namespace {

// The order must match the `Language` enumerators: `language_code` indexes by enumerator and
// `language_from_names` casts a position back to one.
constexpr std::array<std::string_view, LANGUAGE_COUNT> CODES = {"en", "de", "fr", "es",
                                                                "hu", "sk", "ro"};
constexpr std::uint8_t LAST_LANGUAGE = LANGUAGE_COUNT - 1;

std::atomic<std::uint8_t> stored_language{0};

// The part of a name before its first separator, ASCII lower-cased.
std::string language_part(std::string_view name) {
    // "hu_HU.UTF-8" is cut at the underscore to "hu"; without a separator `end` is npos and the
    // whole name is kept.
    const std::size_t end = name.find_first_of("-.@_");
    std::string part(name.substr(0, end));
    std::ranges::transform(part, part.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return part;
}

std::vector<std::string> split_list(std::string_view list) {
    std::vector<std::string> names;
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        names.emplace_back(list.substr(0, colon));
        // "de::fr" yields "de", "" and "fr", while a trailing colon adds no name.
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    }
    return names;
}

}  // namespace

std::string_view language_code(Language language) {
    return CODES[static_cast<std::size_t>(language)];
}

std::string_view native_name(Language language) {
    constexpr std::array<std::string_view, LANGUAGE_COUNT> names = {
        "English", "Deutsch", "Français", "Español", "Magyar", "Slovenčina", "Română"};
    return names[static_cast<std::size_t>(language)];
}

namespace language {

Language current() {
    return static_cast<Language>(stored_language.load(std::memory_order_relaxed) % LANGUAGE_COUNT);
}

void store(std::uint8_t value) {
    // Clamping turns 9 into 6, Romanian, where the modulo in `current` alone would give 2, French.
    stored_language.store(std::min(value, LAST_LANGUAGE), std::memory_order_relaxed);
}

}  // namespace language

Language language_from_names(std::span<const std::string> names) {
    for (const std::string& name : names) {
        const std::string part = language_part(name);
        const auto found = std::ranges::find(CODES, part);
        if (!part.empty() && found != CODES.end()) {
            return static_cast<Language>(found - CODES.begin());
        }
    }
    return Language::English;
}

std::vector<std::string> preferred_language_names(const EnvironmentReader& read) {
    std::string locale;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = read(variable);
        if (!locale.empty()) {
            break;
        }
    }
    // Without any of them the C library runs in the C locale.
    if (locale.empty() || locale == "C" || locale == "POSIX") {
        return {};
    }
    std::vector<std::string> names = split_list(read("LANGUAGE"));
    // The locale goes last, so LANGUAGE entries win: "sk:de" with "fr_FR" gives sk, de, fr_FR.
    names.push_back(locale);
    return names;
}

Language system_language() {
    const std::vector<std::string> names = preferred_language_names([](const char* name) {
        const char* value = std::getenv(name);
        // Building a `std::string` from a null pointer is undefined, so an unset variable becomes
        // empty.
        return std::string(value == nullptr ? "" : value);
    });
    return language_from_names(names);
}

}  // namespace i18n
