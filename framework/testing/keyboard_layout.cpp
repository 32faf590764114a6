/*
 * Turns a physical key code and the held modifiers into the keystroke a US or German keyboard
 * would give. Each layout is a table of character keys, built from the letter keys plus its own
 * symbols, and every key carries texts by level: plain, Shift, AltGr, and Shift with AltGr. A
 * press looks in the shared table of named keys first, then in the layout's own table, where the
 * modifiers choose the level.
 */
#include "framework/testing/keyboard_layout.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/core/error.hpp"

namespace fw::testing {
namespace {

using CharacterKey = KeyboardLayout::CharacterKey;

constexpr std::array<std::pair<std::string_view, std::string_view>, 24> NAMED_KEYS = {{
    {"Space", "space"},
    {"Tab", "tab"},
    {"Enter", "enter"},
    {"Escape", "escape"},
    {"Backspace", "backspace"},
    {"Delete", "delete"},
    {"Home", "home"},
    {"End", "end"},
    {"ArrowLeft", "left"},
    {"ArrowRight", "right"},
    {"ArrowUp", "up"},
    {"ArrowDown", "down"},
    {"F1", "f1"},
    {"F2", "f2"},
    {"F3", "f3"},
    {"F4", "f4"},
    {"F5", "f5"},
    {"F6", "f6"},
    {"F7", "f7"},
    {"F8", "f8"},
    {"F9", "f9"},
    {"F10", "f10"},
    {"F11", "f11"},
    {"F12", "f12"},
}};

// The letter keys, with the letters that `swap` exchanges (German y and z).
std::vector<CharacterKey> letters(char swap_a = 0, char swap_b = 0) {
    // Codes name positions and stay in alphabetical order; only the shown letter changes. With y
    // and z swapped, KeyY carries "z" and "Z". The default 0 matches no letter, so nothing is
    // exchanged.
    std::vector<CharacterKey> keys;
    for (char position = 'a'; position <= 'z'; ++position) {
        char shown = position == swap_a ? swap_b : position == swap_b ? swap_a : position;
        std::string code = std::string("Key") + static_cast<char>(position - 'a' + 'A');
        keys.push_back({code, {std::string(1, shown), std::string(1, shown - 'a' + 'A'), "", ""}});
    }
    return keys;
}

// Replaces one level of a key already in the list. The code must be present, since the search
// result is used without a check.
void set_level(std::vector<CharacterKey>& keys, std::string_view code, std::size_t level,
               std::string text) {
    auto key = std::ranges::find(keys, code, &CharacterKey::code);
    key->levels[level] = std::move(text);
}

std::vector<CharacterKey> us_keys() {
    std::vector<CharacterKey> keys = letters();
    std::vector<CharacterKey> symbols = {
        {"Backquote", {"`", "~"}},  {"Digit1", {"1", "!"}},      {"Digit2", {"2", "@"}},
        {"Digit3", {"3", "#"}},     {"Digit4", {"4", "$"}},      {"Digit5", {"5", "%"}},
        {"Digit6", {"6", "^"}},     {"Digit7", {"7", "&"}},      {"Digit8", {"8", "*"}},
        {"Digit9", {"9", "("}},     {"Digit0", {"0", ")"}},      {"Minus", {"-", "_"}},
        {"Equal", {"=", "+"}},      {"BracketLeft", {"[", "{"}}, {"BracketRight", {"]", "}"}},
        {"Backslash", {"\\", "|"}}, {"Semicolon", {";", ":"}},   {"Quote", {"'", "\""}},
        {"Comma", {",", "<"}},      {"Period", {".", ">"}},      {"Slash", {"/", "?"}},
    };
    keys.insert(keys.end(), symbols.begin(), symbols.end());
    return keys;
}

// The German (T1) layout: y and z exchanged, umlauts, and AltGr characters.
std::vector<CharacterKey> german_keys() {
    std::vector<CharacterKey> keys = letters('y', 'z');
    std::vector<CharacterKey> others = {
        {"Backquote", {"^", "°", "′", ""}, true},
        {"Digit1", {"1", "!", "¹"}},
        {"Digit2", {"2", "\"", "²"}},
        {"Digit3", {"3", "§", "³"}},
        {"Digit4", {"4", "$", "¼"}},
        {"Digit5", {"5", "%", "½"}},
        {"Digit6", {"6", "&", "¬"}},
        {"Digit7", {"7", "/", "{"}},
        {"Digit8", {"8", "(", "["}},
        {"Digit9", {"9", ")", "]"}},
        {"Digit0", {"0", "=", "}"}},
        {"Minus", {"ß", "?", "\\", "¿"}},
        {"Equal", {"´", "`", "¸", ""}, true},
        {"BracketLeft", {"ü", "Ü"}},
        {"BracketRight", {"+", "*", "~"}},
        {"Semicolon", {"ö", "Ö"}},
        {"Quote", {"ä", "Ä"}},
        {"Backslash", {"#", "'", "’"}},
        {"IntlBackslash", {"<", ">", "|"}},
        {"Comma", {",", ";", "·"}},
        {"Period", {".", ":", "…"}},
        {"Slash", {"-", "_", "–"}},
    };
    keys.insert(keys.end(), others.begin(), others.end());
    // The letter keys come with empty AltGr levels, so the three letters that have an AltGr
    // character get it here.
    set_level(keys, "KeyQ", 2, "@");
    set_level(keys, "KeyE", 2, "€");
    set_level(keys, "KeyM", 2, "µ");
    return keys;
}

}  // namespace

KeyboardLayout::KeyboardLayout(bool has_alt_graph, std::vector<CharacterKey> keys)
    : has_alt_graph_(has_alt_graph), keys_(std::move(keys)) {}

const KeyboardLayout& KeyboardLayout::us() {
    // Built on the first call and shared by all later ones, so the returned reference stays valid.
    static const KeyboardLayout LAYOUT(false, us_keys());
    return LAYOUT;
}

const KeyboardLayout& KeyboardLayout::german() {
    static const KeyboardLayout LAYOUT(true, german_keys());
    return LAYOUT;
}

// The key is the unshifted text whatever is held, while key_char is the text of the chosen level.
// German KeyQ with AltGr takes level 2: key "q", key_char "@".
Keystroke KeyboardLayout::press(std::string_view code, Modifiers held) const {
    Keystroke typed;
    typed.mods = held;
    // Without an AltGr key, a held alt_graph counts as plain Alt. On the US layout KeyQ then stays
    // at level 0 and types "q".
    typed.mods.alt_graph = held.alt_graph && has_alt_graph_;
    typed.mods.alt = held.alt || (held.alt_graph && !has_alt_graph_);
    if (auto named = std::ranges::find(NAMED_KEYS, code,
                                       &std::pair<std::string_view, std::string_view>::first);
        named != NAMED_KEYS.end()) {
        typed.key = named->second;
        // Space is the one named key that types text; the others leave key_char unset.
        if (code == "Space") {
            typed.key_char = " ";
        }
        return typed;
    }
    auto key = std::ranges::find(keys_, code, &CharacterKey::code);
    if (key == keys_.end()) {
        FW_FATAL("no key " + std::string(code) + " on this keyboard layout");
    }
    // Shift adds 1 and AltGr adds 2, so both together reach level 3.
    std::size_t level = (typed.mods.shift ? 1 : 0) + (typed.mods.alt_graph ? 2 : 0);
    typed.key = key->levels[0];
    const std::string& produced = key->levels[level];
    // A dead key types nothing at its plain and Shift levels, but its AltGr text does come
    // through: German Equal gives no key_char alone and "¸" with AltGr. An empty level also leaves
    // key_char unset.
    if (!produced.empty() && !(key->dead && level < 2)) {
        typed.key_char = produced;
    }
    return typed;
}

}  // namespace fw::testing
