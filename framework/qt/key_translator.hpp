#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/error.hpp"
#include "framework/core/keystroke.hpp"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;
struct xcb_connection_t;

namespace fw::qt {

// The X11 modifier mask bits a key event carries (QKeyEvent::nativeModifiers):
// AltGr is ISO level 3, which the standard keymaps put on Mod5.
namespace x11_mask {
constexpr std::uint32_t SHIFT = 1u << 0;
constexpr std::uint32_t LOCK = 1u << 1;
constexpr std::uint32_t CONTROL = 1u << 2;
constexpr std::uint32_t ALT = 1u << 3;       // Mod1
constexpr std::uint32_t NUM_LOCK = 1u << 4;  // Mod2
constexpr std::uint32_t SUPER = 1u << 6;     // Mod4
constexpr std::uint32_t LEVEL3 = 1u << 7;    // Mod5
// The active layout (XKB group) sits in bits 13 and 14.
constexpr int GROUP_SHIFT = 13;
constexpr std::uint32_t GROUP = 3u << GROUP_SHIFT;
}  // namespace x11_mask

// A keyboard layout as libxkbcommon describes it, with the locale's compose
// table for dead keys. Turns a key press (X11 keycode, modifier mask) into
// the keystroke the app matches: the key as it shows unshifted and the text
// produced with Shift and AltGr, whatever Control, Alt and Super do. With
// Control, Alt or Super held on a layout without the Latin letters (Russian,
// Greek), the key is named as the first Latin layout shows it, as desktop
// toolkits do, so that Ctrl+C stays Ctrl+C.
class KeyTranslator {
public:
    // `layout` and `variant` as in XKB's rules ("us", "de"); empty names
    // take the system's defaults (XKB_DEFAULT_LAYOUT, else US).
    static Result<KeyTranslator> create(const std::string& layout = {},
                                        const std::string& variant = {});
    // The keyboard the X server uses, with all its layouts.
    static Result<KeyTranslator> create_from_x11(xcb_connection_t* connection);
    // Reads the X server's keyboard again, after its layouts or its key
    // mapping changed; the translator is unchanged when that fails. A key
    // code that had nothing and now has a symbol (an input tool binding a
    // character to a spare code for one key) keeps that symbol while the
    // map gives it nothing: the tool unbinds it again at once, often before
    // its key event reaches us.
    Result<void> reload_from_x11(xcb_connection_t* connection);
    // The first event number of the X keyboard extension on the connection
    // this translator was made from (0 elsewhere): its notifications tell
    // when to reload.
    std::uint8_t x11_event_base() const { return x11_event_base_; }
    KeyTranslator(KeyTranslator&&) noexcept;
    KeyTranslator& operator=(KeyTranslator&&) noexcept;
    ~KeyTranslator();

    // A press: updates the dead-key sequence in progress. Gives none for a
    // modifier key on its own.
    std::optional<Keystroke> press(std::uint32_t keycode, std::uint32_t mask);
    // A release never composes.
    std::optional<Keystroke> release(std::uint32_t keycode, std::uint32_t mask) const;

private:
    KeyTranslator() = default;
    // With the keymap in place: the state and the compose table.
    static Result<KeyTranslator> finish(KeyTranslator translator);
    std::optional<Keystroke> translate(std::uint32_t keycode, std::uint32_t mask) const;
    // A code the map has nothing on, by what it was last bound to.
    std::optional<Keystroke> spare_code(std::uint32_t keycode, std::uint32_t mask) const;

    struct Free {
        void operator()(xkb_context* p) const;
        void operator()(xkb_keymap* p) const;
        void operator()(xkb_state* p) const;
        void operator()(xkb_compose_table* p) const;
        void operator()(xkb_compose_state* p) const;
    };
    std::unique_ptr<xkb_context, Free> context_;
    std::unique_ptr<xkb_keymap, Free> keymap_;
    std::unique_ptr<xkb_state, Free> state_;
    std::unique_ptr<xkb_compose_table, Free> compose_table_;
    std::unique_ptr<xkb_compose_state, Free> compose_;
    std::uint8_t x11_event_base_ = 0;
    std::map<std::uint32_t, std::uint32_t> spare_codes_;  // key code -> keysym
    // Per layout, the layout whose keys name its shortcuts: itself when it
    // has the Latin letters, else the first one that has them.
    std::vector<std::uint32_t> shortcut_layouts_;
};

}  // namespace fw::qt
