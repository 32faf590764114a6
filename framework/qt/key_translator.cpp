/*
 * Turns X11 keycodes and modifier masks into keystrokes with libxkbcommon, giving each a key name
 * and the text it types. Both factories load a keymap and end in `finish`, which adds the compose
 * table; `reload_from_x11` later swaps keymap and state in place. `press` and `release` share
 * `translate`, which sets the xkb state afresh from the event's own mask, so held modifiers are
 * not tracked between events. `press` then reads that same state to feed the dead-key sequence,
 * which does carry over from one press to the next.
 */
#include "framework/qt/key_translator.hpp"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdlib>
#include <utility>

namespace fw::qt {
namespace {

struct NamedKey {
    xkb_keysym_t sym;
    std::string_view name;
};

// The keys that bindings name by word rather than by character.
constexpr std::array<NamedKey, 17> NAMED_KEYS = {{
    {XKB_KEY_space, "space"},
    {XKB_KEY_Tab, "tab"},
    {XKB_KEY_ISO_Left_Tab, "tab"},
    {XKB_KEY_Return, "enter"},
    {XKB_KEY_KP_Enter, "enter"},
    {XKB_KEY_Escape, "escape"},
    {XKB_KEY_BackSpace, "backspace"},
    {XKB_KEY_Delete, "delete"},
    {XKB_KEY_Insert, "insert"},
    {XKB_KEY_Home, "home"},
    {XKB_KEY_End, "end"},
    {XKB_KEY_Prior, "pageup"},
    {XKB_KEY_Next, "pagedown"},
    {XKB_KEY_Left, "left"},
    {XKB_KEY_Right, "right"},
    {XKB_KEY_Up, "up"},
    {XKB_KEY_Down, "down"},
}};

// A dead key is named by the spacing character it shows on the key cap.
constexpr std::array<std::pair<xkb_keysym_t, std::string_view>, 9> DEAD_KEY_CAPS = {{
    {XKB_KEY_dead_grave, "`"},
    {XKB_KEY_dead_acute, "´"},
    {XKB_KEY_dead_circumflex, "^"},
    {XKB_KEY_dead_tilde, "~"},
    {XKB_KEY_dead_diaeresis, "¨"},
    {XKB_KEY_dead_abovering, "°"},
    {XKB_KEY_dead_cedilla, "¸"},
    {XKB_KEY_dead_caron, "ˇ"},
    {XKB_KEY_dead_macron, "¯"},
}};

// Relies on the numbering of keysyms: Shift_L to Hyper_R also spans Control, Caps Lock, Meta, Alt
// and Super, and the ISO range holds the level 3 shift that AltGr sends. Num Lock and Mode_switch
// lie outside both ranges.
bool is_modifier_key(xkb_keysym_t sym) {
    return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) ||
           (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Last_Group_Lock) ||
           sym == XKB_KEY_Num_Lock || sym == XKB_KEY_Mode_switch;
}

bool is_dead_key(xkb_keysym_t sym) {
    return sym >= XKB_KEY_dead_grave && sym <= XKB_KEY_dead_greek;
}

std::string utf8_of(xkb_keysym_t sym) {
    std::array<char, 16> buffer{};
    int size = xkb_keysym_to_utf8(sym, buffer.data(), buffer.size());
    // The size counts the closing NUL: "a" gives 2, so one byte is kept. A symbol without a
    // character gives 0 and a buffer too small gives -1, and both become an empty string.
    return size > 1 ? std::string(buffer.data(), static_cast<std::size_t>(size - 1))
                    : std::string();
}

// Text that types something: no control characters.
std::optional<std::string> printable(std::string text) {
    // The cast keeps the bytes of multi-byte characters above 0x20 where char is signed: "é"
    // starts with 0xC3, which would otherwise compare as negative and be refused. Return's "\r"
    // and Delete's 0x7f are refused.
    if (text.empty() || static_cast<unsigned char>(text[0]) < 0x20 || text == "\x7f") {
        return std::nullopt;
    }
    return text;
}

// The word table goes first, because space would otherwise be named " " and Tab or Return would
// have no printable name at all. A symbol that fits none of the steps gives none, and its key is
// then ignored.
std::optional<std::string> key_name(xkb_keysym_t sym) {
    if (auto named = std::ranges::find(NAMED_KEYS, sym, &NamedKey::sym);
        named != NAMED_KEYS.end()) {
        return std::string(named->name);
    }
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) {
        // The function keysyms are consecutive: F5 is 4 past F1, which gives "f5".
        return "f" + std::to_string(sym - XKB_KEY_F1 + 1);
    }
    if (auto dead = std::ranges::find(DEAD_KEY_CAPS, sym,
                                      &std::pair<xkb_keysym_t, std::string_view>::first);
        dead != DEAD_KEY_CAPS.end()) {
        return std::string(dead->second);
    }
    // Lowercased, so that a symbol "A" and a symbol "a" give the same name.
    return printable(utf8_of(xkb_keysym_to_lower(sym)));
}

