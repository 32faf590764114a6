// Key events as the X server reports them (evdev keycode + 8 and the core
// modifier mask), sent through Qt's own QKeyEvent, translated on US and
// German layouts.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <optional>
#include <string>

#include "framework/qt/gui_app.hpp"
#include "framework/qt/key_translator.hpp"

namespace fw::qt {
namespace {

// Evdev codes of the keys the table presses, plus 8 as X numbers them.
constexpr std::uint32_t key_q = 16 + 8, key_e = 18 + 8, key_y = 21 + 8, key_z = 44 + 8,
                        key_2 = 3 + 8, key_7 = 8 + 8, key_equal = 13 + 8, key_minus = 12 + 8,
                        key_grave = 41 + 8, key_bracket_right = 27 + 8, key_space = 57 + 8,
                        key_left = 105 + 8, key_f5 = 63 + 8, key_shift = 42 + 8,
                        key_semicolon = 39 + 8, key_enter = 28 + 8;

using namespace x11_mask;

struct Case {
    const char* layout;
    std::uint32_t keycode;
    std::uint32_t mask;
    std::string key;
    std::optional<std::string> key_char;
    Modifiers mods;
};

Modifiers with(bool control, bool alt, bool shift, bool alt_graph) {
    Modifiers m;
    m.control = control;
    m.alt = alt;
    m.shift = shift;
    m.alt_graph = alt_graph;
    return m;
}

const Modifiers none;
const Modifiers ctrl = with(true, false, false, false);
const Modifiers shift_only = with(false, false, true, false);
const Modifiers altgr = with(false, false, false, true);
const Modifiers ctrl_shift = with(true, false, true, false);
const Modifiers alt_only = with(false, true, false, false);

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.layout << " keycode " << c.keycode << " mask " << c.mask;
}

class KeyTranslationTest : public ::testing::TestWithParam<Case> {};

// The keystroke a synthetic QKeyEvent carrying X's keycode and mask gives.
std::optional<Keystroke> press(KeyTranslator& keys, std::uint32_t keycode, std::uint32_t mask) {
    QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, keycode, 0, mask);
    return keys.press(event.nativeScanCode(), event.nativeModifiers());
}

TEST_P(KeyTranslationTest, GivesUnshiftedKeyAndProducedCharacter) {
    ensure_gui_app();
    const Case& c = GetParam();
    auto keys = KeyTranslator::create(c.layout);
    ASSERT_TRUE(keys.has_value());
    std::optional<Keystroke> typed = press(*keys, c.keycode, c.mask);
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(typed->key, c.key);
    EXPECT_EQ(typed->key_char, c.key_char);
    EXPECT_EQ(typed->mods, c.mods);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyTranslationTest,
    ::testing::Values(
        Case{"us", key_z, 0, "z", "z", none}, Case{"us", key_z, shift, "z", "Z", shift_only},
        Case{"us", key_z, control, "z", "z", ctrl},
        Case{"us", key_z, control | shift, "z", "Z", ctrl_shift},
        Case{"us", key_equal, shift, "=", "+", shift_only},
        Case{"us", key_2, shift, "2", "@", shift_only},
        Case{"us", key_space, 0, "space", " ", none},
        Case{"us", key_enter, 0, "enter", std::nullopt, none},
        Case{"us", key_left, 0, "left", std::nullopt, none},
        Case{"us", key_f5, control, "f5", std::nullopt, ctrl},
        // US right Alt is plain Alt: no third level.
        Case{"us", key_q, alt, "q", "q", alt_only},
        // German: y and z trade places, AltGr is a level of its own.
        Case{"de", key_z, 0, "y", "y", none}, Case{"de", key_y, 0, "z", "z", none},
        Case{"de", key_q, level3, "q", "@", altgr}, Case{"de", key_e, level3, "e", "€", altgr},
        Case{"de", key_7, level3, "7", "{", altgr}, Case{"de", key_minus, level3, "ß", "\\", altgr},
        Case{"de", key_minus, 0, "ß", "ß", none}, Case{"de", key_bracket_right, 0, "+", "+", none},
        Case{"de", key_bracket_right, level3, "+", "~", altgr},
        Case{"de", key_semicolon, shift, "ö", "Ö", shift_only},
        Case{"de", key_2, control | shift, "2", "\"", ctrl_shift},
        // Dead keys name their cap and produce nothing on their own.
        Case{"de", key_grave, 0, "^", std::nullopt, none},
        Case{"de", key_equal, 0, "´", std::nullopt, none}));

TEST(KeyTranslation, DeadKeyComposesWithTheNextKey) {
    ensure_gui_app();
    auto keys = KeyTranslator::create("de");
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(press(*keys, key_grave, 0)->key_char, std::nullopt);
    std::optional<Keystroke> composed = press(*keys, key_e, 0);
    ASSERT_TRUE(composed.has_value());
    EXPECT_EQ(composed->key, "e");
    EXPECT_EQ(composed->key_char, "ê");
    // The sequence is over: the next e is plain.
    EXPECT_EQ(press(*keys, key_e, 0)->key_char, "e");
    // Acute, then Shift (a modifier alone is no keystroke), then A.
    EXPECT_EQ(press(*keys, key_equal, 0)->key_char, std::nullopt);
    EXPECT_EQ(press(*keys, key_shift, 0), std::nullopt);
    EXPECT_EQ(press(*keys, 30 + 8, shift)->key_char, "Á");
}

TEST(KeyTranslation, TheActiveLayoutComesWithTheEvent) {
    auto keys = KeyTranslator::create("us,de");
    ASSERT_TRUE(keys.has_value());
    const std::uint32_t second = 1u << group_shift;
    EXPECT_EQ(press(*keys, key_z, 0)->key, "z");
    EXPECT_EQ(press(*keys, key_z, second)->key, "y");
    EXPECT_EQ(press(*keys, key_minus, second)->key_char, "ß");
    EXPECT_EQ(press(*keys, key_minus, second | level3)->key_char, "\\");
    EXPECT_EQ(press(*keys, key_minus, 0)->key_char, "-");
}

TEST(KeyTranslation, AnUnknownLayoutIsAnError) {
    auto keys = KeyTranslator::create("no-such-layout");
    ASSERT_FALSE(keys.has_value());
    EXPECT_NE(keys.error().message().find("no-such-layout"), std::string_view::npos);
}

}  // namespace
}  // namespace fw::qt
