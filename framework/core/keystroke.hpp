#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// Modifier keys held with a key. "Secondary" is the platform's usual command
// modifier, which on Linux is Control.
struct Modifiers {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool platform = false;  // Super
    bool function = false;  // never reported on Linux
    // AltGr (ISO level 3), reported by the back end as a level of its own.
    // It selects the key's third character and never counts as Control or
    // Alt; a binding cannot name it.
    bool alt_graph = false;

    bool secondary() const { return control; }

    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

// One key with its modifiers, as written in a binding ("ctrl-shift-z") or as
// typed. A typed keystroke names the key by what it shows unshifted on the
// active layout ("z", "ß", "+", "space", "left") and carries the text the
// layout produces with Shift and AltGr applied, whatever Control, Alt and
// Super do (`key_char`, none for keys such as "left"); a parsed binding has
// no `key_char`.
struct Keystroke {
    Modifiers mods;
    std::string key;
    std::optional<std::string> key_char;

    // Binding grammar: modifiers and a key joined by "-". Modifiers are
    // ctrl, alt, shift, platform (also cmd, super), fn and secondary (= ctrl);
    // a trailing "--" is the minus key. Keys are a single character (letters
    // in lower case) or a named key such as "space", "escape" or "f5". One
    // keystroke per binding. Shift does not combine with a character that is
    // not a letter: bind the character Shift produces instead ("+", not
    // "shift-=").
    static std::expected<Keystroke, std::string> parse(std::string_view text);

    // The binding form, modifiers in the order ctrl, alt, shift, cmd, fn:
    // "ctrl-shift-z", "ctrl--".
    std::string text() const;

    friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// Whether a typed keystroke triggers a binding's keystroke:
// - letters compare the unshifted letter of the key, and Shift counts;
// - digits and symbols compare the character produced, ignoring Shift
//   ("+" is Shift+= on a US layout; "ctrl-=" is Ctrl+Shift+0 on a German one);
// - named keys compare the name, and Shift counts;
// - with AltGr held only the produced character counts, and a binding with
//   both Ctrl and Alt never matches.
// Control, Alt, Super and Fn always have to agree.
bool matches(const Keystroke& binding, const Keystroke& typed);

}  // namespace fw