// The first symbol of a key's first level in the first layout; 0 for none.
xkb_keysym_t first_symbol(xkb_keymap* keymap, xkb_keycode_t code) {
    // `remember_spare_codes` walks the codes of the new map and asks the old one about them too,
    // and the two ranges may differ.
    if (code < xkb_keymap_min_keycode(keymap) || code > xkb_keymap_max_keycode(keymap)) {
        return XKB_KEY_NoSymbol;
    }
    const xkb_keysym_t* syms = nullptr;
    int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
    return count > 0 ? syms[0] : XKB_KEY_NoSymbol;
}

// The codes that had no symbol before and have one now.
void remember_spare_codes(xkb_keymap* before, xkb_keymap* now,
                          std::map<std::uint32_t, std::uint32_t>& spare) {
    for (xkb_keycode_t code = xkb_keymap_min_keycode(now); code <= xkb_keymap_max_keycode(now);
         ++code) {
        xkb_keysym_t sym = first_symbol(now, code);
        if (sym != XKB_KEY_NoSymbol && first_symbol(before, code) == XKB_KEY_NoSymbol) {
            // A later binding of the same code replaces the earlier one. Nothing is erased when
            // the code goes empty again, since that is when `spare_code` needs the entry.
            spare[code] = sym;
        }
    }
}

// Whether some key types each of the Latin letters a to z on its first
// level in `layout`.
bool has_latin_letters(xkb_keymap* keymap, xkb_layout_index_t layout) {
    std::bitset<26> seen;
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
        // libxkbcommon brings a layout the key lacks back into range, so without this check a key
        // with one layout would lend its letter to all the others.
        if (layout >= xkb_keymap_num_layouts_for_key(keymap, code)) {
            continue;
        }
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, code, layout, 0, &syms) > 0 &&
            syms[0] >= XKB_KEY_a && syms[0] <= XKB_KEY_z) {
            // The keysyms a to z are consecutive, so "c" sets bit 2. A letter found on two keys
            // counts once.
            seen.set(syms[0] - XKB_KEY_a);
        }
    }
    return seen.all();
}

// For each layout of the map, the layout that names its shortcut keys.
std::vector<std::uint32_t> shortcut_layouts_of(xkb_keymap* keymap) {
    const xkb_layout_index_t count = xkb_keymap_num_layouts(keymap);
    std::vector<bool> latin(count);
    std::optional<xkb_layout_index_t> first_latin;
    for (xkb_layout_index_t layout = 0; layout < count; ++layout) {
        latin[layout] = has_latin_letters(keymap, layout);
        if (latin[layout] && !first_latin) {
            first_latin = layout;
        }
    }
    std::vector<std::uint32_t> chosen(count);
    for (xkb_layout_index_t layout = 0; layout < count; ++layout) {
        // With layouts "us, ru" this gives {0, 0}, with "ru, us" {1, 1} and with "de, us" {0, 1}.
        // If no layout has all the letters, each one names its own shortcuts.
        chosen[layout] = latin[layout] ? layout : first_latin.value_or(layout);
    }
    return chosen;
}

// Takes the first variable that is set and not empty, in the order of precedence POSIX gives them.
std::string locale_name() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

// The Caps Lock and Num Lock bits are not carried over, so a keystroke has the same modifiers
// whether they are on or off.
Modifiers modifiers_of_mask(std::uint32_t mask) {
    Modifiers mods;
    mods.control = (mask & x11_mask::CONTROL) != 0;
    mods.alt = (mask & x11_mask::ALT) != 0;
    mods.shift = (mask & x11_mask::SHIFT) != 0;
    mods.platform = (mask & x11_mask::SUPER) != 0;
    mods.alt_graph = (mask & x11_mask::LEVEL3) != 0;
    return mods;
}

}  // namespace

// Each pointer owns one reference. The xkb objects hold references of their own to what they are
// built on, a state to its keymap for instance, so the order in which the members are released
// does not matter.
void KeyTranslator::Free::operator()(xkb_context* p) const {
    xkb_context_unref(p);
}
void KeyTranslator::Free::operator()(xkb_keymap* p) const {
    xkb_keymap_unref(p);
}
void KeyTranslator::Free::operator()(xkb_state* p) const {
    xkb_state_unref(p);
}
void KeyTranslator::Free::operator()(xkb_compose_table* p) const {
    xkb_compose_table_unref(p);
}
void KeyTranslator::Free::operator()(xkb_compose_state* p) const {
    xkb_compose_state_unref(p);
}

