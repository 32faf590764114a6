/*
 * Parses keystrokes such as "ctrl-shift-a", writes them back as text and compares a binding with
 * what was typed. All of it rests on sorting keys into letters, other visible characters and named
 * keys. The kind decides which spellings parse accepts and whether a match looks at the key or at
 * the character it produced. Parsing is strict, with one reason per failure, so that a binding
 * that could not match as written is reported early.
 */
#include "framework/core/keystroke.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace fw {
namespace {

constexpr std::array<std::string_view, 15> NAMED_KEYS = {
    "space", "tab",    "enter",    "escape", "backspace", "delete", "insert", "home",
    "end",   "pageup", "pagedown", "left",   "right",     "up",     "down",
};

enum class KeyKind : std::uint8_t { Letter, Character, Named, Invalid };

// The one Unicode scalar that `text` holds, if it holds exactly one.
std::optional<UChar32> single_scalar(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    UChar32 scalar = 0;
    // U8_NEXT advances offset past one scalar and makes scalar negative on ill-formed UTF-8. An
    // offset short of the end means that more text follows.
    U8_NEXT(bytes, offset, length, scalar);
    if (scalar < 0 || offset != length) {
        return std::nullopt;
    }
    return scalar;
}

bool is_function_key(std::string_view key) {
    // Accepts "f1" to "f24". A leading zero as in "f01" is refused, which leaves one spelling per
    // key.
    if (key.size() < 2 || key.size() > 3 || key[0] != 'f' || key[1] == '0') {
        return false;
    }
    int number = 0;
    for (char c : key.substr(1)) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 24;
}

KeyKind kind_of(std::string_view key) {
    // Single scalars are settled here, so "f" is a letter and never reaches the function key test.
    if (std::optional<UChar32> scalar = single_scalar(key)) {
        if (u_isalpha(*scalar)) {
            return KeyKind::Letter;
        }
        return u_isgraph(*scalar) ? KeyKind::Character : KeyKind::Invalid;
    }
    bool named = std::ranges::find(NAMED_KEYS, key) != NAMED_KEYS.end() || is_function_key(key);
    return named ? KeyKind::Named : KeyKind::Invalid;
}

// The letter must be a single valid scalar, as the optional is dereferenced unchecked; kind_of()
// returning Letter ensures that. Letters of scripts without case count as lower case.
bool is_upper_case(std::string_view letter) {
    UChar32 scalar = *single_scalar(letter);
    return u_tolower(scalar) != scalar;
}

// Sets the modifier that `name` stands for; false for an unknown name.
bool set_modifier(Modifiers& mods, std::string_view name, bool& repeated) {
    bool* flag = nullptr;
    if (name == "ctrl" || name == "secondary") {
        flag = &mods.control;
    } else if (name == "alt") {
        flag = &mods.alt;
    } else if (name == "shift") {
        flag = &mods.shift;
    } else if (name == "platform" || name == "cmd" || name == "super") {
        flag = &mods.platform;
    } else if (name == "fn") {
        flag = &mods.function;
    } else {
        return false;
    }
    // Aliases share a flag, so "ctrl-secondary-a" is reported as a repeat.
    repeated = *flag;
    *flag = true;
    return true;
}

// Keeps empty pieces: "ctrl-" gives "ctrl" and "", which lets the caller report the missing
// modifier in "ctrl--a".
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace

std::expected<Keystroke, std::string> Keystroke::parse(std::string_view text) {
    auto fail = [text](std::string_view reason) {
        return std::unexpected(fmt::format("invalid keystroke \"{}\": {}", text, reason));
    };
    if (text.empty()) {
        return fail("it is empty");
    }
    if (text.find(' ') != std::string_view::npos) {
        return fail("a binding takes one keystroke");
    }
    Keystroke keystroke;
    std::string_view modifiers;
    // The minus key is also the separator, so it is handled first: "ctrl--" gives the key "-" and
    // the modifiers "ctrl".
    if (text == "-" || text.ends_with("--")) {
        keystroke.key = "-";
        modifiers = text.substr(0, text.size() > 1 ? text.size() - 2 : 0);
    } else if (std::size_t last = text.rfind('-'); last != std::string_view::npos) {
        keystroke.key = std::string(text.substr(last + 1));
        modifiers = text.substr(0, last);
        // Catches "-a", which has no modifier before the separator, and "ctrl-", which has no key
        // after it.
        if (modifiers.empty() || keystroke.key.empty()) {
            return fail("a modifier or the key is missing");
        }
    } else {
        keystroke.key = std::string(text);
    }
    if (!modifiers.empty()) {
        for (std::string_view name : split(modifiers, '-')) {
            bool repeated = false;
            if (!set_modifier(keystroke.mods, name, repeated)) {
                return fail(name.empty() ? std::string("a modifier is missing")
                                         : fmt::format("unknown modifier \"{}\"", name));
            }
            if (repeated) {
                return fail(fmt::format("modifier \"{}\" is repeated", name));
            }
        }
    }
    switch (kind_of(keystroke.key)) {
        case KeyKind::Invalid:
            return fail(fmt::format("unknown key \"{}\"", keystroke.key));
        case KeyKind::Letter:
            if (is_upper_case(keystroke.key)) {
                return fail("letters are written in lower case, with shift for capitals");
            }
            break;
        case KeyKind::Character:
            // matches() ignores shift for characters, because the layout decides whether shift is
            // needed to type one. Accepting it here would promise a distinction that is never
            // made.
            if (keystroke.mods.shift) {
                return fail(
                    "shift does not combine with a character; bind the character it "
                    "produces");
            }
            break;
        case KeyKind::Named:
            break;
    }
    return keystroke;
}

// Writes the modifiers in a fixed order and under one name each, so "super-ctrl-a" comes back as
// "ctrl-cmd-a".
std::string Keystroke::text() const {
    std::string text;
    auto add = [&text](bool held, std::string_view name) {
        if (held) {
            text.append(name).push_back('-');
        }
    };
    add(mods.control, "ctrl");
    add(mods.alt, "alt");
    add(mods.shift, "shift");
    add(mods.platform, "cmd");
    add(mods.function, "fn");
    return text + key;
}

// The two arguments are not interchangeable: the kind of the binding's key selects the rule.
// Control, alt, platform and function must agree exactly in every case.
bool matches(const Keystroke& binding, const Keystroke& typed) {
    const Modifiers& wanted = binding.mods;
    const Modifiers& held = typed.mods;
    if (wanted.control != held.control || wanted.alt != held.alt ||
        wanted.platform != held.platform || wanted.function != held.function) {
        return false;
    }
    KeyKind kind = kind_of(binding.key);
    // With AltGr held, only the produced character counts, for letters too, and shift is not
    // compared. Named keys never match here.
    if (held.alt_graph) {
        // Some systems report AltGr as Control+Alt as well; its characters
        // must still never reach a Control+Alt binding.
        return !(wanted.control && wanted.alt) && kind != KeyKind::Named &&
               typed.key_char == binding.key;
    }
    // Compares the character produced, so a binding of "?" matches wherever the layout puts it,
    // with or without shift.
    if (kind == KeyKind::Character) {
        return typed.key_char == binding.key;
    }
    // Letters and named keys compare the key itself, with shift significant: "a" does not match a
    // typed shift-a.
    return wanted.shift == held.shift && typed.key == binding.key;
}

}  // namespace fw