KeyTranslator::KeyTranslator(KeyTranslator&&) noexcept = default;
KeyTranslator& KeyTranslator::operator=(KeyTranslator&&) noexcept = default;
KeyTranslator::~KeyTranslator() = default;

Result<KeyTranslator> KeyTranslator::create(const std::string& layout, const std::string& variant) {
    KeyTranslator translator;
    translator.context_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!translator.context_) {
        return std::unexpected(Error::platform("the keyboard library could not start"));
    }
    xkb_rule_names names{};
    names.layout = layout.empty() ? nullptr : layout.c_str();
    names.variant = variant.empty() ? nullptr : variant.c_str();
    translator.keymap_.reset(
        xkb_keymap_new_from_names(translator.context_.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!translator.keymap_) {
        return std::unexpected(Error::platform("keyboard layout \"" + layout + "\" is not known"));
    }
    return finish(std::move(translator));
}

Result<KeyTranslator> KeyTranslator::create_from_x11(xcb_connection_t* connection) {
    std::uint8_t event_base = 0;
    // Has to succeed before anything is read, as the device and keymap requests below go through
    // this extension. Here 0 means failure.
    if (xkb_x11_setup_xkb_extension(
            connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &event_base, nullptr) == 0) {
        return std::unexpected(Error::platform("the X server has no keyboard extension"));
    }
    KeyTranslator translator;
    translator.context_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!translator.context_) {
        return std::unexpected(Error::platform("the X server's keyboard could not be read"));
    }
    translator.x11_event_base_ = event_base;
    // There is no keymap yet on this first load, so no spare codes are recorded.
    if (Result<void> read = translator.reload_from_x11(connection); !read) {
        return std::unexpected(std::move(read.error()));
    }
    return finish(std::move(translator));
}

Result<void> KeyTranslator::reload_from_x11(xcb_connection_t* connection) {
    std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0) {
        return std::unexpected(Error::platform("the X server's keyboard could not be read"));
    }
    // The new keymap and state are built in locals and moved into the members only once both
    // exist, so each early return leaves the translator as it was.
    std::unique_ptr<xkb_keymap, Free> keymap(xkb_x11_keymap_new_from_device(
        context_.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return std::unexpected(Error::platform("the X server's keyboard layout could not be read"));
    }
    std::unique_ptr<xkb_state, Free> state(xkb_state_new(keymap.get()));
    if (!state) {
        return std::unexpected(Error::platform("the X server's keyboard layout could not be read"));
    }
    if (keymap_) {
        // Must run before the old keymap is replaced, as it compares the two.
        remember_spare_codes(keymap_.get(), keymap.get(), spare_codes_);
    }
    keymap_ = std::move(keymap);
    state_ = std::move(state);
    // Holds layout numbers of this keymap, so it has to be rebuilt whenever the map is replaced.
    shortcut_layouts_ = shortcut_layouts_of(keymap_.get());
    if (compose_) {
        // A dead key still waiting for its letter is forgotten when the layout changes.
        xkb_compose_state_reset(compose_.get());
    }
    return {};
}

Result<KeyTranslator> KeyTranslator::finish(KeyTranslator translator) {
    // After `create_from_x11` the state and the shortcut layouts are already in place; after
    // `create` there is only the keymap.
    if (!translator.state_) {
        translator.state_.reset(xkb_state_new(translator.keymap_.get()));
        translator.shortcut_layouts_ = shortcut_layouts_of(translator.keymap_.get());
    }
    // Dead keys compose by the locale's table; the C locale has none, so
    // fall back to the common UTF-8 one.
    for (const std::string& locale : {locale_name(), std::string("en_US.UTF-8")}) {
        translator.compose_table_.reset(xkb_compose_table_new_from_locale(
            translator.context_.get(), locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS));
        if (translator.compose_table_) {
            break;
        }
    }
    // With no table for either locale `compose_` stays null, and `press` returns what `translate`
    // gives: dead keys then type nothing and the next key types its plain text.
    if (translator.compose_table_) {
        translator.compose_.reset(
            xkb_compose_state_new(translator.compose_table_.get(), XKB_COMPOSE_STATE_NO_FLAGS));
    }
    return translator;
}

// Const, yet it changes the xkb state behind `state_`, and `press` reads that state right after
// the call.
std::optional<Keystroke> KeyTranslator::translate(std::uint32_t keycode, std::uint32_t mask) const {
    // The key shows what its level one has in the active layout, or for a
    // shortcut in the layout that names shortcuts.
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_.get(), keycode);
    const xkb_layout_index_t layout = (mask & x11_mask::GROUP) >> x11_mask::GROUP_SHIFT;
    const bool shortcut = (mask & (x11_mask::CONTROL | x11_mask::ALT | x11_mask::SUPER)) != 0;
    // For "us, ru" with Control held on the second layout the mask is 0x2004: `layout` is 1,
    // `shortcut_layouts_` is {0, 0}, and the key is named by layout 0, so the key that types a
    // Cyrillic letter is still "c". The size check is needed because the mask can hold up to 3
    // whatever the map has.
    const xkb_layout_index_t named_by =
        shortcut && layout < shortcut_layouts_.size() ? shortcut_layouts_[layout] : layout;
    // A key may have fewer layouts than the map, as Return often does; its first one then names
    // it.
    const xkb_layout_index_t key_layout = named_by < layouts ? named_by : 0;
    const xkb_keysym_t* syms = nullptr;
    int count = xkb_keymap_key_get_syms_by_level(keymap_.get(), keycode, key_layout, 0, &syms);
    if (count < 1) {
        return spare_code(keycode, mask);
    }
    if (is_modifier_key(syms[0])) {
        return std::nullopt;
    }
    std::optional<std::string> key = key_name(syms[0]);
    if (!key) {
        return std::nullopt;
    }
    Keystroke typed;
    typed.key = std::move(*key);
    typed.mods = modifiers_of_mask(mask);

    // The produced text sees only the modifiers that choose a level.
    const std::uint32_t level_mask = mask & (x11_mask::SHIFT | x11_mask::LEVEL3);
    const std::uint32_t locked = mask & (x11_mask::LOCK | x11_mask::NUM_LOCK);
    // Takes the active layout, not the one that named the key, so the text stays in the user's own
    // script. Control is left out because xkb_state_key_get_utf8 would turn "c" into the control
    // character 0x03. Shift+1 on a US layout thus gives the key "1" and the text "!".
    xkb_state_update_mask(state_.get(), level_mask, 0, locked, 0, 0, layout);
    xkb_keysym_t produced = xkb_state_key_get_one_sym(state_.get(), keycode);
    // A dead key types nothing by itself; `press` supplies the text once the sequence is complete.
    if (!is_dead_key(produced)) {
        std::array<char, 64> buffer{};
        xkb_state_key_get_utf8(state_.get(), keycode, buffer.data(), buffer.size());
        typed.key_char = printable(buffer.data());
    }
    return typed;
}

std::optional<Keystroke> KeyTranslator::spare_code(std::uint32_t keycode,
                                                   std::uint32_t mask) const {
    auto bound = spare_codes_.find(keycode);
    if (bound == spare_codes_.end()) {
        return std::nullopt;
    }
    std::optional<std::string> key = key_name(bound->second);
    if (!key) {
        return std::nullopt;
    }
    Keystroke typed;
    typed.key = std::move(*key);
    typed.mods = modifiers_of_mask(mask);
    // The text is the bound symbol as it is, while the name is lowercased: a code bound to "É"
    // gives the key "é" and the text "É". Shift and AltGr in the mask do not change it.
    typed.key_char = printable(utf8_of(bound->second));
    return typed;
}

std::optional<Keystroke> KeyTranslator::press(std::uint32_t keycode, std::uint32_t mask) {
    std::optional<Keystroke> typed = translate(keycode, mask);
    // A modifier key gives none and stops here, so pressing Shift between a dead key and its
    // letter does not disturb the sequence.
    if (!typed || !compose_) {
        return typed;
    }
    xkb_keysym_t produced = xkb_state_key_get_one_sym(state_.get(), keycode);
    if (xkb_compose_state_feed(compose_.get(), produced) != XKB_COMPOSE_FEED_ACCEPTED) {
        return typed;
    }
    switch (xkb_compose_state_get_status(compose_.get())) {
        case XKB_COMPOSE_NOTHING:
            break;
        case XKB_COMPOSE_COMPOSING:
            // The keystroke is still returned, so a binding can match the dead key, but it carries
            // no text while the sequence is open.
            typed->key_char.reset();
            break;
        case XKB_COMPOSE_COMPOSED: {
            std::array<char, 64> buffer{};
            xkb_compose_state_get_utf8(compose_.get(), buffer.data(), buffer.size());
            // Only the text is replaced: a dead acute and then "e" gives the key "e" with the text
            // "é". It has to be read before the reset, which clears it.
            typed->key_char = printable(buffer.data());
            xkb_compose_state_reset(compose_.get());
            break;
        }
        case XKB_COMPOSE_CANCELLED:
            // A dead key followed by a key it does not combine with types
            // that key alone.
            xkb_compose_state_reset(compose_.get());
            break;
    }
    return typed;
}

std::optional<Keystroke> KeyTranslator::release(std::uint32_t keycode, std::uint32_t mask) const {
    std::optional<Keystroke> typed = translate(keycode, mask);
    if (typed) {
        // A release types nothing. The state that `translate` has just changed needs no restoring,
        // as the next press sets it again from its own mask.
        typed->key_char.reset();
    }
    return typed;
}

}  // namespace fw::qt
